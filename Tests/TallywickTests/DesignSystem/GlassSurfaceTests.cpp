/*
 * Pins down how a surface picks the ground it is drawn on, when snapshot mode counts as on, and
 * what the painted result looks like. The choice and the snapshot switch are checked as plain
 * functions of their inputs, without a window. Painting goes into an image, ground first and edge
 * over it, and is judged by single pixels. Only the click test needs a shown window, because it
 * depends on real event delivery.
 */
#include "DesignSystem/GlassSnapshot.hpp"
#include "DesignSystem/GlassSurface.hpp"

#include "TallywickTests/Palettes.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace tw {
namespace {

using Ground = GlassSurface::Ground;
using Material = VisualEffectMaterial;

// Snapshotting wins over every other input. Otherwise glass needs all three of a system that has
// it, the popover material and no reduced transparency; one miss, such as the sidebar material,
// gives the visual effect.
TEST(GlassSurface, choosesItsGroundAsTheTableSays) {
    const struct {
        bool hasGlass;
        Material material;
        bool snapshotting;
        bool reduceTransparency;
        Ground ground;
    } cases[] = {
        {true, Material::popover, true, false, Ground::snapshotGround},
        {true, Material::popover, true, true, Ground::snapshotGround},
        {true, Material::popover, false, false, Ground::glass},
        {true, Material::popover, false, true, Ground::visualEffect},
        {false, Material::popover, true, false, Ground::snapshotGround},
        {false, Material::popover, false, false, Ground::visualEffect},
        {false, Material::popover, false, true, Ground::visualEffect},
        {true, Material::sidebar, false, false, Ground::visualEffect},
        {true, Material::sidebar, true, false, Ground::snapshotGround},
        {false, Material::windowBackground, true, true, Ground::snapshotGround},
        {false, Material::underWindowBackground, false, false, Ground::visualEffect},
    };
    for (const auto& c : cases) {
        // The rows have no names, so a failure is identified by its four inputs, with the material
        // as a number.
        SCOPED_TRACE(testing::Message() << c.hasGlass << static_cast<int>(c.material) << c.snapshotting
                                        << c.reduceTransparency);
        EXPECT_EQ(GlassSurface::groundFor(c.hasGlass, c.material, c.snapshotting, c.reduceTransparency), c.ground);
    }
}

TEST(GlassSnapshot, isOnWheneverTheVariableIsPresentEvenEmpty) {
    EXPECT_TRUE(GlassSnapshot::isSnapshotting(Environment{{"TALLYWICK_SNAPSHOT", ""}}));
    EXPECT_TRUE(GlassSnapshot::isSnapshotting(Environment{{"TALLYWICK_SNAPSHOT", "/tmp/shot.png"}}));
    // Presence decides, not the value, so "0" does not switch it off; the next case shows that a
    // longer name does not match.
    EXPECT_TRUE(GlassSnapshot::isSnapshotting(Environment{{"TALLYWICK_SNAPSHOT", "0"}}));
    EXPECT_FALSE(GlassSnapshot::isSnapshotting(Environment{{"TALLYWICK_SNAPSHOTS", "1"}}));
    EXPECT_FALSE(GlassSnapshot::isSnapshotting(Environment{}));
}

TEST(GlassSnapshot, groundIsAnOpaqueNearBlackOrNearWhiteGrey) {
    // Colour equality includes alpha, so this also fails for a see-through ground.
    EXPECT_EQ(GlassSnapshot::snapshotGround(test::palette(true)), QColor::fromRgbF(0.11f, 0.11f, 0.11f, 1));
    EXPECT_EQ(GlassSnapshot::snapshotGround(test::palette(false)), QColor::fromRgbF(0.97f, 0.97f, 0.97f, 1));
}

TEST(GlassSurface, theSnapshotGroundStillGetsTheSheenAndTheWhiteEdge) {
    QImage image(100, 60, QImage::Format_ARGB32_Premultiplied);
    // A new image has undefined pixels; the corner check below needs them cleared first.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        GlassSurface::paintSurface(painter, QRectF(0, 0, 100, 60), Ground::snapshotGround, 12, test::palette(true));
        GlassSurface::paintEdge(painter, QRectF(0, 0, 100, 60), 12);
    }
    // Opaque inside, clipped outside the rounded corner, lighter at the top than at the bottom.
    EXPECT_EQ(image.pixelColor(50, 30).alpha(), 255);
    // The pixel's centre is about 16.3 from the arc's centre at (12, 12), beyond the radius of 12.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    // Both rows lie two pixels in from their own edge, 59 - 57 = 2 at the bottom.
    EXPECT_GT(image.pixelColor(50, 2).lightness(), image.pixelColor(50, 57).lightness());
    EXPECT_GT(image.pixelColor(50, 0).lightness(), image.pixelColor(50, 3).lightness());
}

TEST(GlassSurface, aClickOnTheEdgeReachesTheControlBeneath) {
    auto* button = new QPushButton(QStringLiteral("Under the edge"));
    GlassSurface surface(VisualEffectMaterial::popover, 12, button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    surface.resize(200, 40);
    surface.show();
    // The click goes to the window, not straight to the button, so Qt's own search for the
    // receiver is what gets tested.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
    // The edge covers the whole surface; a click at the button's centre goes through it.
    QTest::mouseClick(surface.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace tw
