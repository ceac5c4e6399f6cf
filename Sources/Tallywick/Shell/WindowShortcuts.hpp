// The keyboard shortcuts of the program's windows (settings, recap, walkthrough). The windows carry
// no menu bar, as no dialog on this desktop does, so the shortcuts such a bar held live on the window
// itself: Ctrl+W closes it, Ctrl+Q quits, Ctrl+, opens the settings. Text fields keep their own
// editing keys (undo, cut, copy, paste, select all), which Qt gives them without a menu.
#pragma once

#include <QKeySequence>

#include <functional>

class QAction;
class QWidget;

namespace tw {

struct WindowShortcuts {
    static constexpr const char* close = "Ctrl+W";
    static constexpr const char* quit = "Ctrl+Q";
    static constexpr const char* settings = "Ctrl+,";

    // Adds the three shortcuts to `window`, active while it (or anything in it) has the focus.
    static void install(QWidget& window, std::function<void()> quit, std::function<void()> openSettings);
    // The window's action for `shortcut`, or null; for tests.
    static QAction* action(const QWidget& window, const QKeySequence& shortcut);
};

} // namespace tw
