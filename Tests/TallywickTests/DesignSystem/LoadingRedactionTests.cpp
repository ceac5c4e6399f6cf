/*
 * Switches a small panel between loading and loaded and checks the three effects: clicks are
 * refused, the content fades, and text is drawn as blocks. Each test builds its own panel, a shown
 * window with a price label above a button, and works it through setLoading. The fade is moved by
 * hand with seek and finish, so no test waits for the clock.
 */
#include "DesignSystem/LoadingRedaction.hpp"

#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "TallywickTests/Palettes.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace tw {
namespace {

struct Panel {
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("Refresh"));
    detail::TokenLabel* label =
        new detail::TokenLabel(QStringLiteral("$126.40"), Tokens::Typography::metricLarge(), Tokens::Colors::primary);
    LoadingRedaction* redaction = nullptr;
    int clicks = 0;

    Panel() {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        // Adding the widgets to the layout makes content their parent, so the panel never deletes
        // them itself.
        layout->addWidget(label);
        layout->addWidget(button);
        redaction = new LoadingRedaction(content, &window);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        // The light palette gives the label dark text, which the lightness limits in the block
        // test rely on.
        window.setPalette(test::palette(false));
        window.resize(200, 100);
        // The window is given no layout here, so the redaction gets the same size by hand.
        redaction->resize(200, 100);
        window.show();
    }
    // A real click at the button's place, delivered by the window like a user's.
    void clickButton() {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->mapTo(&window, button->rect().center()));
    }
    QImage labelImage() {
        QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
        // Undefined pixels in a new image would make comparing whole images meaningless.
        image.fill(Qt::white);
        label->render(&image);
        return image;
    }
};

// No step waits for the fade, so clicks must stop and return as soon as setLoading is called. The
// count goes 1, 1, 2.
TEST(LoadingRedaction, aPlaceholderRefusesClicksAndTakesThemAgainWhenLoaded) {
    Panel panel;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel.window));
    panel.clickButton();
    EXPECT_EQ(panel.clicks, 1);
    panel.redaction->setLoading(true);
    panel.clickButton();
    EXPECT_EQ(panel.clicks, 1);
    panel.redaction->setLoading(false);
    panel.clickButton();
    EXPECT_EQ(panel.clicks, 2);
}

TEST(LoadingRedaction, fadesTheContentToFiftyFivePercentAndBack) {
    Panel panel;
    EXPECT_EQ(panel.redaction->contentOpacity(), 1.0);
    panel.redaction->setLoading(true);
    ASSERT_TRUE(panel.redaction->fade().isRunning());
    // Partway through, the opacity must lie strictly between 0.55 and 1.0, which rules out a jump
    // without tying the test to one curve.
    panel.redaction->fade().seek(0.1);
    EXPECT_GT(panel.redaction->contentOpacity(), 0.55);
    EXPECT_LT(panel.redaction->contentOpacity(), 1.0);
    panel.redaction->fade().finish();
    EXPECT_DOUBLE_EQ(panel.redaction->contentOpacity(), 0.55);
    panel.redaction->setLoading(false);
    panel.redaction->fade().finish();
    EXPECT_DOUBLE_EQ(panel.redaction->contentOpacity(), 1.0);
}

TEST(LoadingRedaction, drawsTextAsBlocksOnlyWhileLoading) {
    Panel panel;
    const QImage before = panel.labelImage();
    panel.redaction->setLoading(true);
    EXPECT_TRUE(LoadingRedaction::appliesTo(panel.label));
    const QImage redacted = panel.labelImage();
    EXPECT_NE(redacted, before);
    // Blocks are one soft tone: no pixel is as dark as the text's strokes were.
    int darkest = 255;
    // Both start at the highest lightness, so any darker pixel lowers them. One loop reads both
    // images, which relies on the label keeping its size while loading.
    int darkestBefore = 255;
    for (int y = 0; y < redacted.height(); ++y) {
        for (int x = 0; x < redacted.width(); ++x) {
            darkest = std::min(darkest, redacted.pixelColor(x, y).lightness());
            darkestBefore = std::min(darkestBefore, before.pixelColor(x, y).lightness());
        }
    }
    // Proves that the text had dark strokes to begin with; an empty label would pass the next
    // check too.
    EXPECT_LT(darkestBefore, 80);
    EXPECT_GT(darkest, 150);
    panel.redaction->setLoading(false);
    EXPECT_FALSE(LoadingRedaction::appliesTo(panel.label));
    // The whole image must match, so no trace of the blocks may remain after loading.
    EXPECT_EQ(panel.labelImage(), before);
}

} // namespace
} // namespace tw
