// The desktop widget program: shows the placed widgets from the application's snapshot file until the
// session ends, and ends at once when no widget is placed (the login start and the application's
// restart after an update). With --gallery it opens the gallery to place widgets, in the running
// program when there is one. With --render it draws one widget to a PNG file and ends.
#include "Foundation/FileManager.hpp"
#include "Placement.hpp"
#include "RenderCommand.hpp"
#include "WidgetHost.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QLockFile>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

// The session bus library keeps allocations for the life of the process on purpose; only those are
// not reported as leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
    bool render = false;
    for (int i = 1; i < argc; ++i) {
        render = render || std::strcmp(argv[i], "--render") == 0;
    }
    if (render && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // A render needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TallywickWidget"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments();
    if (render) {
        std::string error;
        const int status = tw::RenderCommand::run(arguments, error);
        if (status != 0) {
            std::fprintf(stderr, "TallywickWidget: %s\n", error.c_str());
        }
        return status;
    }

    const bool gallery = arguments.contains(QStringLiteral("--gallery"));
    tw::WidgetHost::Options options;
    options.snapshotFile = tw::SnapshotReader::fileURL();
    options.placementsFile = tw::Placement::defaultFile();
    options.bus = QDBusConnection::sessionBus();
    // One host per user: a second start leaves the desktop to the first.
    std::unique_ptr<QLockFile> lock;
    if (options.placementsFile) {
        try {
            tw::createPrivateDirectories(options.placementsFile->parent_path());
        } catch (const tw::FileError&) {
            // Without the folder the lock below fails and this start leaves the desktop alone.
        }
        lock = std::make_unique<QLockFile>(
            QString::fromStdString((options.placementsFile->parent_path() / "widget.lock").string()));
        if (!lock->tryLock(0)) {
            if (gallery) {
                tw::WidgetHost::askRunningHostForGallery(options.bus);
            }
            return 0;
        }
    }
    tw::WidgetHost host(options);
    host.start();
    if (gallery) {
        host.showGallery();
    }
    if (host.count() == 0) {
        return 0;
    }
    host.listen();
    return QApplication::exec();
}
