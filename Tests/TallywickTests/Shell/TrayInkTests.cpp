// The tray items' colours and marks: the ink chosen for the panel, colours moved until they read on
// it, the halo that keeps a picture legible where the panel's colour is unknown (what a
// StatusNotifierItem host composes onto its panel), the letters and discs that say whose an item
// is, and what the tray publishes or shows of its colours.
#include "AppKit/TrayColors.hpp"
#include "Shell/StatusItemRenderer.hpp"
#include "TallywickTests/Shell/TrayPixels.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tw {
namespace {

const QColor lightPanel(0xdc, 0xdc, 0xdc);
const QColor darkPanel(0x20, 0x20, 0x20);

// `picture` as a host shows it: composed onto the panel's colour.
QImage onPanel(const QImage& picture, const QColor& panel) {
    QImage shown(picture.size(), QImage::Format_RGB32);
    shown.fill(panel);
    QPainter painter(&shown);
    painter.drawImage(QRect(QPoint(0, 0), picture.size()), picture);
    painter.end();
    return shown;
}

// How many pixels of the rows from `top` down stand out from the panel by at least `ratio`.
int pixelsReaching(const QImage& shown, const QColor& panel, double ratio, int top) {
    int count = 0;
    for (int y = top; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (TrayInk::contrast(shown.pixelColor(x, y), panel) >= ratio) {
                ++count;
            }
        }
    }
    return count;
}

