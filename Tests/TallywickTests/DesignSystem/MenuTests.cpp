// The one floating menu: where it opens (inside its window where it fits, always on the screen,
// turned to the free side of its control), the rows it draws on the popover's ground in both
// appearances (checkmarks, disabled rows, the keyboard's row), and the keys that move through it.
#include "DesignSystem/Menu/Menu.hpp"

#include "AppKit/WindowCompositing.hpp"
#include "DesignSystem/GlassButton.hpp"
#include "DesignSystem/GlassSurface.hpp"
#include "DesignSystem/Menu/MenuPlacement.hpp"
#include "DesignSystem/Menu/MenuRowLook.hpp"
#include "DesignSystem/Tokens.hpp"
#include "TallywickTests/Palettes.hpp"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace tw {
namespace {

TEST(MenuPlacement, staysInsideItsWindowWhereItFitsAndAlwaysOnTheScreen) {
    const QRect popover(100, 30, 360, 500);
    const struct {
        const char* name;
        QRect wanted;
        QRect window;
        std::optional<QRect> anchor;
        QPoint at;
        QRect screen = QRect(0, 0, 1000, 700);
    } cases[] = {
        {"inside already", QRect(150, 100, 190, 120), popover, std::nullopt, QPoint(150, 100)},
        {"past the window's left edge", QRect(64, 100, 190, 120), popover, std::nullopt, QPoint(100, 100)},
        {"past the window's right edge", QRect(400, 100, 190, 120), popover, std::nullopt, QPoint(270, 100)},
        {"wider than the window: the screen bounds it", QRect(64, 100, 400, 120), popover, std::nullopt,
         QPoint(64, 100)},
        {"no window: the screen bounds it", QRect(900, 650, 190, 120), QRect(), std::nullopt, QPoint(810, 580)},
        {"past the window's bottom, turned above its button", QRect(120, 510, 190, 120), popover,
         QRect(110, 490, 40, 20), QPoint(120, 370)},
        {"past the window's top, turned below its button", QRect(120, -60, 190, 120), popover, QRect(110, 40, 40, 20),
         QPoint(120, 60)},
        {"no room on the button's other side: pushed in", QRect(120, 300, 190, 300), popover, QRect(110, 200, 40, 20),
         QPoint(120, 230)},
        {"a window partly off the screen counts only its visible part", QRect(-20, 100, 190, 120),
         QRect(-100, 30, 360, 500), std::nullopt, QPoint(0, 100)},
        {"no screen known: where it was asked for", QRect(-20, -20, 190, 120), popover, std::nullopt, QPoint(-20, -20),
         QRect()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuPlacement::origin(c.wanted, c.window, c.screen, c.anchor), c.at);
    }
}

struct CompositingPinned {
    explicit CompositingPinned(bool translucent) { WindowCompositing::setOverride(translucent); }
    ~CompositingPinned() { WindowCompositing::setOverride(std::nullopt); }
};

// A sort menu with a shortcut row, a checked and an unchecked choice and a disabled row.
struct SortMenu {
    explicit SortMenu(bool dark) {
        menu.setPalette(test::palette(dark));
        refresh = menu.addAction(QStringLiteral("Refresh all"));
        refresh->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
        menu.addSeparator();
        cost = menu.addAction(QStringLiteral("By cost"));
        cost->setCheckable(true);
        cost->setChecked(true);
        name = menu.addAction(QStringLiteral("By name"));
        name->setCheckable(true);
        off = menu.addAction(QStringLiteral("By tokens"));
        off->setCheckable(true);
        off->setEnabled(false);
    }

    // The pixels of `action`'s row.
    QImage row(const QImage& image, QAction* action) const { return image.copy(menu.actionGeometry(action)); }

    Menu menu;
    QAction* refresh = nullptr;
    QAction* cost = nullptr;
    QAction* name = nullptr;
    QAction* off = nullptr;
};

int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// How many pixels of `image` lie close to `colour`.
int near(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += distance(image.pixelColor(x, y), colour) < 60 ? 1 : 0;
        }
    }
    return count;
}

// The strongest contrast of any pixel of `image` with `ground`, in lightness.
int strongestInk(const QImage& image, const QColor& ground) {
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            strongest = std::max(strongest, std::abs(image.pixelColor(x, y).lightness() - ground.lightness()));
        }
    }
    return strongest;
}

