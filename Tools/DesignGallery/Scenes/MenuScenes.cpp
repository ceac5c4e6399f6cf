// Scenes of the one floating menu: the tray's commands with their shortcuts and the keyboard's row,
// a sort menu with its checked choice and a disabled one, and a menu that opens a submenu, each on
// a desktop-like ground as the menu floats over it.
#include "Scenes/Scenes.hpp"

#include "DesignSystem/Menu/Menu.hpp"

#include <QAction>
#include <QImage>
#include <QPainter>

#include <memory>

namespace tw::gallery {
namespace {

// A menu drawn in place: the menu is a window of its own, so the stage paints it rather than holds it.
class MenuStill final : public QWidget {
public:
    explicit MenuStill(std::unique_ptr<Menu> menu, QAction* active)
        : menu_(std::move(menu)) {
        menu_->setPalette(palette());
        menu_->ensurePolished();
        menu_->resize(menu_->sizeHint());
        if (active != nullptr) {
            menu_->setActiveAction(active);
        }
        setFixedSize(menu_->size());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The stage is drawn at twice the size; so is the menu.
        constexpr double scale = 2.0;
        QImage image(menu_->size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        menu_->render(&image);
        QPainter painter(this);
        painter.drawImage(rect(), image);
    }

private:
    std::unique_ptr<Menu> menu_;
};

QAction* add(Menu& menu, const char* title, const char* shortcut = nullptr) {
    QAction* action = menu.addAction(QString::fromUtf8(title));
    if (shortcut != nullptr) {
        action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    }
    return action;
}

QAction* choice(Menu& menu, const char* title, bool on, bool enabled = true) {
    QAction* action = add(menu, title);
    action->setCheckable(true);
    action->setChecked(on);
    action->setEnabled(enabled);
    return action;
}

} // namespace

void addMenuScenes(SceneList& list) {
    list.add(
        "Menu", "tray",
        [] {
            auto menu = std::make_unique<Menu>();
            add(*menu, "Refresh all", "Ctrl+R");
            menu->addSeparator();
            add(*menu, "Your Wrapped\u2026");
            QAction* settings = add(*menu, "Settings\u2026", "Ctrl+,");
            add(*menu, "Check for Updates\u2026");
            menu->addSeparator();
            add(*menu, "Quit Tallywick", "Ctrl+Q");
            return leading(new MenuStill(std::move(menu), settings));
        },
        260, true);
    list.add(
        "Menu", "sort",
        [] {
            auto menu = std::make_unique<Menu>();
            choice(*menu, "By cost", true);
            QAction* name = choice(*menu, "By name", false);
            choice(*menu, "By tokens", false, false);
            choice(*menu, "By last use", false);
            return leading(new MenuStill(std::move(menu), name));
        },
        260, true);
    list.add(
        "Menu", "submenu",
        [] {
            auto menu = std::make_unique<Menu>();
            add(*menu, "Today");
            add(*menu, "This month");
            add(*menu, "This year");
            menu->addSeparator();
            Menu* months = menu->addSubmenu(QStringLiteral("Month"));
            add(*months, "September 2025");
            QAction* open = months->menuAction();
            add(*menu, "Show in Folder")->setEnabled(false);
            return leading(new MenuStill(std::move(menu), open));
        },
        260, true);
}

} // namespace tw::gallery
