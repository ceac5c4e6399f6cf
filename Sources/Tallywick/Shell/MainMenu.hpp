// The menu bar of the program's windows (settings, recap, walkthrough): the program's, Edit and
// Window menus with their usual shortcuts, Ctrl taking the place of Command. Edit commands go to
// the widget that has the focus.
#pragma once

#include <QString>

#include <functional>

class QMenuBar;
class QWidget;

namespace tw {

struct MainMenu {
    // Adds the menu bar to `window` (which must have a layout); "Quit" calls `quit`.
    static QMenuBar* install(QWidget& window, const QString& appName, std::function<void()> quit);
};

} // namespace tw
