// The Tallywick program: one instance per session, in the tray, until the user quits it.
#include "CrashReporter.hpp"
#include "DiagnosticExport.hpp"
#include "Model/AppModel.hpp"
#include "Model/TimerScheduler.hpp"
#include "Shell/AppDelegate.hpp"
#include "Shell/SingleInstance.hpp"
#include "Support/Popover/SnapshotPlan.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QSystemTrayIcon>
#include <QTimer>

#include <csignal>

// The session bus library keeps allocations for the life of the process on purpose; only those are
// not reported as leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
    // A peer that hangs up must fail a write, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    if (const auto folder = tw::DiagnosticExport::crashReportDirectory()) {
        tw::CrashReporter::install(*folder, "Tallywick");
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallywick"));
    QApplication::setDesktopFileName(QStringLiteral("com.orvane.tallywick"));
    const QStringList arguments = QApplication::arguments();
    const QString link = arguments.size() > 1 ? arguments.at(1) : QString();

    // The screenshot automation runs its own process, whatever else is running.
    const bool snapshotting = tw::present(tw::processEnvironment(), "TALLYWICK_SNAPSHOT");
    tw::SingleInstance instance(QDBusConnection::sessionBus());
    if (!snapshotting && instance.claim(link) == tw::SingleInstance::Claim::forwarded) {
        return 0;
    }

    const auto scheduler = std::make_shared<tw::TimerScheduler>();
    tw::AppModel model;
    tw::AppDelegate delegate(model, tw::AppDelegate::defaultServices(scheduler));
    // Without a tray the popover's window is the program; closing it is quitting.
    QApplication::setQuitOnLastWindowClosed(!QSystemTrayIcon::isSystemTrayAvailable());
    instance.onOpen = [&delegate](const QString& url) {
        if (url.isEmpty()) {
            delegate.applicationShouldHandleReopen();
        } else {
            delegate.open(url);
        }
    };
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });
    QTimer::singleShot(0, &delegate, [&delegate, link] {
        delegate.applicationDidFinishLaunching();
        if (!link.isEmpty()) {
            delegate.open(link);
        }
    });
    return QApplication::exec();
}
