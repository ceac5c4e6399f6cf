// The one floating menu of the application: the tray's menu, context menus, sort and share menus
// and the menus buttons open all take it, so every menu has the popover's ground with its 0.5 px
// outline, the design system's rows (checkmarks, shortcuts, disabled rows, separators, submenus) and
// the platform menu's keyboard handling: arrows move, Return and Space choose, Escape closes, a
// row's shortcut works while its window is active. It opens inside the window it belongs to when it
// fits there, and always inside the screen.
#pragma once

#include <QMenu>

namespace tw {

class Menu : public QMenu {
    Q_OBJECT

public:
    explicit Menu(QWidget* parent = nullptr);
    explicit Menu(const QString& title, QWidget* parent = nullptr);

    // A submenu of the same family, owned by this menu.
    Menu* addSubmenu(const QString& title);

    // The corner radius the menu is drawn with: rounded where the desktop composites windows.
    double cornerRadius() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void keepInside();
};

} // namespace tw
