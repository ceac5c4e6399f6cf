// The one application model: the published state every window draws from (configuration, account
// states, refresh and window-change flags, the last action's failure, self-metrics, an offered
// update, the tag filter, sample-data mode), the refresh loop that pauses across sleep, a
// notification per new alert, the widget snapshot, the update check, and every account, key,
// settings and export action.
//
// It lives on the GUI thread. Everything that blocks (the coordinator, the keychain, files, the bus)
// runs through `Dispatch` off that thread and comes back to it; an operation the design awaits takes
// a completion callback here instead, called on the GUI thread. Each published member has a getter
// and a `<member>Changed()` signal sent after an assignment that changed it, followed by `changed()`.
#pragma once

#include "Model/Scheduler.hpp"

#include <QObject>
#include <QPointer>

// The moc of this Qt release cannot parse the concepts the model headers use; it needs none of them.
#ifndef Q_MOC_RUN
#include "Concurrency/Generation.hpp"
#include "Config/AppConfig.hpp"
#include "Config/SpendWindow.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/Environment.hpp"
#include "Foundation/Error.hpp"
#include "Foundation/UUID.hpp"
#include "HostAPI/HTTPAPI.hpp"
#include "HostAPI/KeychainAPI.hpp"
#include "HostAPI/LoggerAPI.hpp"
#include "Model/Dispatch.hpp"
#include "ProcessMetrics.hpp"
#include "Providers/Magnific/MagnificGrant.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Support/Diagnostics/AvailableUpdate.hpp"
#include "Support/Engine/UsageCoordinator.hpp"
#include "Support/Model/AccountState.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#endif

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class NotificationPresenter;
class SleepWakeMonitor;
class UserDefaults;
class WidgetCenter;
class WidgetSnapshotStore;

namespace detail {

// The one sentence an action shows for a failure: the error's description, scrubbed of credentials.
std::string redactedText(const std::exception& error);

} // namespace detail

class AppModel : public QObject {
    Q_OBJECT

public:
    // The result of a connection test; equal when case and text are equal.
    struct ConnectionTest {
        enum class Kind { success, failure };
        Kind kind = Kind::failure;
        std::string text;

        static ConnectionTest success(std::string text) { return {Kind::success, std::move(text)}; }
        static ConnectionTest failure(std::string text) { return {Kind::failure, std::move(text)}; }
        bool operator==(const ConnectionTest&) const = default;
    };

    // The result of writing the support report.
    struct ExportOutcome {
        enum class Kind { written, failed };
        Kind kind = Kind::failed;
        std::filesystem::path url; // written
        std::string text;          // failed: the error's description

        static ExportOutcome written(std::filesystem::path url) { return {Kind::written, std::move(url), {}}; }
        static ExportOutcome failed(std::string text) { return {Kind::failed, {}, std::move(text)}; }
        bool operator==(const ExportOutcome&) const = default;
    };

    // Everything the model works with. `defaultServices()` builds the application's own; tests hand
    // in stores in a temporary folder, a scripted network, an in-memory keychain and a private bus.
    // A null presenter, widget centre or sleep monitor means that service is not there.
    struct Services {
        std::shared_ptr<UsageCoordinator> coordinator;
        std::shared_ptr<const KeychainAPI> keychain;
        std::shared_ptr<const HTTPAPI> http;
        std::shared_ptr<const LoggerAPI> logger;
        // The logger's recent lines, for the support report.
        std::function<std::string()> debugLog;
        std::shared_ptr<NotificationPresenter> notifier;
        std::shared_ptr<WidgetSnapshotStore> widgetStore;
        std::shared_ptr<WidgetCenter> widgetCenter;
        std::shared_ptr<SleepWakeMonitor> sleepWake;
        std::shared_ptr<UserDefaults> defaults;
        // The browser sign-in of a Magnific account.
        std::function<MagnificGrant(const HTTPAPI&, const LoggerAPI&)> signIn;
        std::function<std::optional<ProcessMetrics>(Date)> sampleMetrics;
        std::shared_ptr<Dispatch> dispatch;
        // The maker's update site, an https origin.
        std::string updateSite;
        // Where the program runs from, for the support report.
        std::string bundlePath;
        // Decides the support report's folder and the crash-report folder.
        Environment environment;
        // Where crash reports are looked for; absent: the application's crash-report folder.
        std::optional<std::filesystem::path> crashReportFolder;
    };