TEST(TrayInk, ChoosesInkThatStandsOutOnThePanel) {
    EXPECT_NEAR(TrayInk::contrast(Qt::white, Qt::black), 21, 1e-9);
    EXPECT_NEAR(TrayInk::contrast(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_DOUBLE_EQ(TrayInk::contrast(lightPanel, darkPanel), TrayInk::contrast(darkPanel, lightPanel));

    struct Case {
        const char* name;
        std::optional<QColor> published;
        std::optional<QColor> panel;
        bool light;
        bool halo;
    };
    const Case cases[] = {
        {"a dark panel", std::nullopt, darkPanel, true, false},
        {"a light panel", std::nullopt, lightPanel, false, false},
        {"a mid-grey panel", std::nullopt, QColor(0x80, 0x80, 0x80), false, false},
        {"a saturated blue panel", std::nullopt, QColor(0x20, 0x40, 0xc0), true, false},
        {"nothing known: light with a halo", std::nullopt, std::nullopt, true, true},
        {"the tray's own foreground wins", QColor(0x10, 0x10, 0x10), darkPanel, false, false},
    };
    for (const Case& c : cases) {
        const TrayInk ink = TrayInk::choose(c.published, c.panel);
        EXPECT_EQ(TrayInk::luminance(ink.ink) > 0.5, c.light) << c.name;
        EXPECT_EQ(ink.halo.has_value(), c.halo) << c.name;
        if (c.panel && !c.published) {
            EXPECT_GE(TrayInk::contrast(ink.ink, *c.panel), TrayInk::textContrast) << c.name;
        }
        if (ink.halo) {
            EXPECT_GE(TrayInk::contrast(ink.ink, *ink.halo), 7) << c.name;
        }
    }
    EXPECT_EQ(TrayInk::choose(QColor(0x10, 0x10, 0x10, 40), std::nullopt).ink.alpha(), 255) << "ink is opaque";
}

TEST(TrayInk, MovesAColourUntilItReadsOnThePanelKeepingItsHue) {
    const QColor orange(0xff, 0x95, 0x00);
    const QColor red(0xff, 0x3b, 0x30);
    const QColor navy(0x10, 0x20, 0x60);
    for (const QColor& panel : {lightPanel, darkPanel, QColor(0x80, 0x80, 0x80)}) {
        const TrayInk ink = TrayInk::choose(std::nullopt, panel);
        for (const QColor& colour : {orange, red, navy}) {
            for (const double ratio : {TrayInk::textContrast, TrayInk::graphicContrast}) {
                const QColor moved = ink.readable(colour, ratio);
                EXPECT_GE(TrayInk::contrast(moved, panel), ratio)
                    << colour.name().toStdString() << " on " << panel.name().toStdString();
                if (moved.toHsl().hslSaturationF() > 0.1F) {
                    EXPECT_NEAR(moved.toHsl().hslHueF(), colour.toHsl().hslHueF(), 0.03)
                        << colour.name().toStdString() << " on " << panel.name().toStdString();
                }
            }
        }
    }
    // Already readable: unchanged; the panel unknown: unchanged too, the halo carries it.
    EXPECT_EQ(TrayInk::choose(std::nullopt, darkPanel).readable(orange, 3).rgb(), orange.rgb());
    EXPECT_EQ(TrayInk::choose(std::nullopt, std::nullopt).readable(navy, 4.5).rgb(), navy.rgb());
}

// With the panel's colour unknown the picture goes to the host as it is, and the host puts it on a
// light or a dark panel: the figure must stand out on both.
TEST(TrayInk, AHaloKeepsTheFigureLegibleOnLightAndDarkPanels) {
    const TrayInk ink = TrayInk::choose(std::nullopt, std::nullopt);
    const QColor orange = ink.readable(QColor(0xff, 0x95, 0x00), TrayInk::textContrast);
    const TrayIcon icons[] = {
        {"sparkles", {"42%", 0.42}, std::nullopt, ink.ink, "", std::nullopt, ink.halo},
        {"creditcard", {"$412", std::nullopt}, std::nullopt, ink.ink, "", std::nullopt, ink.halo},
        {"sparkles", {"88%", 0.88}, orange, ink.ink, "", std::nullopt, ink.halo},
        {"", {"$42", std::nullopt}, std::nullopt, ink.ink, "O", QColor(0x64, 0x66, 0xf1), ink.halo},
    };
    for (const TrayIcon& icon : icons) {
        for (const int side : {22, 24}) {
            for (const double ratio : {1.0, 2.0}) {
                const QImage picture = StatusItemRenderer::trayImage(icon, QSize(side, side), ratio);
                const TrayIconLayout layout = TrayIconLayout::make(QSizeF(side, side), true, true, false);
                const int figureTop = static_cast<int>(layout.figure.top() * ratio);
                for (const QColor& panel : {lightPanel, darkPanel}) {
                    const int reaching =
                        pixelsReaching(onPanel(picture, panel), panel, TrayInk::textContrast, figureTop);
                    EXPECT_GE(reaching, 12 * ratio * ratio) << icon.figure.text << " at " << side << " px " << ratio
                                                            << "x on " << panel.name().toStdString();
                }
            }
        }
    }
    // A host may take a larger picture and draw it smaller: the figure must survive that too.
    for (const TrayIcon& icon : icons) {
        const QImage large = StatusItemRenderer::trayImage(icon, QSize(48, 48), 1);
        const QImage drawn = large.scaled(22, 22, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const TrayIconLayout layout = TrayIconLayout::make(QSizeF(22, 22), true, true, false);
        const int figureTop = static_cast<int>(layout.figure.top());
        EXPECT_GE(pixelsReaching(onPanel(drawn, lightPanel), lightPanel, TrayInk::textContrast, figureTop), 12)
            << icon.figure.text << " drawn from 48 px at 22 px on the light panel";
    }
    // Without the halo the same light figure all but vanishes on the light panel.
    TrayIcon bare = icons[1];
    bare.halo.reset();
    const QImage picture = StatusItemRenderer::trayImage(bare, QSize(22, 22), 1);
    EXPECT_LT(pixelsReaching(onPanel(picture, lightPanel), lightPanel, TrayInk::textContrast, 11), 3);
}

TEST(TrayMark, TellsProvidersAndMoneyFromPercentApart) {
    const QColor ink(0x1c, 0x1c, 0x1c);
    const auto draw = [](const TrayIcon& icon) { return StatusItemRenderer::trayImage(icon, QSize(22, 22), 2); };
    // Three registrars under one globe, each with its letter in its colour.
    const QImage namecheap = draw({"globe", {"12", std::nullopt}, std::nullopt, ink, "N", QColor(0xde, 0x39, 0x23)});
    const QImage godaddy = draw({"globe", {"12", std::nullopt}, std::nullopt, ink, "G", QColor(0x1b, 0xdb, 0xdb)});
    const QImage cloudflare = draw({"globe", {"12", std::nullopt}, std::nullopt, ink, "C", QColor(0xf3, 0x80, 0x20)});
    const QImage bare = draw({"globe", {"12", std::nullopt}, std::nullopt, ink});
    EXPECT_NE(namecheap, godaddy);
    EXPECT_NE(godaddy, cloudflare);
    EXPECT_NE(namecheap, cloudflare);
    EXPECT_NE(namecheap, bare);
    const auto hasColour = [](const QImage& image, const QColor& colour) {
        return test::hasColour(image, colour, 12, 240);
    };
    EXPECT_TRUE(hasColour(namecheap, QColor(0xde, 0x39, 0x23)));

    // Without a symbol the letter sits on a disc of the brand's colour, above the figure.
    const QImage disc = draw({"", {"42%", std::nullopt}, std::nullopt, ink, "O", QColor(0x64, 0x66, 0xf1)});
    EXPECT_TRUE(hasColour(disc, QColor(0x64, 0x66, 0xf1)));
    EXPECT_NE(disc, draw({"", {"42%", std::nullopt}, std::nullopt, ink, "E", QColor(0x64, 0x66, 0xf1)}));
    const TrayIconLayout withDisc = TrayIconLayout::make(QSizeF(22, 22), true, true, false);
    EXPECT_LT(withDisc.symbol.bottom(), withDisc.figure.top());
    const TrayIconLayout beside = TrayIconLayout::make(QSizeF(22, 22), true, true, false, true);
    EXPECT_TRUE(QRectF(0, 0, 22, 22).contains(beside.mark));
    EXPECT_LE(beside.symbol.right(), beside.mark.left());

    // Money and a share never draw alike.
    EXPECT_NE(draw({"sparkles", {"$42", std::nullopt}, std::nullopt, ink}),
              draw({"sparkles", {"42%", std::nullopt}, std::nullopt, ink}));
}

TEST(TrayColors, ReadsTheForegroundTheTrayPublishes) {
    const std::array<uint32_t, 12> published{0xffff, 0x8000, 0x0000, 0xffff, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(TrayColors::foreground(published), QColor(0xff, 0x80, 0x00));
    const std::array<uint32_t, 12> beyond{0x1ffff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(TrayColors::foreground(beyond), QColor(0xff, 0, 0)) << "channels are 16-bit";
    const std::array<uint32_t, 3> shortValue{0xffff, 0xffff, 0xffff};
    EXPECT_FALSE(TrayColors::foreground(shortValue));
    EXPECT_FALSE(TrayColors::foreground({}));
}

TEST(TrayColors, TakesThePanelFromTheClearEdgeAroundAnItem) {
    const TrayInk ink = TrayInk::choose(std::nullopt, darkPanel);
    const TrayIcon icon{"sparkles", {"100%", 1.0}, std::nullopt, ink.ink};
    for (const QColor& panel : {lightPanel, darkPanel}) {
        const QImage shown = onPanel(StatusItemRenderer::trayImage(icon, QSize(22, 22), 1), panel);
        ASSERT_TRUE(TrayColors::edgeColour(shown)) << panel.name().toStdString();
        EXPECT_EQ(TrayColors::edgeColour(shown)->rgb(), panel.rgb()) << "the item leaves its edge to the panel";
    }
    // A ring of many colours (no panel behind) and a picture too small to have an edge say nothing.
    QImage noisy(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            noisy.setPixelColor(x, y, QColor(x * 30, y * 30, (x + y) * 15));
        }
    }
    EXPECT_FALSE(TrayColors::edgeColour(noisy));
    EXPECT_FALSE(TrayColors::edgeColour(QImage(2, 2, QImage::Format_RGB32)));
}

} // namespace
} // namespace tw
