// The launch sequence, the windows, links, reopening and the end of the program.
#include "Shell/AppDelegate.hpp"

#include "Features/Onboarding/OnboardingView.hpp"
#include "Features/Settings/SettingsView.hpp"
#include "Features/Wrapped/WrappedView.hpp"
#include "Model/AppModel.hpp"
#include "Shell/StaleWidget.hpp"
#include "Shell/WindowShortcuts.hpp"
#include "Shell/WindowSnapshot.hpp"
#include "Support/Popover/DeepLink.hpp"
#include "UserDefaults/UserDefaults.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QProcess>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <thread>

namespace tw {

namespace {

// Runs the program around the model: launch wires callbacks, then starts the model, whose
// completion starts the tray. The three windows share one pattern: a show method raises the window
// held in its slot or has buildWindow make one, and the close event, caught by eventFilter,
// empties the slot again. Callbacks hold a guarded pointer to the delegate and do nothing once it
// is gone.
std::string whole(double value) {
    return std::to_string(static_cast<long long>(std::trunc(value)));
}

} // namespace

AppDelegate::Services AppDelegate::defaultServices(std::shared_ptr<Scheduler> scheduler) {
    Services services;
    services.defaults = std::make_shared<UserDefaults>();
    // Copied here because the same scheduler is moved into the tray's services below; both then
    // share one instance.
    services.scheduler = scheduler;
    services.environment = processEnvironment();
    services.widgetExecutable =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "TallywickWidget";
    services.restartWidget = [](const std::filesystem::path& executable) {
        // The widget is started only if a process was ended, so a user who was not running it does
        // not suddenly get one.
        if (StaleWidget::end(executable) > 0) {
            QProcess::startDetached(QString::fromStdString(executable.string()), {});
        }
    };
    services.terminate = [] { QCoreApplication::quit(); };
    services.statusItems = StatusItemController::defaultServices(std::move(scheduler));
    return services;
}

AppDelegate::AppDelegate(AppModel& model, Services services, QObject* parent)
    : QObject(parent)
    , model_(model)
    , services_(std::move(services)) {}

AppDelegate::~AppDelegate() {
    // The windows have no parent to delete them. A slot whose window is already gone holds null,
    // and deleting null does nothing.
    for (QWidget* window : {settingsWindow_.data(), onboardingWindow_.data(), wrappedWindow_.data()}) {
        delete window;
    }
}

// The controller is created on first use, so callers need not care about order. Launch uses this
// to set the callbacks before start is called.
StatusItemController& AppDelegate::statusItems() {
    if (!statusItems_) {
        statusItems_ = std::make_unique<StatusItemController>(model_, services_.statusItems);
    }
    return *statusItems_;
}

void AppDelegate::applicationDidFinishLaunching() {
    QPointer<AppDelegate> self(this);
    statusItems().onOpenSettings = [self] {
        if (self) {
            self->showSettings();
        }
    };
    statusItems().onOpenWrapped = [self] {
        if (self) {
            self->showWrapped();
        }
    };
    model_.onShowOnboarding = [self] {
        if (self) {
            self->showOnboarding();
        }
    };
    model_.onReset = [self] {
        if (!self) {
            return;
        }
        // Forgetting the flag makes the next launch show the walkthrough again if this one is
        // never finished or closed.
        self->services_.defaults->remove(didOnboardKey);
        if (self->settingsWindow_) {
            self->settingsWindow_->close();
        }
        self->showOnboarding();
    };
    statusItems().onQuit = [self] {
        if (self) {
            self->services_.terminate();
        }
    };

    restartStaleWidgetExtension();

    // The tray gets its items once the model holds the stored configuration: the first layout is
    // the one that stays, rather than a placeholder item that a host would see withdrawn at once.
    const auto startStatusItems = [self] {
        if (self) {
            self->statusItems().start();
        }
    };
    const Environment& env = services_.environment;
    if (SnapshotPlan::isDemo(env)) {
        model_.showSampleDataForSnapshot(startStatusItems);
    } else {
        model_.start(startStatusItems);
    }
    // This check and those below do not wait for the callback passed above. On a first run with
    // the settings flag set, both windows open.
    if (!services_.defaults->boolValue(didOnboardKey)) {
        showOnboarding();
    }
    if (flag(env, "TALLYWICK_OPEN_SETTINGS")) {
        showSettings();
    }
    if (const std::optional<SnapshotPlan> plan = SnapshotPlan::read(env)) {
        startSnapshot(*plan);
    }
    if (flag(env, "TALLYWICK_TAKE_OWNERSHIP")) {
        takeOwnershipOfKeys();
    }
}

void AppDelegate::takeOwnershipOfKeys() {
    QPointer<AppDelegate> self(this);
    // Both addresses are taken on the GUI thread, so the worker never goes through the delegate.
    // It only carries the guarded pointer along, which is tested back on the GUI thread.
    UsageCoordinator* coordinator = &model_.coordinator();
    const KeychainAPI* keychain = &model_.keychain();
    // The keychain may block on the user; the pass runs beside the GUI thread and reports back to it.
    std::thread([self, coordinator, keychain] {
        const std::string summary = coordinator->takeOwnershipOfStoredKeys(*keychain).summary();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, summary] {
                if (!self) {
                    return;
                }
                self->model_.reload([self, summary] {
                    // Tested again because the delegate may have gone between the reload call and
                    // its completion.
                    if (!self) {
                        return;
                    }
                    self->model_.refresh(true);
                    self->model_.logger().info("keychain", "take ownership on launch: " + summary);
                });
            },
            Qt::QueuedConnection);
    }).detach();
}