    // The refusal of every account-changing action while sample data is shown.
    static constexpr std::string_view sampleDataRefusal =
        "Turn off sample data in Settings, Advanced to change accounts.";
    static constexpr std::string_view showsSampleDataKey = "com.orvane.tallywick.showsSampleData";

    static constexpr double shortestLoopSleep = 30;
    static constexpr double updateCheckSpacing = 21600;
    static constexpr double wakeDelay = 8;
    static constexpr double timelineReloadSpacing = 60;
    static constexpr double metricsPeriod = 2;

    // The application's services in their order of construction; loads, fetches and asks nothing.
    static Services defaultServices();

    explicit AppModel(QObject* parent = nullptr);
    // For tests: the services, the source of "now" and the scheduler of deferred work.
    AppModel(Services services, std::function<Date()> clock, std::shared_ptr<Scheduler> scheduler,
             QObject* parent = nullptr);
    ~AppModel() override;
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // --- Published state ---
    const std::vector<AccountState>& states() const noexcept { return states_; }
    const AppConfig& config() const noexcept { return config_; }
    bool isRefreshing() const noexcept { return isRefreshing_; }
    bool isChangingWindow() const noexcept { return isChangingWindow_; }
    const std::optional<Date>& lastRefreshAt() const noexcept { return lastRefreshAt_; }
    // Whether every fetch of the last pass that fetched anything failed; a pass that fetched
    // nothing leaves it as it was.
    bool lastPassFailed() const noexcept { return lastPassFailed_; }
    const std::optional<std::string>& actionError() const noexcept { return actionError_; }
    const std::optional<ProcessMetrics>& selfMetrics() const noexcept { return selfMetrics_; }
    const std::optional<AvailableUpdate>& availableUpdate() const noexcept { return availableUpdate_; }
    const std::optional<std::string>& activeTag() const noexcept { return activeTag_; }
    bool showsSampleData() const noexcept { return showsSampleData_; }
    // Whether this desktop shows our tray items, as the tray controller found when it was made.
    // Every text that sends the user to the tray asks this one answer; without a tray the same
    // text names Tallywick's window, where the popover's content then lives.
    bool hasTray() const noexcept { return hasTray_; }
    void setHasTray(bool present) noexcept { hasTray_ = present; }

    // Views of the account sheets and settings report their own failures here too.
    void setActionError(std::optional<std::string> text);
    void setActiveTag(std::optional<std::string> tag);

    // --- Services that windows use directly ---
    UsageCoordinator& coordinator() const { return *services_.coordinator; }
    const KeychainAPI& keychain() const { return *services_.keychain; }
    const LoggerAPI& logger() const { return *services_.logger; }
    // The interface choices store; null for a model without one (previews).
    UserDefaults* defaults() const { return services_.defaults.get(); }
    // Set by the application delegate; the settings' advanced pane calls them.
    std::function<void()> onShowOnboarding = [] {};
    std::function<void()> onReset = [] {};

    // --- Derived views (computed afresh at each call) ---
    std::vector<AccountState> menuBarStates() const;
    std::vector<AccountState> filtered(const std::vector<AccountState>& states) const;
    bool isStale(const AccountState& state) const;
    std::optional<AccountState> mostUrgentState() const;
    DateInterval spendWindowInterval() const;
    std::string spendWindowTitle() const;
    int64_t spendWindowDays() const;

    // The loop's sleep for the coordinator's answer: never below 30 s.
    static double loopSleep(double coordinatorDelay);

    // Fixture values for the design gallery and view tests: published as a reload would publish
    // them, with the flags a view reacts to. Reads and writes no store.
    struct Preview {
        AppConfig config;
        std::vector<AccountState> states;
        bool isRefreshing = false;
        bool isChangingWindow = false;
        std::optional<Date> lastRefreshAt;
        bool lastPassFailed = false;
        std::optional<AvailableUpdate> availableUpdate;
        std::optional<std::string> actionError;
        std::optional<std::string> activeTag;
    };
    void showPreview(Preview preview);

