// The windows' shortcuts as actions of the window, each with its own callback.
#include "Shell/WindowShortcuts.hpp"

#include <QAction>
#include <QWidget>

#include <utility>

namespace tw {

namespace {

// The window is the action's parent and so deletes it with itself. Parenting alone doesn't arm the
// shortcut: `addAction` attaches it to the window, which also lets `action` find it.
void addShortcut(QWidget& window, const char* keys, const QString& name, std::function<void()> run) {
    auto* action = new QAction(name, &window);
    action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
    action->setShortcutContext(Qt::WindowShortcut);
    // An empty `run` leaves a shortcut that does nothing, since calling an empty `std::function`
    // would throw.
    QObject::connect(action, &QAction::triggered, &window, [run = std::move(run)] {
        if (run) {
            run();
        }
    });
    window.addAction(action);
}

} // namespace

void WindowShortcuts::install(QWidget& window, std::function<void()> quit, std::function<void()> openSettings) {
    QWidget* owner = &window;
    addShortcut(window, close, QStringLiteral("Close"), [owner] { owner->close(); });
    // Qualified because the parameter `quit` hides the key string of the same name.
    addShortcut(window, WindowShortcuts::quit, QStringLiteral("Quit Tallywick"), std::move(quit));
    addShortcut(window, settings, QStringLiteral("Settings…"), std::move(openSettings));
}

QAction* WindowShortcuts::action(const QWidget& window, const QKeySequence& shortcut) {
    // Whole sequences are compared, and the first match wins.
    for (QAction* action : window.actions()) {
        if (action->shortcut() == shortcut) {
            return action;
        }
    }
    return nullptr;
}

} // namespace tw
