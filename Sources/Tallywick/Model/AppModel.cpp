// The application model's construction, published state, derived views and sample-data mode. The
// loop and publishing are in AppModelLoop.cpp, the actions in AppModelActions.cpp.
#include "Model/AppModel.hpp"

#include "Config/ConfigStore.hpp"
#include "DiagnosticExport.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "History/HistoryStore.hpp"
#include "HostAPI/Redaction.hpp"
#include "MacHTTPClient.hpp"
#include "MacKeychain.hpp"
#include "MacLogger.hpp"
#include "MagnificConnect.hpp"
#include "Model/AppModelViews.hpp"
#include "Model/NotificationPresenter.hpp"
#include "Model/SleepWakeMonitor.hpp"
#include "Model/TimerScheduler.hpp"
#include "Model/WidgetCenter.hpp"
#include "ProcessMetricsReader.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/Diagnostics/NetworkLog.hpp"
#include "Support/Diagnostics/UpdateCheck.hpp"
#include "UserDefaults/UserDefaults.hpp"
#include "WidgetSnapshotStore.hpp"

namespace tw {

namespace detail {

std::string redactedText(const std::exception& error) {
    // Used for errors caught in background work and for a failed connection test, so the raw
    // message never reaches `actionError` or a test result by those two routes.
    return Redaction::scrub(error.what());
}

} // namespace detail

// Construction order follows dependency: the logger comes before the keychain and the HTTP client
// that take it, and the fetcher, which needs both kinds, comes before the coordinator that takes
// it over.
AppModel::Services AppModel::defaultServices() {
    Services services;
    services.notifier = std::make_shared<NotificationPresenter>();
    services.widgetStore = std::make_shared<WidgetSnapshotStore>(WidgetSnapshotStore::defaultURL());
    services.widgetCenter = std::make_shared<WidgetCenter>();
    services.sleepWake = std::make_shared<SleepWakeMonitor>();
    services.defaults = std::make_shared<UserDefaults>();
    services.dispatch = std::make_shared<Dispatch>();

    MacLogger& shared = MacLogger::shared();
    shared.setMinimumLevel(LogLevel::debug);
    // The shared logger lives for the process; the pointer only borrows it.
    auto logger = std::shared_ptr<const LoggerAPI>(std::shared_ptr<void>(), &shared);
    services.logger = logger;
    // The capture refers to the process-wide logger, not to the local name, so it stays valid
    // after this function returns.
    services.debugLog = [&shared] { return shared.debugLog(); };
    services.keychain = std::make_shared<MacKeychain>(MacKeychain::service(), logger);
    auto http = std::make_shared<MacHTTPClient>(logger);
    services.http = http;

    const Environment& environment = processEnvironment();
    auto configStore = std::make_shared<ConfigStore>(std::nullopt, logger);
    auto historyStore = std::make_shared<HistoryStore>(std::nullopt, logger);
    auto networkLog = std::make_shared<NetworkLog>(NetworkLog::defaultURL());
    // The fetcher has its own keychain object, opened with the same service name as
    // `services.keychain`, but shares the one HTTP client.
    UsageFetcher fetcher(std::make_shared<MacKeychain>(MacKeychain::service(), logger), http, logger, environment,
                         networkLog);
    const std::filesystem::path ledger = ConfigStore::defaultDirectory(environment) / "alert-ledger.json";
    services.coordinator =
        std::make_shared<UsageCoordinator>(configStore, historyStore, std::move(fetcher), logger, ledger);

    // Only stored here. `connectMagnific` calls it off the GUI thread, because the sign-in can
    // take minutes.
    services.signIn = [](const HTTPAPI& client, const LoggerAPI& log) { return MagnificConnect::connect(client, log); };
    services.sampleMetrics = [](Date now) { return ProcessMetricsReader::shared().sample(now); };
    services.updateSite = std::string(UpdateCheck::defaultSite);
    services.bundlePath = DiagnosticExport::runningExecutablePath();
    services.environment = environment;
    return services;
}

// Delegates to the constructor below, so the application and the tests share the same setup.
AppModel::AppModel(QObject* parent)
    : AppModel(defaultServices(), &Clock::now, std::make_shared<TimerScheduler>(), parent) {}

AppModel::AppModel(Services services, std::function<Date()> clock, std::shared_ptr<Scheduler> scheduler,
                   QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , clock_(std::move(clock))
    , scheduler_(std::move(scheduler)) {
    // `inBackground` uses the dispatch without a null check, so a model built from empty services
    // still needs one.
    if (!services_.dispatch) {
        services_.dispatch = std::make_shared<Dispatch>();
    }
    // Set directly rather than through `assign`: nothing can be connected to the signals yet.
    // Without a defaults store the model starts with real data.
    showsSampleData_ = services_.defaults && services_.defaults->boolValue(showsSampleDataKey, false);
}

AppModel::~AppModel() {
    // Deferred steps hold a plain pointer to the model: none may run after it.
    cancelTick();
    // The flag stops later steps of the refresh chain, while the stop request tells whatever holds
    // the stop token. Results of `inBackground` need no handling here, since its guard drops them
    // once the model is gone.
    if (refreshTask_) {
        refreshTask_->cancelled = true;
        refreshTask_->stop.request_stop();
    }
    // Both tokens are 0 until a timer is set, so the scheduler is also asked to cancel 0.
    scheduler_->cancel(metricsTimer_);
    scheduler_->cancel(pendingWidgetReload_);
}

// --- Published state ---------------------------------------------------------------------------

void AppModel::setActionError(std::optional<std::string> text) {
    // Setting the sentence already shown sends no signal, because `assign` returns early on an
    // equal value.
    assign(actionError_, std::move(text), &AppModel::actionErrorChanged);
}

void AppModel::setActiveTag(std::optional<std::string> tag) {
    assign(activeTag_, std::move(tag), &AppModel::activeTagChanged);
}

// Each assignment signals at once, so a slot on `configChanged` still sees the previous states.
// Code that needs the whole preview must wait until this returns.
void AppModel::showPreview(Preview preview) {
    assign(config_, std::move(preview.config), &AppModel::configChanged);
    assign(states_, std::move(preview.states), &AppModel::statesChanged);
    assign(isRefreshing_, preview.isRefreshing, &AppModel::isRefreshingChanged);
    assign(isChangingWindow_, preview.isChangingWindow, &AppModel::isChangingWindowChanged);
    assign(lastRefreshAt_, std::move(preview.lastRefreshAt), &AppModel::lastRefreshAtChanged);
    // This flag has no signal of its own. If it and the refresh date both change,
    // `lastRefreshAtChanged` is sent twice.
    assign(lastPassFailed_, preview.lastPassFailed, &AppModel::lastRefreshAtChanged);
    assign(availableUpdate_, std::move(preview.availableUpdate), &AppModel::availableUpdateChanged);
    assign(actionError_, std::move(preview.actionError), &AppModel::actionErrorChanged);
    assign(activeTag_, std::move(preview.activeTag), &AppModel::activeTagChanged);
}

// --- Derived views -------------------------------------------------------------------------------

std::vector<AccountState> AppModel::menuBarStates() const {
    return AppModelViews::menuBar(states_);
}

std::vector<AccountState> AppModel::filtered(const std::vector<AccountState>& states) const {
    // Filters the list passed in, not `states_`, so the caller can narrow a list that is already
    // derived.
    return AppModelViews::filtered(states, activeTag_);
}

bool AppModel::isStale(const AccountState& state) const {
    return AppModelViews::isStale(state, now(), config_.display.staleAfter);
}

std::optional<AccountState> AppModel::mostUrgentState() const {
    // Chosen from the menu bar's accounts, so the active tag has no influence on the result.
    return AppModelViews::mostUrgent(menuBarStates());
}

DateInterval AppModel::spendWindowInterval() const {
    // The interval, title and day count each read the clock separately, so calls on either side of
    // midnight can describe different days.
    return config_.display.spendWindow.interval(now(), Calendar::tallywick());
}

std::string AppModel::spendWindowTitle() const {
    return config_.display.spendWindow.shortTitle(now(), Calendar::tallywick());
}

int64_t AppModel::spendWindowDays() const {
    return config_.display.spendWindow.days(now(), Calendar::tallywick());
}

// For example, 12 gives 30 and 300 stays 300. There is no upper limit, so a long delay passes
// through unchanged.
double AppModel::loopSleep(double coordinatorDelay) {
    // A delay that is not a number, or below the floor, gives the floor.
    return coordinatorDelay >= shortestLoopSleep ? coordinatorDelay : shortestLoopSleep;
}

// --- Sample data ---------------------------------------------------------------------------------

void AppModel::setShowsSampleData(bool on, std::function<void()> done) {
    // Saved first, so the choice survives a restart; without a store it lasts only as long as this
    // model.
    if (services_.defaults) {
        services_.defaults->set(showsSampleDataKey, on);
    }
    assign(showsSampleData_, on, &AppModel::showsSampleDataChanged);
    // A tag picked in one set of accounts may match nothing in the other, which would leave
    // filtered lists empty.
    setActiveTag(std::nullopt);
    reload([this, on, done = std::move(done)] {
        // Back on real accounts, a refresh not marked as the user's starts after the stored states
        // are reloaded. `done` does not wait for it to finish.
        if (!on) {
            refresh(false);
        }
        if (done) {
            done();
        }
    });
}

// Unlike `setShowsSampleData`, this writes nothing to the defaults store, so the user's saved
// choice is untouched.
void AppModel::showSampleDataForSnapshot(std::function<void()> loaded) {
    assign(showsSampleData_, true, &AppModel::showsSampleDataChanged);
    DisplaySettings display;
    display.mergeIcons = true;
    display.spendWindow = SpendWindow::week();
    // Must be set before the reload starts, so the fixed display settings are in place for it.
    sampleDisplayOverride_ = display;
    reload(std::move(loaded));
}

// True means the caller must stop. The refusal sentence is already set by then, but the caller
// still has to run its own completion, as `connectMagnific` does by answering false.
bool AppModel::refuseInSampleMode() {
    if (!showsSampleData_) {
        return false;
    }
    setActionError(std::string(sampleDataRefusal));
    return true;
}

} // namespace tw