    // --- Sample data ---
    void setShowsSampleData(bool on, std::function<void()> done = {});
    // `loaded` runs once the sample set is published.
    void showSampleDataForSnapshot(std::function<void()> loaded = {});

    // --- Loop, reload, update check, self-metrics ---
    // `loaded` runs once the first reload has published the stored configuration and states (or
    // failed to), before the first refresh: what is shown from then on starts from real values.
    void start(std::function<void()> loaded = {});
    void stop();
    void reload(std::function<void()> done = {});
    void refresh(bool userInitiated);
    void checkForUpdate(std::function<void(const std::optional<AvailableUpdate>&)> done = {});
    void startSamplingMetrics();
    // The advanced pane stops the sampler when it closes.
    void stopSamplingMetrics();
    // The machine's sleep and wake, as the sleep monitor reports them.
    void machineWillSleep();
    void machineDidWake();

    // --- Actions ---
    void refreshAccount(const UUID& accountID);
    void grantKeychainAccess(const UUID& accountID);
    void connectMagnific(const UUID& accountID, std::function<void(bool)> done = {});
    void updateSecret(const UUID& accountID, std::string secret, bool secondary, std::function<void()> done = {});
    void removeAccount(const UUID& accountID, std::function<void()> done = {});
    void updateAccount(const UUID& accountID, std::function<void(AccountConfig&)> change,
                       std::function<void()> done = {});
    void updateConfig(std::function<void(AppConfig&)> change, std::function<void()> done = {});
    void setSpendWindow(const SpendWindow& window, std::function<void()> done = {});
    // Moves the accounts `accountIDs` just before or after the account `anchor`.
    void moveAccounts(std::vector<UUID> accountIDs, UUID anchor, UsageCoordinator::Placement placement,
                      std::function<void()> done = {});
    void testConnection(ProviderID providerID, std::string secret, std::string secondarySecret,
                        std::function<void(const ConnectionTest&)> done);
    // The same with the account's settings as typed, applied as the account's overrides would be.
    void testConnection(ProviderID providerID, std::string secret, std::string secondarySecret,
                        std::map<std::string, std::string> settings, std::function<void(const ConnectionTest&)> done);
    // Reads the stored key off the GUI thread, never prompting; absent when unknown, missing or unreadable.
    void storedValue(const UUID& accountID, bool secondary,
                     std::function<void(const std::optional<std::string>&)> done);
    static std::string describeSnapshot(const UsageSnapshot& snapshot, const ProviderDescriptor* descriptor);
    // For coordinator calls the model has no action of its own for (a sheet's connection test, key
    // hints, adding an account): runs `work` with the coordinator and the keychain off the GUI thread
    // like the model's own actions, then `then` on the GUI thread unless the model is gone. `work`
    // must not throw. A preview model has no services, so nothing runs and `then` is never called.
    void runInBackground(std::function<void(UsageCoordinator&, const KeychainAPI&)> work, std::function<void()> then);
    void exportBackup(std::string passphrase, std::filesystem::path to, std::function<void(const std::string&)> done);
    void exportDiagnosticReport(std::function<void(const ExportOutcome&)> done);

    // The sentence when a move found the list changed under it.
    static constexpr std::string_view staleMoveText = "The account list changed meanwhile, so nothing was moved.";
    // The sentence when the account went away while its sign-in ran.
    static constexpr std::string_view removedDuringSignInText =
        "That account was removed while signing in, so the sign-in was not kept.";

Q_SIGNALS:
    void changed();
    void statesChanged();
    void configChanged();
    void isRefreshingChanged();
    void isChangingWindowChanged();
    void lastRefreshAtChanged();
    void actionErrorChanged();
    void selfMetricsChanged();
    void availableUpdateChanged();
    void activeTagChanged();
    void showsSampleDataChanged();

private:
    // The outcome of work done off the GUI thread: its value, or the redacted text of what it threw.
    template <class R> struct Attempt {
        std::optional<R> value;
        std::optional<std::string> error;
    };
    // Runs `work` through the dispatch and hands its outcome to `then` on the GUI thread, unless
    // the model is gone by then.
    template <class R>
    void inBackground(std::function<R()> work, std::function<void(Attempt<R>)> then, bool serial = false);

