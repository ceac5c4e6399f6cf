// Every line of text a tile draws, drawn for real in the Linux UI font: for the built-in preview, the
// ten sample accounts (as they are, with a chosen tag, and with an eleven-character label), in every
// kind and size at one and two pixels per point, each line keeps its whole text and its width, as
// measured in the font it was drawn in on the device it was drawn on, stays inside its box. A line
// may shrink only as far as its design allows.
#include "WidgetCanvas.hpp"
#include "WidgetTile.hpp"

#include "AppKit/FittedText.hpp"
#include "Foundation/Clock.hpp"
#include "Support/Catalogue/SampleData.hpp"
#include "Support/Widget/Timelines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tw {
namespace {

struct Fixture {
    std::string name;
    SnapshotEntry entry;
};

std::vector<Fixture> fixtures() {
    const Date now = Date::now();
    const Clock::ScopedOverride clock(now);
    WidgetSnapshot rich(SampleData::states(now), "Last 30 days", 30, std::nullopt, 3600, now);
    std::string tag = "studio";
    for (const WidgetSnapshot::Account& account : rich.accounts) {
        if (!account.tags.empty()) {
            tag = account.tags.front();
            break;
        }
    }
    WidgetSnapshot shop = rich;
    for (WidgetSnapshot::Account& account : shop.accounts) {
        if (account.ledgerSide == LedgerSide::revenue) {
            account.label = "Corner Shop";
            break;
        }
    }
    return {
        {"preview", Timelines::previewEntry()},
        {"sample set", {now, rich, {}}},
        {"sample set, tagged", {now, rich, {std::nullopt, std::nullopt, tag}}},
        {"an eleven-character label", {now, shop, {}}},
    };
}

TEST(WidgetTextFit, everyLineOfEveryTileKeepsItsWholeTextInsideItsBox) {
    const QPalette palette = WidgetTile::fixedPalette(false);
    int lines = 0;
    for (const Fixture& fixture : fixtures()) {
        for (const WidgetKind& kind : WidgetKind::all()) {
            for (const WidgetFamily family : kind.families) {
                for (const double scale : {1.0, 2.0}) {
                    const std::string where = fixture.name + ", " + std::string(kind.displayName) + " " +
                                              std::string(WidgetKind::familyName(family)) + " at " +
                                              std::to_string(static_cast<int>(scale)) + "x";
                    std::vector<FittedText::Line> drawn;
                    {
                        const FittedText::Observer observer(
                            [&drawn](const FittedText::Line& line) { drawn.push_back(line); });
                        (void)WidgetTile::render(kind.id, family, fixture.entry, palette, scale);
                    }
                    EXPECT_FALSE(drawn.empty()) << where;
                    for (const FittedText::Line& line : drawn) {
                        ++lines;
                        EXPECT_EQ(line.shown, line.text) << where << ": cut to \"" << line.shown.toStdString()
                                                         << "\" in a box " << line.box.width() << " wide";
                        EXPECT_LE(line.width, line.box.width() + 0.01)
                            << where << ": \"" << line.shown.toStdString() << "\" is " << line.width
                            << " wide in a box of " << line.box.width();
                    }
                }
            }
        }
    }
    EXPECT_GT(lines, 100);
}

// The fitting itself, on a line far too long for any tile: it shrinks to the least size the caller
// allows and is then cut, and what is drawn still fits its box.
TEST(WidgetTextFit, aLineTooLongShrinksToItsLeastSizeThenIsCut) {
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    WidgetCanvas canvas(painter, WidgetTile::fixedPalette(false), 1);
    std::vector<FittedText::Line> drawn;
    const FittedText::Observer observer([&drawn](const FittedText::Line& line) { drawn.push_back(line); });
    const QString text = QStringLiteral("$1,234,567,890.12 across every account");
    canvas.text(QRectF(0, 0, 120, 0), text, WidgetType::figure(24), Qt::black, 0.5);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].font.pixelSize(), 12);
    EXPECT_NE(drawn[0].shown, text);
    EXPECT_TRUE(drawn[0].shown.endsWith(QChar(0x2026)));
    EXPECT_LE(drawn[0].width, 120);
}

} // namespace
} // namespace tw
