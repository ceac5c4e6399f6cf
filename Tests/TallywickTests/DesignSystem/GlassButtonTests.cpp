// The glass button on a system without glass: a prominent button is filled with the accent colour,
// and a plain one takes the rounded plain form, never the platform's square push button.
#include "DesignSystem/GlassButton.hpp"

#include <QPushButton>

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(GlassButton, prominentTakesTheAccentFillAndPlainTheRoundedPlainForm) {
    QPushButton platform(QStringLiteral("Refresh all"));
    QPushButton plain(QStringLiteral("Refresh all"));
    glassButton(plain, false);
    platform.resize(platform.sizeHint());
    plain.resize(plain.sizeHint());
    const QImage drawn = plain.grab().toImage();
    EXPECT_NE(drawn, platform.grab().toImage()) << "never the platform's own push button";
    // Drawn over nothing: the rounded corner lets most of the ground through, the faint fill less,
    // the hairline border least.
    const QColor corner = drawn.pixelColor(0, 0);
    const QColor inside = drawn.pixelColor(6, drawn.height() / 2);
    const QColor edge = drawn.pixelColor(drawn.width() / 2, 0);
    EXPECT_LT(corner.alpha(), inside.alpha());
    EXPECT_LT(inside.alpha(), edge.alpha());
    EXPECT_GT(inside.alpha(), 0);

    QPushButton prominent(QStringLiteral("Add account"));
    glassButton(prominent, true);
    prominent.resize(prominent.sizeHint());
    const QImage image = prominent.grab().toImage();
    // A pixel left of the text, inside the rounded fill.
    const QColor fill = image.pixelColor(5, image.height() / 2);
    const QColor accent = prominent.palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_NEAR(fill.red(), accent.red(), 2);
    EXPECT_NEAR(fill.green(), accent.green(), 2);
    EXPECT_NEAR(fill.blue(), accent.blue(), 2);
}

} // namespace
} // namespace tw
