// The glass button on a system without glass: a prominent button is filled with the accent colour,
// and a plain one is exactly the default push button.
#include "DesignSystem/GlassButton.hpp"

#include <QPushButton>

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(GlassButton, prominentTakesTheAccentFillAndPlainStaysTheDefaultButton) {
    QPushButton untouched(QStringLiteral("Refresh all"));
    QPushButton plain(QStringLiteral("Refresh all"));
    glassButton(plain, false);
    untouched.resize(untouched.sizeHint());
    plain.resize(plain.sizeHint());
    EXPECT_EQ(plain.styleSheet(), untouched.styleSheet());
    EXPECT_EQ(plain.sizeHint(), untouched.sizeHint());
    EXPECT_EQ(plain.grab().toImage(), untouched.grab().toImage());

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