    // A cancellable chain of steps (the loop, the wake wait, a refresh): each step checks the flag.
    struct Ticket {
        bool cancelled = false;
        Scheduler::Token timer = 0;
        std::stop_source stop;
    };

    template <class T> void assign(T& member, T value, void (AppModel::*signal)());
    Date now() const { return clock_(); }

    void publish(AppConfig config, std::vector<AccountState> states);
    void publishWidgetSnapshot();
    void postAlerts(std::vector<PendingAlert> alerts, std::function<void()> then);
    void startTicking();
    void tick(const std::shared_ptr<Ticket>& ticket);
    void afterLoopSleep(const std::shared_ptr<Ticket>& ticket);
    void cancelTick();
    void observeSleepAndWake();
    void sampleMetricsNow();
    void refreshOneAccount(const UUID& accountID, bool allowsInteraction);
    void afterAccountWrite(const UUID& accountID, const std::optional<std::string>& error,
                           std::function<void(bool)> then);
    bool refuseInSampleMode();
    void afterWindowChange(std::function<void()> done);

    Services services_;
    std::function<Date()> clock_;
    std::shared_ptr<Scheduler> scheduler_;

    // Published.
    std::vector<AccountState> states_;
    AppConfig config_;
    bool isRefreshing_ = false;
    bool isChangingWindow_ = false;
    std::optional<Date> lastRefreshAt_;
    bool lastPassFailed_ = false;
    std::optional<std::string> actionError_;
    std::optional<ProcessMetrics> selfMetrics_;
    std::optional<AvailableUpdate> availableUpdate_;
    std::optional<std::string> activeTag_;
    bool showsSampleData_ = false;
    bool hasTray_ = true;

    // Stored.
    std::shared_ptr<Ticket> refreshTask_;
    bool pendingUserRefresh_ = false;
    std::shared_ptr<Ticket> tickTask_;
    Scheduler::Token metricsTimer_ = 0;
    std::optional<Date> lastWidgetReload_;
    Scheduler::Token pendingWidgetReload_ = 0;
    std::optional<DisplaySettings> sampleDisplayOverride_;
    Date updateCheckedAt_ = Date::distantPast();
    bool observingSleep_ = false;
    bool stopped_ = false;

    // Later results win: only the newest reload publishes, and only the newest window pick is saved.
    Generation reloads_;
    std::shared_ptr<Generation> windowPicks_ = std::make_shared<Generation>();
    int64_t windowChangesInFlight_ = 0;
    std::optional<SpendWindow> latestWindowPick_;
};

#ifndef Q_MOC_RUN

template <class T> void AppModel::assign(T& member, T value, void (AppModel::*signal)()) {
    if (member == value) {
        return;
    }
    member = std::move(value);
    Q_EMIT(this->*signal)();
    Q_EMIT changed();
}

template <class R>
void AppModel::inBackground(std::function<R()> work, std::function<void(Attempt<R>)> then, bool serial) {
    // The guard is made and read on the GUI thread only; the worker merely carries it along.
    auto finish = std::make_shared<std::function<void(Attempt<R>)>>(
        [self = QPointer<AppModel>(this), then = std::move(then)](Attempt<R> attempt) {
            if (self && then) {
                then(std::move(attempt));
            }
        });
    std::shared_ptr<Dispatch> dispatch = services_.dispatch;
    dispatch->run(
        [dispatch, work = std::move(work), finish]() mutable {
            auto attempt = std::make_shared<Attempt<R>>();
            try {
                attempt->value = work();
            } catch (const std::exception& error) {
                attempt->error = detail::redactedText(error);
            } catch (...) {
                attempt->error = detail::redactedText(UnknownError("Unknown error."));
            }
            dispatch->deliver([finish, attempt] { (*finish)(std::move(*attempt)); });
        },
        serial);
}

#endif

} // namespace tw
