// The application model's test bench (see the header).
#include "TallywickTests/Model/ModelBench.hpp"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tw::test {

// --- ManualScheduler -----------------------------------------------------------------------------

Scheduler::Token ManualScheduler::schedule(double seconds, std::function<void()> work) {
    // Tokens start at 1 and are never reused, so 0 never names a scheduled call.
    const Token token = ++next_;
    // A negative or NaN delay fails the comparison and becomes 0. Such a call is due at once but
    // still waits for runNextDue; nothing runs inside schedule.
    entries_.push_back(Entry{token, now_.addingTimeInterval(seconds > 0 ? seconds : 0), std::move(work)});
    return token;
}

void ManualScheduler::cancel(Token token) {
    // Cancelling a call that has already run, or is running, does nothing, because runNextDue
    // takes the entry out of the list first.
    std::erase_if(entries_, [token](const Entry& entry) { return entry.token == token; });
}

void ManualScheduler::setNow(Date date) {
    // Both must move together: due times are computed from now_, while the model reads the
    // overridden Clock.
    now_ = date;
    clock_.set(date);
}

bool ManualScheduler::runNextDue(Date limit) {
    // The earliest due time first; of equal times, the one scheduled first.
    auto next = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.due.timeIntervalSinceReferenceDate < b.due.timeIntervalSinceReferenceDate ||
               (a.due == b.due && a.token < b.token);
    });
    if (next == entries_.end() || next->due.timeIntervalSinceReferenceDate > limit.timeIntervalSinceReferenceDate) {
        return false;
    }
    // The entry leaves the list before its work runs, since that work may schedule or cancel calls
    // and so invalidate the iterator.
    Entry entry = std::move(*next);
    entries_.erase(next);
    // Time only moves forward here. A call that is already overdue runs at the present time
    // instead of turning the clock back to its due time.
    if (entry.due.timeIntervalSinceReferenceDate > now_.timeIntervalSinceReferenceDate) {
        setNow(entry.due);
    }
    entry.work();
    return true;
}

// --- CountingDispatch ----------------------------------------------------------------------------

void CountingDispatch::run(std::function<void()> work, bool serial) {
    // Counted before the work is handed over, so pending() cannot read 0 while it waits for a
    // thread.
    ++pending_;
    Dispatch::run(std::move(work), serial);
}

void CountingDispatch::post(std::function<void()> continuation) {
    ++posted_;
    // The count drops only after the continuation has run, so new work it starts is counted before
    // its own share goes. The lambda shares ownership of the counter, which keeps it valid even if
    // this object is destroyed first.
    Dispatch::deliver([counter = postedCount_, continuation = std::move(continuation)] {
        continuation();
        --*counter;
    });
}

void CountingDispatch::deliver(std::function<void()> continuation) {
    {
        const std::lock_guard lock(mutex_);
        if (holding_) {
            held_.push_back(std::move(continuation));
        } else {
            post(std::move(continuation));
        }
    }
    // Lowered only once the result is posted or held, so a result being posted never leaves a gap
    // in the sum. The count relies on one deliver for each run. Held results are not counted, so
    // settle can return while they are still kept back.
    --pending_;
}

void CountingDispatch::hold(bool on) {
    const std::lock_guard lock(mutex_);
    // Switching this off does not let go of results already held; that takes releaseHeld, which in
    // turn leaves the switch as it is.
    holding_ = on;
}

void CountingDispatch::releaseHeld() {
    const std::lock_guard lock(mutex_);
    for (auto& continuation : held_) {
        // This calls post, not deliver: the work's share of pending_ is already gone, and deliver
        // would lock the same mutex again.
        post(std::move(continuation));
    }
    held_.clear();
}

std::size_t CountingDispatch::heldCount() const {
    const std::lock_guard lock(mutex_);
    return held_.size();
}

// --- ModelBench ----------------------------------------------------------------------------------

ModelBench::ModelBench() = default;

ModelBench::~ModelBench() {
    if (model) {
        // Work under way has to come back while the model still exists.
        settle();
        model.reset();
    }
}

// Runs as a member initializer, so the folder, keychain, network, logger and both stores must stay
// declared above the coordinator in the struct.
std::shared_ptr<UsageCoordinator> ModelBench::makeCoordinator() {
    UsageFetcher fetcher(keychain, http, logger, Environment{}, nullptr);
    return std::make_shared<UsageCoordinator>(configStore, history, std::move(fetcher), logger,
                                              dir / "alert-ledger.json");
}

AppModel::Services ModelBench::services() {
    AppModel::Services services;
    services.coordinator = coordinator;
    services.keychain = keychain;
    services.http = http;
    services.logger = logger;
    services.debugLog = [] { return std::string("debug line"); };
    services.defaults = defaults;
    services.dispatch = dispatch;
    services.updateSite = updateSite;
    services.bundlePath = "/opt/tallywick/Tallywick";
    // HOME and TMPDIR point into the temporary folder, which keeps paths derived from them away
    // from the user's own.
    services.environment = Environment{{"HOME", dir.path().string()}, {"TMPDIR", dir.path().string()}};
    services.crashReportFolder = dir / "crashes";
    return services;
}

AppModel& ModelBench::make(AppModel::Services services) {
    model = std::make_unique<AppModel>(std::move(services), &Clock::now, scheduler);
    return *model;
}

void ModelBench::settle() {
    // The limit is in real time, because bench time stands still while workers run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (scheduler->runNextDue(now())) {
            continue;
        }
        if (dispatch->pending() == 0) {
            // One more pass delivers what the last piece of work posted, which may start more.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (dispatch->pending() == 0 && !scheduler->runNextDue(now())) {
                return;
            }
            continue;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "work of the model did not come back";
            return;
        }
        std::this_thread::yield();
    }
}

void ModelBench::advance(double seconds) {
    const Date target = now().addingTimeInterval(seconds);
    settle();
    // Settling between calls lets each one schedule its successor before the next is chosen. A
    // call that repeats every 1800 s thus runs three times in advance(5400), at its own moment
    // each time.
    while (scheduler->runNextDue(target)) {
        settle();
    }
    scheduler->setNow(target);
    settle();
}

AccountConfig ModelBench::add(ProviderID provider, std::string label, std::optional<std::string> secret, bool enabled) {
    AccountConfig account;
    account.providerID = provider;
    account.label = std::move(label);
    account.enabled = enabled;
    account.createdAt = coordinator::start;
    configStore->mutate([&](AppConfig& config) { config.accounts.push_back(account); });
    if (secret) {
        keychain->store(account.keychainReference(), *secret);
    }
    return account;
}

std::size_t ModelBench::requestsTo(std::string_view urlPrefix) const {
    std::size_t n = 0;
    for (const auto& request : http->requests()) {
        n += request.url().starts_with(urlPrefix) ? 1 : 0;
    }
    return n;
}

void ModelBench::serveUsage(double amount) {
    // The handler is installed once and reads a shared figure, so later calls only change the
    // number. It is atomic because requests may be answered on worker threads.
    if (!usage_) {
        usage_ = std::make_shared<std::atomic<double>>(amount);
        http->always(coordinator::usageURL, Reply::handler([figure = usage_](const HTTPRequest& request) {
                         return coordinator::used(figure->load()).answer(request);
                     }));
    }
    usage_->store(amount);
}

} // namespace tw::test
