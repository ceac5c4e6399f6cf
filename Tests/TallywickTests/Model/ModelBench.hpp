// The application model's test bench: a real coordinator over stores in a temporary folder, the
// coordinator tests' stand-in providers with a scripted network and an in-memory keychain, a
// scheduler whose time only moves when the test says so, and a dispatch that counts work in flight
// (and can hold results back) so that a test can wait until everything has come back.
#pragma once

#include "Model/AppModel.hpp"
#include "Model/Dispatch.hpp"
#include "Model/Scheduler.hpp"
#include "TallywickCoreTests/Support/Engine/UsageCoordinatorHarness.hpp"

#include "UserDefaults/UserDefaults.hpp"
#include "WidgetSnapshotStore.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tw::test {

// Deferred calls run only inside `advance` (or `settle`, for calls already due), in time order.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(Clock::ScopedOverride& clock, Date start)
        : clock_(clock)
        , now_(start) {}

    Token schedule(double seconds, std::function<void()> work) override;
    void cancel(Token token) override;

    Date now() const { return now_; }
    void setNow(Date date);
    // Runs the earliest call due at or before `limit`, moving time to it; false when there is none.
    bool runNextDue(Date limit);
    std::size_t waiting() const { return entries_.size(); }

private:
    struct Entry {
        Token token;
        Date due;
        std::function<void()> work;
    };

    Clock::ScopedOverride& clock_;
    Date now_;
    Token next_ = 0;
    std::vector<Entry> entries_;
};

class CountingDispatch final : public Dispatch {
public:
    void run(std::function<void()> work, bool serial) override;
    void deliver(std::function<void()> continuation) override;

    // Work still running, plus results posted to the GUI thread that have not run there yet (a result
    // that starts new work and sees it finish within one pass would otherwise look like the end).
    int pending() const { return pending_.load() + posted_.load(); }
    // While on, results are kept back instead of reaching the GUI thread.
    void hold(bool on);
    void releaseHeld();
    std::size_t heldCount() const;

private:
    void post(std::function<void()> continuation);

    std::atomic<int> pending_{0};
    std::shared_ptr<std::atomic<int>> postedCount_ = std::make_shared<std::atomic<int>>(0);
    std::atomic<int>& posted_ = *postedCount_;
    mutable std::mutex mutex_;
    bool holding_ = false;
    std::vector<std::function<void()>> held_;
};

struct ModelBench {
    test::TempDirectory dir;
    Clock::ScopedOverride clock{coordinator::start};
    coordinator::TestProviders providers;
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    std::shared_ptr<ScriptedHTTP> http = std::make_shared<ScriptedHTTP>();
    std::shared_ptr<CapturingLogger> logger = std::make_shared<CapturingLogger>();
    std::shared_ptr<ConfigStore> configStore = std::make_shared<ConfigStore>(dir / "config.json", logger);
    std::shared_ptr<HistoryStore> history = std::make_shared<HistoryStore>(dir / "history", logger);
    std::shared_ptr<UsageCoordinator> coordinator = makeCoordinator();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(clock, coordinator::start);
    std::shared_ptr<CountingDispatch> dispatch = std::make_shared<CountingDispatch>();
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(dir / "defaults.ini");
    std::filesystem::path widgetFile = dir / "container" / "widget-snapshot.json";
    std::unique_ptr<AppModel> model;

    static constexpr const char* updateSite = "https://updates.example.com";
    static constexpr const char* updateFeed = "https://updates.example.com/latest.json";

    ModelBench();
    ~ModelBench();

    // The services of a test model; adjust them, then `make`.
    AppModel::Services services();
    AppModel& make(AppModel::Services services);
    AppModel& make() { return make(services()); }

    // Lets every piece of work that is under way come back, and runs deferred calls already due.
    void settle();
    // Moves time on by `seconds`, running each deferred call when its moment comes.
    void advance(double seconds);

    Date now() const { return scheduler->now(); }
    AccountConfig add(ProviderID provider, std::string label, std::optional<std::string> secret, bool enabled = true);
    std::size_t requestsTo(std::string_view urlPrefix) const;
    // Every usage request from now on reads `amount` of 100 used (a later call changes the figure).
    void serveUsage(double amount);

private:
    std::shared_ptr<UsageCoordinator> makeCoordinator();
    std::shared_ptr<std::atomic<double>> usage_;
};

} // namespace tw::test
