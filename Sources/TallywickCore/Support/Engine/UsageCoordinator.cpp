// The coordinator's state and its refresh passes: construction, the alert-ledger file, the state
// queries, the timing rules, the refreshes themselves and the folding of each fetch outcome into the
// state (history, projection and alerts included).
#include "Support/Engine/UsageCoordinator.hpp"

#include "Alerts/AlertEngine.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/DateFormatter.hpp"
#include "Foundation/FileManager.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/TimeZone.hpp"
#include "HostAPI/NullLogger.hpp"
#include "HostAPI/Redaction.hpp"
#include "Projection/ProjectionEngine.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/RefreshScheduler.hpp"
#include "Support/Engine/UsageCoordinatorDetail.hpp"
#include "Support/Model/ProviderDescriptorSummary.hpp"

#include <algorithm>
#include <utility>

namespace tw {
namespace {

using detail::alertsCategory;
using detail::refreshCategory;

// Caps the parallel fetches of one refreshDue() pass; refresh() fetches its single account without
// it.
constexpr int64_t maxConcurrentFetches = 4;

// The platform's default text of a date: "2025-03-01 14:05:00 +0000", always in UTC.
std::string defaultDateText(Date date) {
    // Built on the first call and reused afterwards. The fixed locale and UTC keep the log text
    // independent of the machine's settings.
    static const DateFormatter formatter("en_US_POSIX", "yyyy-MM-dd HH:mm:ss Z", TimeZone::utc());
    return formatter.string(date);
}

} // namespace

UsageCoordinatorError UsageCoordinatorError::busy() {
    return UsageCoordinatorError(Kind::busy,
                                 "A backup import or a reset is still running. Try again when it has finished.");
}

// --- Construction and the ledger file ---

UsageCoordinator::UsageCoordinator(std::shared_ptr<ConfigStore> configStore, std::shared_ptr<HistoryStore> historyStore,
                                   UsageFetcher fetcher, std::shared_ptr<const LoggerAPI> logger,
                                   std::optional<std::filesystem::path> ledgerURL)
    : configStore_(std::move(configStore))
    , historyStore_(std::move(historyStore))
    , fetcher_(std::move(fetcher))
    , logger_(logger ? std::move(logger) : std::make_shared<NullLogger>())
    , ledgerURL_(std::move(ledgerURL)) {
    // Without a path the ledger starts empty and saveLedger() returns at once, so fired marks last
    // only as long as this object.
    if (ledgerURL_) {
        ledger_ = AlertLedger::load(*ledgerURL_);
    }
}

UsageCoordinator::LedgerCopy UsageCoordinator::copyLedgerLocked() {
    // The copy and its number are taken under one hold of mutex_, so a higher number means a later
    // state. The first copy gets 1, which passes the check against the initial written generation
    // of 0.
    return LedgerCopy{ledger_, ++ledgerGeneration_};
}

void UsageCoordinator::saveLedger(const LedgerCopy& copy) {
    if (!ledgerURL_) {
        return;
    }
    // A mutex of its own lets state queries go on during a slow write. It is held across both the
    // comparison and the write, so no other save can slip in between them.
    const std::lock_guard lock(ledgerFileMutex_);
    // Copies are taken in generation order but may arrive here out of order; the newest one
    // already on disk must not be replaced by an older state.
    if (copy.generation <= ledgerWrittenGeneration_) {
        // If copy 6 is on disk when copy 5 arrives, 5 is dropped. Nothing is lost by that, since a
        // copy holds the whole ledger and not just a change.
        return;
    }
    try {
        createPrivateDirectories(ledgerURL_->parent_path());
        copy.ledger.save(*ledgerURL_);
        // Advanced only once the save has returned. If writing copy 6 throws while 4 is on disk, a
        // waiting copy 5 is still accepted.
        ledgerWrittenGeneration_ = copy.generation;
    } catch (const std::exception& error) {
        logger_->warning(alertsCategory, "could not save the alert ledger: " + detail::loggedError(error));
    }
}

// --- Queries ---

AppConfig UsageCoordinator::config() {
    return configStore_->load();
}

std::vector<AccountState> UsageCoordinator::states(Date now) {
    const AppConfig config = configStore_->load();

    // Holds what is copied under the lock, so that histories can be loaded after its release.
    // `account` points into the local `config`, which therefore has to outlive the rows.
    struct Row {
        const AccountConfig* account;
        const ProviderDescriptor* descriptor;
        std::optional<UsageSnapshot> snapshot;
        std::optional<std::string> error;
        bool needsAction = false;
        int64_t failures = 0;
        std::optional<Date> lastAttempt;
    };
    std::vector<Row> rows;
    rows.reserve(config.accounts.size());
    {
        // One consistent picture of every account, taken in one go.
        const std::lock_guard lock(mutex_);
        for (const AccountConfig& account : config.accounts) {
            const ProviderDescriptor* descriptor = ProviderManifest::descriptor(account.providerID);
            if (!descriptor) {
                // An account with an unknown provider gets no row, so the result can be shorter
                // than the configured list and must not be matched to it by index.
                continue;
            }
            Row row{&account, descriptor, std::nullopt, std::nullopt, false, 0, std::nullopt};
            if (auto it = snapshots_.find(account.id); it != snapshots_.end()) {
                row.snapshot = it->second;
            }
            if (auto it = errors_.find(account.id); it != errors_.end()) {
                row.error = it->second;
            }
            row.needsAction = needsAction_.contains(account.id);
            if (auto it = failureCounts_.find(account.id); it != failureCounts_.end()) {
                row.failures = it->second;
            }
            if (auto it = lastAttempt_.find(account.id); it != lastAttempt_.end()) {
                row.lastAttempt = it->second;
            }
            rows.push_back(std::move(row));
        }
    }

    std::vector<AccountState> result;
    result.reserve(rows.size());
    for (Row& row : rows) {
        Projection projection = Projection::collecting(0);
        if (row.snapshot) {
            // The history is read without mutex_, so it may already hold a sample newer than the
            // snapshot copied above. An account without a snapshot keeps the collecting
            // projection.
            projection = ProjectionEngine::project(*row.snapshot, historyStore_->load(row.account->id), now);
        }
        // The snapshot and the error are moved out of the row here, so the projection has to be
        // computed before this point.
        result.push_back(AccountState{*row.account, ProviderDescriptorSummary(*row.descriptor), std::move(row.snapshot),
                                      projection, std::move(row.error), row.needsAction, row.failures,
                                      row.lastAttempt});
    }
    return result;
}

// Builds the states of all accounts, history loads included, and picks one, so a call costs as
// much as states(). The answer is also empty for a configured account whose provider is unknown.
std::optional<AccountState> UsageCoordinator::state(const UUID& accountID, Date now) {
    for (AccountState& state : states(now)) {
        if (state.account.id == accountID) {
            return std::move(state);
        }
    }
    return std::nullopt;
}

// --- Timing ---

UsageCoordinator::WindowFigures UsageCoordinator::windowFigures(const AppConfig& config, Date now) {
    const Calendar calendar = Calendar::tallywick();
    const SpendWindow& window = config.display.spendWindow;
    // Both figures come from the same `now` and calendar, so the day count and the interval
    // describe the same window even around midnight.
    return WindowFigures{window.days(now, calendar), window.interval(now, calendar)};
}

// Gathers the account's entries from the separate maps into the one value the timing rules take.
// An account with no entry in a map keeps that field's default.
detail::RefreshTimingState UsageCoordinator::timingLocked(const UUID& accountID) const {
    detail::RefreshTimingState state;
    if (auto it = failureCounts_.find(accountID); it != failureCounts_.end()) {
        state.consecutiveFailures = it->second;
    }
    state.needsUserAction = needsAction_.contains(accountID);
    if (auto it = lastAttempt_.find(accountID); it != lastAttempt_.end()) {
        state.lastAttemptAt = it->second;
    }
    if (auto it = cooldownUntil_.find(accountID); it != cooldownUntil_.end()) {
        state.cooldownUntil = it->second;
    }
    return state;
}

// Reads the snapshot, failure count, needs-action mark, last attempt and cool-down as they stand
// at the call, so a caller that changes any of them must do so first. The result can be empty,
// meaning no interval.
std::optional<double> UsageCoordinator::intervalLocked(const AccountConfig& account, const AppConfig& config,
                                                       Date now) const {
    std::optional<UsageSnapshot> snapshot;
    if (auto it = snapshots_.find(account.id); it != snapshots_.end()) {
        snapshot = it->second;
    }
    return detail::accountInterval(ProviderManifest::descriptor(account.providerID), config.display, snapshot,
                                   timingLocked(account.id), account.id, now);
}

bool UsageCoordinator::isCoolingDownLocked(const UUID& accountID, Date now) const {
    const auto it = cooldownUntil_.find(accountID);
    // The end itself no longer counts: a cool-down until 12:00:00 is over at 12:00:00. Expired
    // entries may stay in the map, so finding one is not enough.
    return it != cooldownUntil_.end() && it->second > now;
}

bool UsageCoordinator::isDueLocked(const AccountConfig& account, const AppConfig& config, bool force, Date now) const {
    return detail::isDue(intervalLocked(account, config, now), timingLocked(account.id), force, now);
}

double UsageCoordinator::nextRefreshDelay(Date now) {
    const AppConfig config = configStore_->load();
    std::vector<detail::DelayShare> shares;
    const std::lock_guard lock(mutex_);
    for (const AccountConfig& account : config.enabledAccounts()) {
        shares.push_back(detail::delayShare(intervalLocked(account, config, now), timingLocked(account.id), now));
    }
    return detail::nextRefreshDelay(shares);
}

// --- Refreshing ---

std::vector<PendingAlert> UsageCoordinator::refresh(const UUID& accountID, bool allowsInteraction, RefreshReason reason,
                                                    Date now) {
    // One copy of the configuration serves the whole call, through to apply(); a change saved
    // during the fetch is not seen here.
    const AppConfig config = configStore_->load();
    const std::optional<AccountConfig> account = config.account(accountID);
    if (!account) {
        return {};
    }
    // Carries the end of the cool-down out of the locked block, so that the message is formatted
    // and logged without holding mutex_.
    std::optional<Date> coolingUntil;
    {
        const std::lock_guard lock(mutex_);
        if (isCoolingDownLocked(accountID, now)) {
            coolingUntil = cooldownUntil_.at(accountID);
        } else {
            // Checked and stamped under the same lock. A call skipped for a cool-down leaves the
            // earlier stamp as it was.
            lastAttempt_[accountID] = now;
        }
    }
    if (coolingUntil) {
        logger_->debug(refreshCategory,
                       account->label + " skipped: rate limited until " + defaultDateText(*coolingUntil));
        return {};
    }
    const WindowFigures figures = windowFigures(config, now);
    const FetchOutcome outcome = fetcher_.fetch(*account, allowsInteraction, reason, std::nullopt, std::nullopt, now,
                                                figures.days, figures.interval);
    return apply(outcome, *account, config, now);
}

std::vector<PendingAlert> UsageCoordinator::refreshDue(bool force, bool allowsInteraction, Date now) {
    const AppConfig config = configStore_->load();
    const std::vector<AccountConfig> enabled = config.enabledAccounts();
    std::vector<AccountConfig> due;
    {
        // Picking and stamping in one step, so that a second pass running meanwhile sees the stamps
        // and leaves these accounts alone.
        const std::lock_guard lock(mutex_);
        for (const AccountConfig& account : enabled) {
            if (isDueLocked(account, config, force, now)) {
                due.push_back(account);
            }
        }
        for (const AccountConfig& account : due) {
            lastAttempt_[account.id] = now;
        }
    }
    std::string labels;
    for (const AccountConfig& account : due) {
        if (!labels.empty()) {
            labels += ", ";
        }
        labels += account.label;
    }
    // Logged before the early return, so a pass that finds nothing due leaves a trace too. Two due
    // accounts out of five read "due A, B of 5 enabled".
    logger_->debug(refreshCategory,
                   "due " + labels + " of " + NumberText::integer(static_cast<int64_t>(enabled.size())) + " enabled");
    if (due.empty()) {
        return {};
    }
    const WindowFigures figures = windowFigures(config, now);
    const std::vector<FetchOutcome> outcomes =
        fetcher_.fetchAll(due, allowsInteraction, force ? RefreshReason::manual : RefreshReason::scheduled,
                          maxConcurrentFetches, now, figures.days, figures.interval);
    std::vector<PendingAlert> alerts;
    for (const FetchOutcome& outcome : outcomes) {
        // Outcomes are matched by account id, so the order in which fetchAll() returns them does
        // not matter.
        const auto account = std::find_if(config.accounts.begin(), config.accounts.end(),
                                          [&](const AccountConfig& a) { return a.id == outcome.accountID; });
        if (account == config.accounts.end()) {
            continue;
        }
        std::vector<PendingAlert> raised = apply(outcome, *account, config, now);
        alerts.insert(alerts.end(), std::make_move_iterator(raised.begin()), std::make_move_iterator(raised.end()));
    }
    return alerts;
}

std::vector<PendingAlert> UsageCoordinator::apply(const FetchOutcome& outcome, const AccountConfig& account,
                                                  const AppConfig& config, Date now) {
    // Has to come first: a cancelled outcome without a snapshot would otherwise reach
    // applyFailure() and raise the failure count.
    if (outcome.wasCancelled()) {
        // Only the stamp taken before the fetch remains; nothing else changes.
        return {};
    }
    if (outcome.snapshot) {
        return applySuccess(*outcome.snapshot, account, config, now);
    }
    applyFailure(outcome, account, config, now);
    return {};
}

std::vector<PendingAlert> UsageCoordinator::applySuccess(const UsageSnapshot& snapshot, const AccountConfig& account,
                                                         const AppConfig& config, Date now) {
    const UUID& id = account.id;
    {
        const std::lock_guard lock(mutex_);
        if (removedIDs_.contains(id)) {
            return {};
        }
        // This is the `now` the pass started with, so the stamp tells when the attempt began, not
        // when the fetch ended.
        lastAttempt_[id] = now;
        snapshots_[id] = snapshot;
        // Filed under the spend window of the configuration the fetch was made with, even if the
        // user has switched windows since.
        windowCache_.store(snapshot, id, config.display.spendWindow);
        cooldownUntil_.erase(id);
        errors_.erase(id);
        needsAction_.erase(id);
        failureCounts_[id] = 0;
    }

    // Recorded before the load, so that the history given to the projection can include this
    // sample. Both calls touch the store and therefore run between the two locked blocks.
    historyStore_->record(snapshot);
    const std::vector<HistorySample> history = historyStore_->load(id);
    const Projection projection = ProjectionEngine::project(snapshot, history, now);

    std::vector<PendingAlert> alerts;
    std::optional<LedgerCopy> toSave;
    bool removedMeanwhile = false;
    {
        // Evaluating, marking and pruning in one step, so two outcomes of one account applied at the
        // same time cannot both announce the same alert.
        const std::lock_guard lock(mutex_);
        // Asked a second time because mutex_ was free during the history work, and the account may
        // have been removed in that gap.
        if (removedIDs_.contains(id)) {
            removedMeanwhile = true;
        } else {
            // Evaluation reads the ledger before the new alerts are marked in it; marking first
            // would make them look already announced.
            alerts = AlertEngine::evaluate(account, snapshot, projection, config.alerts, ledger_, now);
            const std::string cycle = AlertEngine::cycleIdentity(snapshot);
            for (const PendingAlert& alert : alerts) {
                ledger_.markFired(id, cycle, alert.key);
            }
            // The ids still listed are handed over as the ones to keep. A missing list skips this
            // step, which keeps "not reported" apart from "reported as empty".
            if (snapshot.spendSummary && snapshot.spendSummary->recent && cycle == "revenue") {
                std::set<std::string> ids;
                for (const RecentActivity& activity : *snapshot.spendSummary->recent) {
                    ids.insert(activity.id);
                }
                ledger_.retain(id, cycle, ids);
            }
            if (snapshot.domains) {
                ledger_.retain(id, cycle, AlertEngine::domainKeys(*snapshot.domains));
            }
            // Pruning alone does not cause a write; it reaches the disk with the next copy taken.
            if (!alerts.empty() && ledgerURL_) {
                toSave = copyLedgerLocked();
            }
        }
    }
    if (removedMeanwhile) {
        // The removal may have cleared the history before our sample landed; clear it again.
        historyStore_->clear(id);
        return {};
    }
    if (toSave) {
        // Written only after mutex_ is released. A failed save is logged inside, so the alerts are
        // still returned.
        saveLedger(*toSave);
    }
    return alerts;
}

void UsageCoordinator::applyFailure(const FetchOutcome& outcome, const AccountConfig& account, const AppConfig& config,
                                    Date now) {
    const UUID& id = account.id;
    // Scrubbed once, before use, so the text kept for display and the text logged below are the
    // same redacted one.
    const std::string message =
        Redaction::scrub(outcome.error ? outcome.error->localizedDescription() : std::string("The refresh failed."));
    // Null when the error is of another type; such a failure is still counted and shown, but sets
    // neither the needs-action mark nor a cool-down.
    const ProviderError* providerError = outcome.as<ProviderError>();
    {
        const std::lock_guard lock(mutex_);
        if (removedIDs_.contains(id)) {
            return;
        }
        lastAttempt_[id] = now;
        errors_[id] = message;
        if (providerError && providerError->needsUserAction()) {
            // A later failure of another kind does not take the mark away; in these refresh passes
            // only a success clears it.
            needsAction_.insert(id);
        }
        // A missing entry starts at 0, so the first failure gives 1. This must precede
        // intervalLocked() below, which reads the count and should see the present failure.
        failureCounts_[id] += 1;
        if (providerError && providerError->isRateLimited()) {
            std::optional<Date> end = providerError->retryAfter();
            if (!end) {
                // With no retry time given, the account's own interval serves as the cool-down:
                // 600 seconds from 12:00 ends at 12:10. Without an interval no new cool-down is
                // set.
                if (const std::optional<double> interval = intervalLocked(account, config, now)) {
                    end = now.addingTimeInterval(*interval);
                }
            }
            // A retry time already past sets nothing, and leaves a cool-down still running in place.
            if (end && *end > now) {
                // Replaces an end already stored, even when the new one is earlier.
                cooldownUntil_[id] = *end;
            }
        }
    }
    logger_->warning(refreshCategory, account.label + " failed: " + message);
}

// Gives each enabled account of a range-reporting provider a snapshot for the current spend
// window, from the cache if it has one and by a fetch otherwise. Only the fetches can raise
// alerts.
std::vector<PendingAlert> UsageCoordinator::refreshRangeBoundProviders() {
    const AppConfig config = configStore_->load();
    std::vector<PendingAlert> alerts;
    for (const AccountConfig& account : config.enabledAccounts()) {
        const ProviderDescriptor* descriptor = ProviderManifest::descriptor(account.providerID);
        if (!descriptor || !descriptor->reportsWindowAsRange) {
            continue;
        }
        // Read anew for each account, because the fetches before it take time and the cache lookup
        // depends on the current moment.
        const Date now = Clock::now();
        bool fromCache = false;
        {
            const std::lock_guard lock(mutex_);
            if (auto cached = windowCache_.lookup(account.id, config.display.spendWindow, now)) {
                // Set even for a removed account, so that its cached snapshot is neither shown nor
                // replaced by a fetch.
                fromCache = true;
                if (!removedIDs_.contains(account.id)) {
                    // Only the shown snapshot changes: history, error, failure count and last
                    // attempt stay, since nothing was fetched.
                    snapshots_[account.id] = std::move(*cached);
                }
            }
        }
        if (fromCache) {
            continue;
        }
        // Called with mutex_ released, because refresh() locks it itself and the mutex is not
        // recursive. An account in a cool-down is skipped there and keeps its present snapshot.
        std::vector<PendingAlert> raised = refresh(account.id, false, RefreshReason::window, now);
        alerts.insert(alerts.end(), std::make_move_iterator(raised.begin()), std::make_move_iterator(raised.end()));
    }
    return alerts;
}

} // namespace tw