TEST(Menu, drawsTheDesignRowsOnThePopoversGroundInBothAppearances) {
    const CompositingPinned pinned(false);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        SortMenu sort(dark);
        Menu& menu = sort.menu;
        menu.popup(QPoint(40, 40));
        menu.setActiveAction(sort.name);
        const QImage image = menu.grab().toImage();

        // Rows start 6 px in; each is a design row's height; a separator is a hairline and its space.
        const QRect first = menu.actionGeometry(sort.refresh);
        EXPECT_EQ(first.topLeft(), QPoint(6, 6));
        detail::MenuRowLook::Row plain;
        plain.title = QStringLiteral("By cost");
        EXPECT_EQ(first.height(), static_cast<int>(std::ceil(
                                      detail::MenuRowLook::size(plain, Tokens::Typography::body(), 0).height())));
        EXPECT_EQ(menu.actionGeometry(menu.actions().at(1)).height(),
                  static_cast<int>(detail::MenuRowLook::separatorHeight()));

        // The ground and outline are those of every floating surface.
        GlassSurface surface(VisualEffectMaterial::popover, 0, new QWidget);
        surface.setPalette(menu.palette());
        surface.setWindowEdge(true);
        surface.resize(menu.size());
        const QImage reference = surface.grab().toImage();
        const int y = image.height() / 2;
        for (const int x : {0, 3}) {
            EXPECT_EQ(image.pixelColor(x, y), reference.pixelColor(x, y)) << "at x " << x;
        }
        const QColor ground = reference.pixelColor(3, y);

        // The checkmark in the accent colour on the checked row only.
        const QColor accent = test::palette(dark).color(QPalette::Highlight);
        EXPECT_GT(near(sort.row(image, sort.cost), accent), 4);
        EXPECT_EQ(near(sort.row(image, sort.name), accent), 0);
        EXPECT_EQ(near(sort.row(image, sort.refresh), accent), 0);

        // A disabled row's title is fainter than an enabled one's.
        EXPECT_LT(strongestInk(sort.row(image, sort.off), ground) + 20,
                  strongestInk(sort.row(image, sort.cost), ground));

        // The keyboard's row has the highlight behind it; the others keep the ground.
        const QPoint inside(2, menu.actionGeometry(sort.name).height() / 2);
        EXPECT_NE(sort.row(image, sort.name).pixelColor(inside), ground);
        EXPECT_EQ(sort.row(image, sort.cost).pixelColor(inside), ground);
        menu.hide();
    }
}

TEST(Menu, movesThroughItsEnabledRowsFromTheKeyboard) {
    SortMenu sort(false);
    Menu& menu = sort.menu;
    menu.popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QSignalSpy chosen(&menu, &QMenu::triggered);
    QTest::keyClick(&menu, Qt::Key_Down);
    EXPECT_EQ(menu.activeAction(), sort.refresh);
    QTest::keyClick(&menu, Qt::Key_Down);
    EXPECT_EQ(menu.activeAction(), sort.cost) << "the separator is passed over";
    QTest::keyClick(&menu, Qt::Key_Down);
    QTest::keyClick(&menu, Qt::Key_Down);
    EXPECT_EQ(menu.activeAction(), sort.refresh) << "the disabled row is passed over";
    QTest::keyClick(&menu, Qt::Key_Up);
    EXPECT_EQ(menu.activeAction(), sort.name);
    QTest::keyClick(&menu, Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<QAction*>(), sort.name);
    EXPECT_FALSE(menu.isVisible());
}

TEST(Menu, opensInsideThePopoverItBelongsTo) {
    QWidget popover(nullptr, Qt::Window | Qt::FramelessWindowHint);
    popover.setGeometry(100, 60, 360, 480);
    auto* button = new QPushButton(QStringLiteral("Sort"), &popover);
    button->setGeometry(8, 440, 60, 24);
    // A button with a style sheet of its own (the plain glass button has one) keeps the menu's look.
    glassButton(*button, false);
    popover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popover));
    const QRect frame(popover.mapToGlobal(QPoint(0, 0)), popover.size());
    const QRect control(button->mapToGlobal(QPoint(0, 0)), button->size());

    Menu menu(button);
    for (const char* title : {"By cost", "By name", "By tokens", "By last use"}) {
        menu.addAction(QString::fromLatin1(title));
    }
    // Asked for left of the popover and below the button, which sits near the popover's foot.
    menu.popup(QPoint(control.left() - 40, control.bottom() + 1));
    ASSERT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.actionGeometry(menu.actions().front()).topLeft(), QPoint(6, 6));
    EXPECT_TRUE(frame.contains(menu.geometry()));
    EXPECT_EQ(menu.x(), frame.left());
    EXPECT_EQ(menu.geometry().bottom() + 1, control.top()) << "turned above the button";
    menu.hide();

    // A submenu is of the same family: the same margins, rows and font.
    Menu* months = menu.addSubmenu(QStringLiteral("Month"));
    QAction* september = months->addAction(QStringLiteral("September 2025"));
    EXPECT_EQ(months->actionGeometry(september).topLeft(), QPoint(6, 6));
    EXPECT_EQ(months->actionGeometry(september).height(), menu.actionGeometry(menu.actions().front()).height());
    EXPECT_EQ(months->font(), menu.font());
}

} // namespace
} // namespace tw
