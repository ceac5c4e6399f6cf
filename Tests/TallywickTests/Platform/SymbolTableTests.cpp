#include "SFSymbols/SymbolTable.hpp"

#include "Providers/ProviderManifest.hpp"

#include <gtest/gtest.h>

#include <QColor>

#include <set>
#include <string>

namespace tw {
namespace {

// Every symbol name the views ask for by name: status items, popover rows and boards, activity feeds,
// insights, sheets, the walkthrough, settings and the design system's own views.
const char* const viewSymbols[] = {
    "arrow.clockwise",
    "arrow.down.circle",
    "arrow.down.left",
    "arrow.down.left.circle.fill",
    "arrow.down.right",
    "arrow.triangle.2.circlepath",
    "arrow.up.right",
    "arrow.up.right.circle.fill",
    "arrow.up.right.square",
    "arrow.uturn.backward",
    "arrow.uturn.backward.circle",
    "building.columns",
    "calendar",
    "chart.bar",
    "chart.bar.fill",
    "chart.pie.fill",
    "checkmark",
    "checkmark.circle",
    "checkmark.circle.fill",
    "chevron.down",
    "chevron.left",
    "chevron.right",
    "circle",
    "clock",
    "doc.on.doc",
    "ellipsis.circle",
    "exclamationmark",
    "exclamationmark.circle",
    "exclamationmark.triangle",
    "exclamationmark.triangle.fill",
    "eye",
    "eye.slash",
    "gauge.with.dots.needle.0percent",
    "gauge.with.dots.needle.33percent",
    "gauge.with.dots.needle.50percent",
    "gauge.with.dots.needle.67percent",
    "gauge.with.dots.needle.100percent",
    "gauge.with.needle",
    "gearshape.fill",
    "globe",
    "key.slash.fill",
    "line.3.horizontal.decrease",
    "lock.fill",
    "lock.shield.fill",
    "menubar.arrow.up.rectangle",
    "menubar.rectangle",
    "minus",
    "person.2.circle.fill",
    "person.2.fill",
    "plus",
    "rectangle.3.group",
    "sparkles",
    "square.and.arrow.up",
    "square.grid.2x2.fill",
    "tag",
    "wand.and.stars",
    "xmark",
    "xmark.circle.fill",
};

TEST(SymbolTable, everyNameTheViewsAndProvidersUseHasADrawing) {
    std::set<std::string> wanted(std::begin(viewSymbols), std::end(viewSymbols));
    for (const ProviderDescriptor& descriptor : ProviderManifest::all()) {
        // Providers whose integration is not built yet carry no symbol; their rows show the dot.
        if (!descriptor.symbolName.empty()) {
            wanted.insert(descriptor.symbolName);
        }
    }
    for (const std::string& name : wanted) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(SymbolTable::contains(name));
        const QImage image = SymbolTable::image(name, 12, Qt::black);
        ASSERT_FALSE(image.isNull());
        // A drawing that renders to nothing would pass the look-up and still show a blank.
        bool inked = false;
        for (int y = 0; y < image.height() && !inked; ++y) {
            for (int x = 0; x < image.width() && !inked; ++x) {
                inked = qAlpha(image.pixel(x, y)) > 0;
            }
        }
        EXPECT_TRUE(inked);
    }
}

TEST(SymbolTable, unknownEmptyAndPathLikeNamesGiveNoImage) {
    for (const char* name : {"", "no.such.symbol", "../symbols/eye", "eye.svg", "Eye", "/eye", "eye/../eye"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SymbolTable::contains(name));
        EXPECT_TRUE(SymbolTable::image(name, 12, Qt::black).isNull());
    }
    EXPECT_TRUE(SymbolTable::image("eye", 0, Qt::black).isNull());
    EXPECT_TRUE(SymbolTable::image("eye", 1e9, Qt::black).isNull());
}

TEST(SymbolTable, drawsInTheAskedColourAndCutsOutWhiteDetails) {
    const QColor tint(200, 40, 30);
    const QImage plain = SymbolTable::image("minus", 20, tint);
    const QColor centre = plain.pixelColor(plain.width() / 2, plain.height() / 2);
    EXPECT_EQ(centre.red(), tint.red());
    EXPECT_EQ(centre.green(), tint.green());
    EXPECT_GT(centre.alpha(), 200);

    // The check of a filled circle is white in the drawing: a hole, not ink of the tint.
    const QImage filled = SymbolTable::image("checkmark.circle.fill", 40, tint, SymbolWeight::regular, 2);
    EXPECT_EQ(filled.devicePixelRatio(), 2);
    int holes = 0;
    int ink = 0;
    for (int y = filled.height() / 4; y < filled.height() * 3 / 4; ++y) {
        for (int x = filled.width() / 4; x < filled.width() * 3 / 4; ++x) {
            (qAlpha(filled.pixel(x, y)) < 40 ? holes : ink)++;
        }
    }
    EXPECT_GT(holes, 0);
    EXPECT_GT(ink, holes);
}

long coverage(const QImage& image) {
    long total = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            total += qAlpha(image.pixel(x, y));
        }
    }
    return total;
}

TEST(SymbolTable, heavierWeightsInkMore) {
    auto ink = [](SymbolWeight weight) { return coverage(SymbolTable::image("plus", 20, Qt::black, weight)); };
    EXPECT_LT(ink(SymbolWeight::regular), ink(SymbolWeight::medium));
    EXPECT_LT(ink(SymbolWeight::medium), ink(SymbolWeight::bold));
}

// A minimum stroke thickens a symbol only where its weight would draw thinner than that.
TEST(SymbolTable, aMinimumStrokeThickensOnlySmallSymbols) {
    const auto ink = [](double pointSize, double ratio, double minimum) {
        return coverage(SymbolTable::image("creditcard", pointSize, Qt::black, SymbolWeight::semibold, ratio, minimum));
    };
    // Ten pixels: a semibold stroke is under a pixel, so a pixel and a quarter inks more.
    EXPECT_GT(ink(7.7, 1, 1.25), ink(7.7, 1, 0) * 5 / 4);
    // The same at twice the pixels, and a large symbol: the weight's own stroke is already thicker.
    EXPECT_EQ(ink(7.7, 2, 1.25), ink(7.7, 2, 0));
    EXPECT_EQ(ink(20, 1, 1.25), ink(20, 1, 0));
    EXPECT_TRUE(SymbolTable::image("creditcard", 7.7, Qt::black, SymbolWeight::semibold, 1, -1).isNull());
}

} // namespace
} // namespace tw
