// The tray items' colours and marks: the ink chosen for the panel, colours moved until they read on
// it, the plate that keeps a picture legible where the panel's colour is unknown (what a
// StatusNotifierItem host composes onto its panel), the letters and discs that say whose an item
// is, and what the tray publishes or shows of its colours.
#include "AppKit/StatusNotifierItem.hpp"
#include "AppKit/TrayColors.hpp"
#include "Shell/StatusItemRenderer.hpp"
#include "TallywickTests/Shell/TrayPixels.hpp"

#include <QDBusConnection>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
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

TEST(TrayInk, ChoosesInkThatStandsOutOnThePanel) {
    EXPECT_NEAR(TrayInk::contrast(Qt::white, Qt::black), 21, 1e-9);
    EXPECT_NEAR(TrayInk::contrast(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_DOUBLE_EQ(TrayInk::contrast(lightPanel, darkPanel), TrayInk::contrast(darkPanel, lightPanel));

    struct Case {
        const char* name;
        std::optional<QColor> published;
        std::optional<QColor> panel;
        bool light;
        bool plate;
        bool publishedUsed;
    };
    const QColor white(Qt::white);
    const Case cases[] = {
        {"a dark panel", std::nullopt, darkPanel, true, false, false},
        {"a light panel", std::nullopt, lightPanel, false, false, false},
        {"a mid-grey panel", std::nullopt, QColor(0x80, 0x80, 0x80), false, false, false},
        {"a saturated blue panel", std::nullopt, QColor(0x20, 0x40, 0xc0), true, false, false},
        {"nothing known: light with a plate", std::nullopt, std::nullopt, true, true, false},
        // The tray's own foreground where it reads on the panel we measured...
        {"published, readable on the panel", QColor(0x10, 0x10, 0x10), lightPanel, false, false, true},
        {"published, just readable (4.54:1)", QColor(0x76, 0x76, 0x76), white, false, false, true},
        // ...and the measured panel's own ink where it does not.
        {"published, the panel's own colour", darkPanel, darkPanel, true, false, false},
        {"published, the light panel's own colour", lightPanel, lightPanel, false, false, false},
        {"published, dark on a dark panel", QColor(0x10, 0x10, 0x10), darkPanel, true, false, false},
        {"published, grey on a dark panel (4.12:1)", QColor(0x80, 0x80, 0x80), darkPanel, true, false, false},
        {"published, just short (4.48:1)", QColor(0x77, 0x77, 0x77), white, false, false, false},
        // Nothing measured to hold it against: the tray's word stands.
        {"published, no panel measured", darkPanel, std::nullopt, false, false, true},
    };
    for (const Case& c : cases) {
        const TrayInk ink = TrayInk::choose(c.published, c.panel);
        EXPECT_EQ(TrayInk::luminance(ink.ink) > 0.5, c.light) << c.name;
        EXPECT_EQ(ink.plate.has_value(), c.plate) << c.name;
        EXPECT_EQ(c.published && ink.ink.rgb() == c.published->rgb(), c.publishedUsed) << c.name;
        if (c.panel) {
            EXPECT_GE(TrayInk::contrast(ink.ink, *c.panel), TrayInk::textContrast) << c.name;
            EXPECT_EQ(ink.panel->rgb(), c.panel->rgb()) << c.name;
        }
        if (ink.plate) {
            EXPECT_GE(TrayInk::contrast(ink.ink, *ink.plate), 7) << c.name;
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
    // Already readable: unchanged; the panel unknown: moved until it reads on the plate beneath.
    EXPECT_EQ(TrayInk::choose(std::nullopt, darkPanel).readable(orange, 3).rgb(), orange.rgb());
    const TrayInk unknown = TrayInk::choose(std::nullopt, std::nullopt);
    EXPECT_GE(TrayInk::contrast(unknown.readable(navy, TrayInk::textContrast), *unknown.plate), TrayInk::textContrast);
}

// How many pixels of the ink, in rows `top` to `bottom`, stand out from a pixel beside them by at
// least `ratio`: the edges an eye reads a shape by. The bare panel is never taken for ink.
int inkEdges(const QImage& shown, const QColor& panel, const QColor& ink, double ratio, int top, int bottom) {
    const auto isPanel = [&panel](const QColor& pixel) {
        return std::abs(pixel.red() - panel.red()) < 4 && std::abs(pixel.green() - panel.green()) < 4 &&
               std::abs(pixel.blue() - panel.blue()) < 4;
    };
    int count = 0;
    for (int y = std::max(0, top); y < std::min(bottom, shown.height()); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            if (isPanel(pixel) || TrayInk::contrast(pixel, ink) >= 1.5) {
                continue;
            }
            const QPoint beside[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const QPoint& at : beside) {
                if (shown.valid(at) && TrayInk::contrast(pixel, shown.pixelColor(at)) >= ratio) {
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}

// With the panel's colour unknown the picture goes to the host as it is, and the host puts it on a
// light or a dark panel: the symbol and the figure must stand out on both, also where the host
// takes a larger picture and draws it smaller.
TEST(TrayInk, APlateKeepsSymbolAndFigureLegibleOnLightAndDarkPanels) {
    const TrayInk ink = TrayInk::choose(std::nullopt, std::nullopt);
    const QColor orange = ink.readable(QColor(0xff, 0x95, 0x00), TrayInk::textContrast);
    const TrayIcon icons[] = {
        {"sparkles", {"42%", 0.42}, std::nullopt, ink.ink, "", std::nullopt, ink.plate},
        {"creditcard", {"$412", std::nullopt}, std::nullopt, ink.ink, "", std::nullopt, ink.plate},
        {"sparkles", {"88%", 0.88}, orange, ink.ink, "", std::nullopt, ink.plate},
        {"", {"$42", std::nullopt}, std::nullopt, ink.ink, "O", QColor(0x64, 0x66, 0xf1), ink.plate},
    };
    struct Drawing {
        int side;
        double ratio;
        int drawnFrom; // the side of the picture the host shrinks; 0: drawn as it is
    };
    const Drawing drawings[] = {{22, 1, 0}, {22, 2, 0}, {24, 1, 0}, {24, 2, 0}, {22, 1, 48}, {24, 1, 64}};
    const auto shown = [](const TrayIcon& icon, const Drawing& d) {
        if (d.drawnFrom == 0) {
            return StatusItemRenderer::trayImage(icon, QSize(d.side, d.side), d.ratio);
        }
        return StatusItemRenderer::trayImage(icon, QSize(d.drawnFrom, d.drawnFrom), 1)
            .scaled(d.side, d.side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    for (const TrayIcon& icon : icons) {
        const QColor figureInk = icon.tint.value_or(icon.ink);
        for (const Drawing& d : drawings) {
            const double scale = d.drawnFrom == 0 ? d.ratio : 1.0;
            const TrayIconLayout layout = TrayIconLayout::make(QSizeF(d.side, d.side), true, true, false);
            const int figureTop = static_cast<int>(layout.figure.top() * scale);
            const int pixels = static_cast<int>(d.side * scale);
            for (const QColor& panel : {lightPanel, darkPanel}) {
                const QImage picture = onPanel(shown(icon, d), panel);
                const std::string where = icon.figure.text + " at " + std::to_string(d.side) + " px " +
                                          std::to_string(scale) + "x from " + std::to_string(d.drawnFrom) + " on " +
                                          panel.name().toStdString();
                EXPECT_GE(inkEdges(picture, panel, figureInk, TrayInk::textContrast, figureTop, pixels), 5 * scale)
                    << "the figure " << where;
                if (!icon.symbolName.empty()) {
                    EXPECT_GE(inkEdges(picture, panel, figureInk, TrayInk::graphicContrast, 0, figureTop), 5 * scale)
                        << "the symbol " << where;
                }
            }
        }
    }
    // Without the plate the same light picture all but vanishes on the light panel.
    TrayIcon bare = icons[1];
    bare.plate.reset();
    const QImage picture = onPanel(StatusItemRenderer::trayImage(bare, QSize(22, 22), 1), lightPanel);
    EXPECT_LT(inkEdges(picture, lightPanel, bare.ink, TrayInk::graphicContrast, 0, 22), 3);
}

// The longest unbroken run of strong ink down any one column of `picture`, as shown on `panel`,
// from row `top` to the bottom: pixels the picture covers that are nearer the ink than `near`. A
// currency sign's upright stroke runs past the digits' top and below their baseline; no digit does.
int tallestInkColumn(const QImage& picture, const QColor& panel, const QColor& ink, int top, double near = 2) {
    const QImage shown = onPanel(picture, panel);
    const QImage covered = picture.convertToFormat(QImage::Format_ARGB32);
    int tallest = 0;
    for (int x = 0; x < shown.width(); ++x) {
        int run = 0;
        for (int y = std::max(0, top); y < shown.height(); ++y) {
            const bool inked =
                qAlpha(covered.pixel(x, y)) >= 128 && TrayInk::contrast(shown.pixelColor(x, y), ink) < near;
            run = inked ? run + 1 : 0;
            tallest = std::max(tallest, run);
        }
    }
    return tallest;
}

// The picture of a StatusNotifierItem host that draws one of our larger pictures at its own size:
// Xfce's panel takes the largest and scales it to its icon size.
QImage hostScaled(const TrayIcon& icon, int offered, int shown) {
    StatusNotifierItem item(QStringLiteral("tallywick-test"), 0, 1, QStringLiteral("tallywick-test-item"),
                            QDBusConnection(QString()), nullptr);
    item.setPicture(
        [icon](QPainter& painter, const QRectF& slot) { StatusItemRenderer::drawTrayIcon(painter, slot, icon); },
        icon.key());
    for (const NotifierPixmap& pixmap : item.pixmaps()) {
        if (pixmap.width == offered) {
            QImage image(pixmap.width, pixmap.height, QImage::Format_ARGB32);
            const auto* bytes = reinterpret_cast<const uchar*>(pixmap.bytes.constData());
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    line[x] = qFromBigEndian<quint32>(bytes + 4 * (y * image.width() + x));
                }
            }
            return image.scaled(shown, shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    ADD_FAILURE() << "no " << offered << " px picture";
    return {};
}

// The list's largest picture as Xfce's panel shows it: scaled to its icon size.
QImage largestScaled(const TrayIcon& icon, int shown) {
    int largest = 0;
    for (const StatusNotifierItem::PixmapDrawing& drawing : StatusNotifierItem::pixmapDrawings) {
        largest = std::max(largest, drawing.side);
    }
    return hostScaled(icon, largest, shown);
}

// At the sizes trays draw, a dollar sign drawn as small as a percent sign loses the stroke through
// its S and "$412" reads "s412": the sign must stand taller than the digits beside it, its stroke
// unbroken, on light and dark panels, known or not, at 22 and 24 px and at 1x and 2x.
TEST(TrayMark, ACurrencySignStaysASignAtTheTraysSizes) {
    struct Panel {
        QColor colour;
        bool known;
    };
    const Panel panels[] = {{lightPanel, true}, {darkPanel, true}, {lightPanel, false}, {darkPanel, false}};
    for (const char* text : {"$412", "$42", "$4", "$96"}) {
        for (const int side : {22, 24}) {
            for (const double ratio : {1.0, 2.0}) {
                for (const Panel& panel : panels) {
                    const TrayInk ink =
                        TrayInk::choose(std::nullopt, panel.known ? std::optional<QColor>(panel.colour) : std::nullopt);
                    const TrayIcon icon{"creditcard", {text, std::nullopt}, std::nullopt, ink.ink,
                                        "",           std::nullopt,         ink.plate};
                    const QImage picture = StatusItemRenderer::trayImage(icon, QSize(side, side), ratio);
                    const TrayIconLayout layout = TrayIconLayout::make(QSizeF(side, side), true, true, false);
                    const int digits = static_cast<int>(layout.figure.height() * ratio);
                    const int top = static_cast<int>((layout.figure.top() - 2) * ratio);
                    EXPECT_GE(tallestInkColumn(picture, panel.colour, ink.ink, top), digits + ratio)
                        << text << " at " << side << " px " << ratio << "x on " << panel.colour.name().toStdString()
                        << (panel.known ? "" : " (unknown)");
                }
            }
        }
        // A host that scales a larger picture down to 22 px shows the same: the 44 and 48 px pictures
        // are the 22 and 24 px slots at 2x, and the largest, which Xfce's panel scales to its icon
        // size ("$412" read "S412" there when it was a 32 px slot's), the 22 px slot at 3x, not
        // large slots whose figure was lowered to fit. Scaled from 48 the stroke falls between
        // pixels as the host's scaling puts it: a greyer ink counts.
        for (const int offered : {44, 48, 66}) {
            for (const Panel& panel : panels) {
                const TrayInk ink =
                    TrayInk::choose(std::nullopt, panel.known ? std::optional<QColor>(panel.colour) : std::nullopt);
                const TrayIcon icon{"creditcard", {text, std::nullopt}, std::nullopt, ink.ink,
                                    "",           std::nullopt,         ink.plate};
                const TrayIconLayout layout = TrayIconLayout::make(QSizeF(22, 22), true, true, false);
                const int top = static_cast<int>(layout.figure.top() - 3);
                EXPECT_GE(tallestInkColumn(hostScaled(icon, offered, 22), panel.colour, ink.ink, top, 3),
                          layout.figure.height() + 1)
                    << text << " from " << offered << " px on " << panel.colour.name().toStdString()
                    << (panel.known ? "" : " (unknown)");
            }
        }
    }
}

// Pixels of the figure's rows nearer the ink than the ground and standing out from the ground by
// `ratio`, down each column from the left, as runs: a column's count of separate stretches of ink.
// The bare panel beside a plate, and a plate's rounded corner over it, are never taken for ink.
std::vector<int> inkRunsByColumn(const QImage& picture, const QColor& panel, const QColor& ground, const QColor& ink,
                                 bool plated, double ratio, int top, int bottom) {
    const QImage shown = onPanel(picture, panel);
    const QImage covered = picture.convertToFormat(QImage::Format_ARGB32);
    const auto isPanel = [&panel](const QColor& pixel) {
        return std::abs(pixel.red() - panel.red()) < 4 && std::abs(pixel.green() - panel.green()) < 4 &&
               std::abs(pixel.blue() - panel.blue()) < 4;
    };
    std::vector<int> runs;
    for (int x = 0; x < shown.width(); ++x) {
        int count = 0;
        bool inside = false;
        for (int y = std::max(0, top); y < std::min(bottom, shown.height()); ++y) {
            const QColor pixel = shown.pixelColor(x, y);
            const bool inked = !isPanel(pixel) && (!plated || qAlpha(covered.pixel(x, y)) >= 250) &&
                               TrayInk::contrast(pixel, ground) >= ratio &&
                               TrayInk::contrast(pixel, ink) < TrayInk::contrast(pixel, ground);
            count += inked && !inside ? 1 : 0;
            inside = inked;
        }
        runs.push_back(count);
    }
    return runs;
}

// A currency sign is told from the letter it resembles by its bars: the euro's two beside its bowl
// ("€1.1k" read "C1.1k" where they fell between pixel rows at a fraction of a pixel each), the yen's
// two under its arms, the rupee's across its top, the pound's across its stem above the base. Down
// the sign's first column of ink, each must show as a stretch of its own, standing out from the
// ground by 3:1 with a clear row between: at every tray size and density, on light and dark panels
// known or not, and as Xfce's panel shows the largest picture at 22 px.
TEST(TrayMark, EveryCurrencySignShowsItsBarsAtEveryTraySize) {
    struct Sign {
        const char* figure;
        int stretches; // down its first column: the bars, and what else of the sign reaches it
    };
    const Sign signs[] = {{"€1.1k", 2}, {"€85", 2}, {"¥4.2k", 3}, {"₹950", 3}, {"£86", 2}};
    struct Panel {
        QColor colour;
        bool known;
    };
    const Panel panels[] = {{lightPanel, true}, {darkPanel, true}, {lightPanel, false}, {darkPanel, false}};
    struct Drawing {
        int side;
        double ratio;
        bool fromLargest; // Xfce: the list's largest picture scaled to the side
    };
    const Drawing drawings[] = {{22, 1, false}, {22, 2, false}, {24, 1, false},
                                {24, 2, false}, {32, 1, false}, {22, 1, true}};
    for (const Sign& sign : signs) {
        for (const Drawing& d : drawings) {
            for (const Panel& panel : panels) {
                const TrayInk ink =
                    TrayInk::choose(std::nullopt, panel.known ? std::optional<QColor>(panel.colour) : std::nullopt);
                const TrayIcon icon{"creditcard", {sign.figure, std::nullopt}, std::nullopt, ink.ink, "", std::nullopt,
                                    ink.plate};
                const QImage picture = d.fromLargest
                                           ? largestScaled(icon, d.side)
                                           : StatusItemRenderer::trayImage(icon, QSize(d.side, d.side), d.ratio);
                const double scale = d.fromLargest ? 1.0 : d.ratio;
                const TrayIconLayout layout = TrayIconLayout::make(QSizeF(d.side, d.side), true, true, false);
                const int top = static_cast<int>((layout.figure.top() - 2) * scale);
                const std::vector<int> runs = inkRunsByColumn(picture, panel.colour, ink.plate.value_or(panel.colour),
                                                              ink.ink, ink.plate.has_value(), TrayInk::graphicContrast,
                                                              top, static_cast<int>(d.side * scale));
                const auto first = std::find_if(runs.begin(), runs.end(), [](int count) { return count > 0; });
                ASSERT_NE(first, runs.end());
                // Its first two columns of pixels: a bar's end may only partly cover the first.
                const auto end = first + std::min<std::ptrdiff_t>(2 * static_cast<int>(scale), runs.end() - first);
                EXPECT_GE(*std::max_element(first, end), sign.stretches)
                    << sign.figure << " at " << d.side << " px " << d.ratio << "x"
                    << (d.fromLargest ? " from the largest" : "") << " on " << panel.colour.name().toStdString()
                    << (panel.known ? "" : " (unknown)");
            }
        }
    }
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
