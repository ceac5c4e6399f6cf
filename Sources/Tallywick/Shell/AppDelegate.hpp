// The program's outer layer: the launch sequence, the three windows it opens (settings, recap and
// first-run walkthrough), its own links, a reopen request and the end of the program, the ending of
// a stale widget process, the key-ownership pass an environment flag asks for, and the screenshot
// automation. It holds the tray controller; the model is handed in and outlives it.
#pragma once

#include "Model/Scheduler.hpp"
#include "Shell/StatusItemController.hpp"

#include <QObject>
#include <QPointer>
#include <QString>

#ifndef Q_MOC_RUN
#include "Foundation/Environment.hpp"
#include "Support/Popover/SnapshotPlan.hpp"
#endif

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

namespace tw {

class AppModel;
class UserDefaults;

class AppDelegate : public QObject {
    Q_OBJECT

public:
    static constexpr const char* didOnboardKey = "com.orvane.tallywick.didOnboard";
    static constexpr const char* widgetBinaryDateKey = "com.orvane.tallywick.widgetBinaryDate";

    struct Services {
        std::shared_ptr<UserDefaults> defaults;
        // Deadlines of the screenshot automation and the deferred popover openings.
        std::shared_ptr<Scheduler> scheduler;
        Environment environment;
        // The widget's installed executable.
        std::filesystem::path widgetExecutable;
        // Ends processes running that executable and starts it again.
        std::function<void(const std::filesystem::path&)> restartWidget;
        // Asks the program to end.
        std::function<void()> terminate;
        StatusItemController::Services statusItems;
    };

    // The running program's services.
    static Services defaultServices(std::shared_ptr<Scheduler> scheduler);

    AppDelegate(AppModel& model, Services services, QObject* parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    void showSettings();
    void showWrapped();
    void showOnboarding();
    void restartStaleWidgetExtension();
    // A link handed to the program; only our own scheme does anything.
    void open(const QString& url);
    // The program was started again without a link.
    bool applicationShouldHandleReopen();
    void applicationWillTerminate();
    // Photographs `window` into `path` at the environment's scale.
    void writeSnapshot(QWidget* window, const std::string& path, bool includeFrame);

    StatusItemController& statusItems();
    QWidget* settingsWindow() const { return settingsWindow_; }
    QWidget* wrappedWindow() const { return wrappedWindow_; }
    QWidget* onboardingWindow() const { return onboardingWindow_; }
    // Whether the program now counts as a regular one (a window of its own is open); trays have
    // no dock, so this is kept as state only.
    bool isRegular() const noexcept { return isRegular_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildWindow(QPointer<QWidget>& slot, const QString& title, QSize size, QWidget* root);
    bool bringForward(QWidget* window);
    void windowWillClose(QWidget* window);
    void updateDockPresence();
    void finishOnboarding();
    void takeOwnershipOfKeys();
    void startSnapshot(const SnapshotPlan& plan);
    void snapshotPopoverStep(const SnapshotPlan& plan);
    void snapshotVideoStep(const SnapshotPlan& plan);
    void captureAndQuit(QWidget* window, const SnapshotPlan& plan);

    AppModel& model_;
    Services services_;
    std::unique_ptr<StatusItemController> statusItems_;
    QPointer<QWidget> settingsWindow_;
    QPointer<QWidget> onboardingWindow_;
    QPointer<QWidget> wrappedWindow_;
    bool isRegular_ = false;
    bool captured_ = false;
};

} // namespace tw