void AppDelegate::restartStaleWidgetExtension() {
    const std::optional<double> modified = StaleWidget::modificationTime(services_.widgetExecutable);
    if (!modified) {
        return;
    }
    // With nothing stored the value is 0, so the first launch that finds a widget file records its
    // time and asks for a restart. Any difference counts, including an older file put back in
    // place.
    const double stored = services_.defaults->doubleValue(widgetBinaryDateKey).value_or(0);
    if (*modified == stored) {
        return;
    }
    // Stored first: a failed restart is not tried again at every launch.
    services_.defaults->set(widgetBinaryDateKey, *modified);
    if (services_.restartWidget) {
        services_.restartWidget(services_.widgetExecutable);
    }
}

// False means that the slot is empty and the caller has to build the window; the show methods and
// the reopen request rely on this.
bool AppDelegate::bringForward(QWidget* window) {
    if (!window) {
        return false;
    }
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

// Wraps root in a new top-level window, which becomes its parent and deletes it along with itself.
// The slot is filled before updateDockPresence, which reads the slots.
QWidget* AppDelegate::buildWindow(QPointer<QWidget>& slot, const QString& title, QSize size, QWidget* root) {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    root->setParent(window);
    layout->addWidget(root);
    QPointer<AppDelegate> self(this);
    WindowShortcuts::install(
        *window,
        [self] {
            if (self) {
                self->services_.terminate();
            }
        },
        [self] {
            if (self) {
                self->showSettings();
            }
        });
    window->resize(size);
    // Centred on the screen the window opens on (the window manager may still place it itself).
    if (QScreen* screen = window->screen()) {
        QRect frame(QPoint(), size);
        // For a 780x540 window on a 1920x1080 area starting at 0,0 the centre is 959,539 and the
        // top left corner lands at 570,270.
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    // Without this filter a close would go unnoticed: the slot would keep the hidden window and
    // the walkthrough would not be marked as done.
    window->installEventFilter(this);
    slot = window;
    updateDockPresence();
    bringForward(window);
    return window;
}

void AppDelegate::showSettings() {
    if (bringForward(settingsWindow_)) {
        return;
    }
    QWidget* window =
        buildWindow(settingsWindow_, QStringLiteral("Tallywick Settings"), QSize(780, 540), new SettingsView(model_));
    // The height the window manager's frame adds: a 570 high frame around 540 of content gives 30.
    // It may still be 0 if the frame is not known yet.
    const double inset = window->frameGeometry().height() - window->geometry().height();
    model_.logger().debug("settings", "window " + whole(window->frameGeometry().width()) + "x" +
                                          whole(window->frameGeometry().height()) + ", content inset " + whole(inset) +
                                          "pt, fullSizeContent false");
}

void AppDelegate::showWrapped() {
    if (bringForward(wrappedWindow_)) {
        return;
    }
    buildWindow(wrappedWindow_, QStringLiteral("Wrapped"), QSize(680, 690), new WrappedView(model_));
}

void AppDelegate::showOnboarding() {
    if (bringForward(onboardingWindow_)) {
        return;
    }
    QPointer<AppDelegate> self(this);
    buildWindow(onboardingWindow_, QStringLiteral("Welcome to Tallywick"), QSize(520, 460),
                new OnboardingView(model_, [self] {
                    if (self) {
                        self->finishOnboarding();
                    }
                }));
}

void AppDelegate::finishOnboarding() {
    services_.defaults->set(didOnboardKey, true);
    if (QWidget* window = onboardingWindow_) {
        // Emptied before close, so that windowWillClose no longer recognises the window and leaves
        // its deletion to the lines here.
        onboardingWindow_ = nullptr;
        window->close();
        window->deleteLater();
    }
    updateDockPresence();
    statusItems().openPopover(std::nullopt);
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        windowWillClose(qobject_cast<QWidget*>(watched));
    }
    // The event is only observed; passing it on lets the close go ahead.
    return QObject::eventFilter(watched, event);
}

// Handles a close by the user or by onReset. The slot is cleared at once, so the next show call
// builds a fresh window instead of raising one about to be deleted.
void AppDelegate::windowWillClose(QWidget* window) {
    if (!window) {
        return;
    }
    bool ours = false;
    if (window == settingsWindow_) {
        settingsWindow_ = nullptr;
        ours = true;
    }
    if (window == wrappedWindow_) {
        wrappedWindow_ = nullptr;
        ours = true;
    }
    if (window == onboardingWindow_) {
        // Closing the walkthrough counts as finishing it.
        services_.defaults->set(didOnboardKey, true);
        onboardingWindow_ = nullptr;
        ours = true;
    }
    if (ours) {
        window->removeEventFilter(this);
        // Deferred because the window is still in the middle of handling its close event.
        window->deleteLater();
    }
    updateDockPresence();
}

void AppDelegate::updateDockPresence() {
    // Derived from the slots alone, so it has to be called after each change to them.
    isRegular_ = settingsWindow_ || onboardingWindow_ || wrappedWindow_;
}

void AppDelegate::open(const QString& url) {
    const std::optional<DeepLink> link = DeepLink::parse(url.toStdString());
    if (!link) {
        return;
    }
    QPointer<AppDelegate> self(this);
    // A delay of 0 opens the popover on a later turn of the event loop, not inside this call.
    services_.scheduler->schedule(0, [self, focus = link->focus] {
        if (self) {
            self->statusItems().openPopover(focus);
        }
    });
}

bool AppDelegate::applicationShouldHandleReopen() {
    // The walkthrough takes precedence over settings, and the second call runs only if the first
    // found no window. An open recap window is not considered, so settings opens beside it.
    if (!bringForward(onboardingWindow_) && !bringForward(settingsWindow_)) {
        showSettings();
    }
    return true;
}

void AppDelegate::applicationWillTerminate() {
    model_.stop();
}

} // namespace tw
