// The floating surfaces (the spend-window and tag menus, the date-range picker) on desktops with and
// without a compositor: rounded and see-through at the corners where windows can be translucent,
// square and opaque where the corners would show black; an outline on every ground; and the screen
// part of the X display name that picks the compositor's selection.
#include "AppKit/WindowCompositing.hpp"
#include "DesignSystem/GlassSurface.hpp"
#include "DesignSystem/SpendWindow/AnchoredPopover.hpp"
#include "DesignSystem/Tokens.hpp"

#include "TallywickTests/Palettes.hpp"

#include <QLabel>

#include <gtest/gtest.h>

#include <optional>

namespace tw {
namespace {

struct CompositingPinned {
    explicit CompositingPinned(bool translucent) { WindowCompositing::setOverride(translucent); }
    ~CompositingPinned() { WindowCompositing::setOverride(std::nullopt); }
};

TEST(FloatingSurface, roundedWhereWindowsAreTranslucentAndSquareWhereTheirCornersWouldShowBlack) {
    for (const bool translucent : {true, false}) {
        SCOPED_TRACE(translucent ? "with a compositor" : "without a compositor");
        const CompositingPinned pinned(translucent);
        QWidget anchor;
        auto* popover = new AnchoredPopover(new QLabel(QStringLiteral("Last 14 days")), &anchor);
        ASSERT_NE(popover->surface(), nullptr);
        EXPECT_EQ(popover->surface()->cornerRadius(), translucent ? Tokens::Radius::popover : 0.0);
        EXPECT_EQ(popover->testAttribute(Qt::WA_TranslucentBackground), translucent);
        EXPECT_TRUE(popover->surface()->isWindowEdge());

        popover->adjustSize();
        QImage image(popover->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        popover->surface()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The corner pixel: see-through when rounded, the surface's own ground when square.
        EXPECT_EQ(image.pixelColor(0, 0).alpha() == 255, !translucent);
    }
}

TEST(FloatingSurface, itsOutlineStandsApartFromTheGroundInBothAppearances) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        GlassSurface surface(VisualEffectMaterial::popover, 0, new QWidget);
        surface.setPalette(dark ? test::palette(true) : test::palette(false));
        surface.setWindowEdge(true);
        surface.resize(120, 60);
        const QImage drawn = surface.grab().toImage();
        GlassSurface plain(VisualEffectMaterial::popover, 0, new QWidget);
        plain.setPalette(surface.palette());
        plain.resize(120, 60);
        const QImage without = plain.grab().toImage();
        // Along the left edge halfway down, the outline differs from the same surface without it;
        // inside, the two are the same.
        const int y = drawn.height() / 2;
        EXPECT_GT(std::abs(drawn.pixelColor(0, y).lightness() - without.pixelColor(0, y).lightness()), 10);
        EXPECT_EQ(drawn.pixelColor(60, y), without.pixelColor(60, y));
    }
}

TEST(WindowCompositing, readsTheScreenOfAnXDisplayName) {
    const struct {
        const char* display;
        int screen;
    } cases[] = {
        {":0", 0}, {":1.2", 2}, {"host:10.1", 1}, {"", 0}, {":0.x", 0}, {"[::1]:0.3", 3}, {":0.", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowCompositing::screenOf(c.display), c.screen) << c.display;
    }
}

} // namespace
} // namespace tw
