// The windows' shortcuts as actions of the window, each with its own callback.
#include "Shell/WindowShortcuts.hpp"

#include <QAction>
#include <QChildEvent>
#include <QDialog>
#include <QEvent>
#include <QWidget>

#include <utility>

namespace tw {

namespace {

void addShortcut(QWidget& window, const char* keys, const QString& name, std::function<void()> run) {
    auto* action = new QAction(name, &window);
    action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, &window, [run = std::move(run)] {
        if (run) {
            run();
        }
    });
    window.addAction(action);
}

// A sheet opened over the window is a window of its own, which the window's shortcuts do not reach:
// each one gets Ctrl+W as it is first shown, closing the sheet alone (as Escape cancels it).
class SheetCloser final : public QObject {
public:
    explicit SheetCloser(QWidget& window)
        : QObject(&window) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Polished, the child is built through and through, so it can be told a dialog.
        if (event->type() == QEvent::ChildPolished) {
            auto* sheet = qobject_cast<QDialog*>(static_cast<QChildEvent*>(event)->child());
            if (sheet && !WindowShortcuts::action(*sheet, QKeySequence(QString::fromLatin1(WindowShortcuts::close)))) {
                addShortcut(*sheet, WindowShortcuts::close, QStringLiteral("Close"), [sheet] { sheet->close(); });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void WindowShortcuts::install(QWidget& window, std::function<void()> quit, std::function<void()> openSettings) {
    QWidget* owner = &window;
    addShortcut(window, close, QStringLiteral("Close"), [owner] { owner->close(); });
    addShortcut(window, WindowShortcuts::quit, QStringLiteral("Quit Tallywick"), std::move(quit));
    addShortcut(window, settings, QStringLiteral("Settings…"), std::move(openSettings));
    new SheetCloser(window);
}

QAction* WindowShortcuts::action(const QWidget& window, const QKeySequence& shortcut) {
    for (QAction* action : window.actions()) {
        if (action->shortcut() == shortcut) {
            return action;
        }
    }
    return nullptr;
}

} // namespace tw
