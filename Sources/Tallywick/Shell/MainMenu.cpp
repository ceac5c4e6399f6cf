// Building the windows' menu bar.
#include "Shell/MainMenu.hpp"

#include "Support/Model/TallywickVersion.hpp"

#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QWidget>

namespace tw {

namespace {

// Text widgets of every kind have these slots; a widget without one ignores the command.
void sendToFocus(const char* slot) {
    // With no focused widget in this application the pointer is null and the command does nothing.
    if (QWidget* focus = QApplication::focusWidget()) {
        // The slot is found by its name at run time, so a misspelt name still compiles and the
        // menu entry then does nothing.
        QMetaObject::invokeMethod(focus, slot);
    }
}

} // namespace

// The window is both the parent of the bar and the receiver of the actions, so bar and connections
// end with it and the captured raw pointer is not used after that.
QMenuBar* MainMenu::install(QWidget& window, const QString& appName, std::function<void()> quit) {
    auto* bar = new QMenuBar(&window);
    QWidget* owner = &window;

    QMenu* app = bar->addMenu(appName);
    app->addAction(QStringLiteral("About ") + appName, owner, [owner, appName] {
        QMessageBox::about(owner, QStringLiteral("About ") + appName,
                           appName + QStringLiteral(" ") + QString::fromStdString(TallywickVersion::display()));
    });
    app->addSeparator();
    app->addAction(QStringLiteral("Quit ") + appName, QKeySequence(QStringLiteral("Ctrl+Q")), owner,
                   [quit = std::move(quit)] {
                       // Calling an empty std::function would throw, so a window installed without
                       // a quit handler gets an entry that does nothing.
                       if (quit) {
                           quit();
                       }
                   });

    QMenu* edit = bar->addMenu(QStringLiteral("Edit"));
    // The action keeps the bare slot pointer long after this function returns, so pass a string
    // literal, not a temporary buffer.
    const auto command = [edit, owner](const QString& title, const QKeySequence& key, const char* slot) {
        edit->addAction(title, key, owner, [slot] { sendToFocus(slot); });
    };
    command(QStringLiteral("Undo"), QKeySequence(QStringLiteral("Ctrl+Z")), "undo");
    command(QStringLiteral("Redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z")), "redo");
    edit->addSeparator();
    command(QStringLiteral("Cut"), QKeySequence(QStringLiteral("Ctrl+X")), "cut");
    command(QStringLiteral("Copy"), QKeySequence(QStringLiteral("Ctrl+C")), "copy");
    command(QStringLiteral("Paste"), QKeySequence(QStringLiteral("Ctrl+V")), "paste");
    command(QStringLiteral("Select All"), QKeySequence(QStringLiteral("Ctrl+A")), "selectAll");

    QMenu* windowMenu = bar->addMenu(QStringLiteral("Window"));
    windowMenu->addAction(QStringLiteral("Close"), QKeySequence(QStringLiteral("Ctrl+W")), owner,
                          [owner] { owner->close(); });

    // Without a layout the bar is still returned as a child of the window, but no space is
    // reserved for it.
    if (window.layout()) {
        window.layout()->setMenuBar(bar);
    }
    return bar;
}

} // namespace tw
