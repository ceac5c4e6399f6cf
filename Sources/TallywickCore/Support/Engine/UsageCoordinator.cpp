// The coordinator's state, its refresh passes, the folding of fetch outcomes, the alert-ledger
// file, and the administration, backup, test and keychain-ownership operations around them.
#include "Support/Engine/UsageCoordinator.hpp"

#include "Alerts/AlertEngine.hpp"
#include "Config/ConfigBackup.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/DateFormatter.hpp"
#include "Foundation/FileManager.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/TimeZone.hpp"
#include "HostAPI/NullLogger.hpp"
#include "HostAPI/Redaction.hpp"
#include "Projection/ProjectionEngine.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/RefreshScheduler.hpp"
#include "Support/Model/ProviderDescriptorSummary.hpp"

#include <algorithm>
#include <utility>

namespace tw {
namespace {

constexpr std::string_view refreshCategory = "refresh";
constexpr std::string_view alertsCategory = "alerts";
constexpr std::string_view keychainCategory = "keychain";
constexpr int64_t maxConcurrentFetches = 4;
constexpr std::size_t hintMinimumCharacters = 12;
constexpr std::size_t hintCharacters = 4;

// The platform's default text of a date: "2025-03-01 14:05:00 +0000", always in UTC.
std::string defaultDateText(Date date) {
    static const DateFormatter formatter("en_US_POSIX", "yyyy-MM-dd HH:mm:ss Z", TimeZone::utc());
    return formatter.string(date);
}

// Both keychain item names of every account in `accounts`.
std::set<std::string> itemNames(const std::vector<AccountConfig>& accounts) {
    std::set<std::string> names;
    for (const AccountConfig& account : accounts) {
        names.insert(account.keychainReference());
        names.insert(account.secondaryKeychainReference());
    }
    return names;
}

void deleteIgnoringFailure(const KeychainAPI& keychain, const std::string& reference) {
    try {
        keychain.delete_(reference);
    } catch (const std::exception&) {
        // Undoing a write: the error that made us undo is the one the caller hears about.
    }
}

// Clears a flag when the scope ends, however it ends.
class BusyScope {
public:
    explicit BusyScope(std::atomic<bool>& flag)
        : flag_(flag) {
        if (flag_.exchange(true)) {
            throw UsageCoordinatorError::busy();
        }
    }
    ~BusyScope() { flag_.store(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::atomic<bool>& flag_;
};

// Thrown inside a configuration change to leave the file untouched.
struct ChangeRefused {};

} // namespace

// --- Results ---

std::string UsageCoordinator::OwnershipResult::summary() const {
    std::vector<std::string> parts;
    if (moved > 0) {
        parts.push_back("moved " + NumberText::integer(moved));
    }
    if (alreadyOwned > 0) {
        parts.push_back(NumberText::integer(alreadyOwned) + " already silent");
    }
    if (missing > 0) {
        parts.push_back(NumberText::integer(missing) + " empty");
    }
    if (failed > 0) {
        parts.push_back(NumberText::integer(failed) + " failed");
    }
    if (parts.empty()) {
        return "nothing to do";
    }
    std::string text = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        text += ", " + parts[i];
    }
    return text;
}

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
    if (ledgerURL_) {
        ledger_ = AlertLedger::load(*ledgerURL_);
    }
}

UsageCoordinator::LedgerCopy UsageCoordinator::copyLedgerLocked() {
    return LedgerCopy{ledger_, ++ledgerGeneration_};
}

void UsageCoordinator::saveLedger(const LedgerCopy& copy) {
    if (!ledgerURL_) {
        return;
    }
    const std::lock_guard lock(ledgerFileMutex_);
    // Copies are taken in generation order but may arrive here out of order; the newest one
    // already on disk must not be replaced by an older state.
    if (copy.generation <= ledgerWrittenGeneration_) {
        return;
    }
    try {
        createPrivateDirectories(ledgerURL_->parent_path());
        copy.ledger.save(*ledgerURL_);
        ledgerWrittenGeneration_ = copy.generation;
    } catch (const std::exception& error) {
        logger_->warning(alertsCategory, std::string("could not save the alert ledger: ") + error.what());
    }
}

// --- Queries ---

AppConfig UsageCoordinator::config() {
    return configStore_->load();
}

std::vector<AccountState> UsageCoordinator::states(Date now) {
    const AppConfig config = configStore_->load();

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
            projection = ProjectionEngine::project(*row.snapshot, historyStore_->load(row.account->id), now);
        }
        result.push_back(AccountState{*row.account, ProviderDescriptorSummary(*row.descriptor), std::move(row.snapshot),
                                      projection, std::move(row.error), row.needsAction, row.failures,
                                      row.lastAttempt});
    }
    return result;
}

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
    return WindowFigures{window.days(now, calendar), window.interval(now, calendar)};
}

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
    const AppConfig config = configStore_->load();
    const std::optional<AccountConfig> account = config.account(accountID);
    if (!account) {
        return {};
    }
    std::optional<Date> coolingUntil;
    {
        const std::lock_guard lock(mutex_);
        if (isCoolingDownLocked(accountID, now)) {
            coolingUntil = cooldownUntil_.at(accountID);
        } else {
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
        lastAttempt_[id] = now;
        snapshots_[id] = snapshot;
        windowCache_.store(snapshot, id, config.display.spendWindow);
        cooldownUntil_.erase(id);
        errors_.erase(id);
        needsAction_.erase(id);
        failureCounts_[id] = 0;
    }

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
        if (removedIDs_.contains(id)) {
            removedMeanwhile = true;
        } else {
            alerts = AlertEngine::evaluate(account, snapshot, projection, config.alerts, ledger_, now);
            const std::string cycle = AlertEngine::cycleIdentity(snapshot);
            for (const PendingAlert& alert : alerts) {
                ledger_.markFired(id, cycle, alert.key);
            }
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
        saveLedger(*toSave);
    }
    return alerts;
}

void UsageCoordinator::applyFailure(const FetchOutcome& outcome, const AccountConfig& account, const AppConfig& config,
                                    Date now) {
    const UUID& id = account.id;
    const std::string message =
        Redaction::scrub(outcome.error ? outcome.error->localizedDescription() : std::string("The refresh failed."));
    const ProviderError* providerError = outcome.as<ProviderError>();
    {
        const std::lock_guard lock(mutex_);
        if (removedIDs_.contains(id)) {
            return;
        }
        lastAttempt_[id] = now;
        errors_[id] = message;
        if (providerError && providerError->needsUserAction()) {
            needsAction_.insert(id);
        }
        failureCounts_[id] += 1;
        if (providerError && providerError->isRateLimited()) {
            std::optional<Date> end = providerError->retryAfter();
            if (!end) {
                if (const std::optional<double> interval = intervalLocked(account, config, now)) {
                    end = now.addingTimeInterval(*interval);
                }
            }
            // A retry time already past sets nothing, and leaves a cool-down still running in place.
            if (end && *end > now) {
                cooldownUntil_[id] = *end;
            }
        }
    }
    logger_->warning(refreshCategory, account.label + " failed: " + message);
}

std::vector<PendingAlert> UsageCoordinator::refreshRangeBoundProviders() {
    const AppConfig config = configStore_->load();
    std::vector<PendingAlert> alerts;
    for (const AccountConfig& account : config.enabledAccounts()) {
        const ProviderDescriptor* descriptor = ProviderManifest::descriptor(account.providerID);
        if (!descriptor || !descriptor->reportsWindowAsRange) {
            continue;
        }
        const Date now = Clock::now();
        bool fromCache = false;
        {
            const std::lock_guard lock(mutex_);
            if (auto cached = windowCache_.lookup(account.id, config.display.spendWindow, now)) {
                fromCache = true;
                if (!removedIDs_.contains(account.id)) {
                    snapshots_[account.id] = std::move(*cached);
                }
            }
        }
        if (fromCache) {
            continue;
        }
        std::vector<PendingAlert> raised = refresh(account.id, false, RefreshReason::window, now);
        alerts.insert(alerts.end(), std::make_move_iterator(raised.begin()), std::make_move_iterator(raised.end()));
    }
    return alerts;
}

// --- Administration ---

void UsageCoordinator::addTokenDiscarder(TokenDiscarder discarder) {
    const std::lock_guard lock(discardersMutex_);
    discarders_.push_back(std::move(discarder));
}

void UsageCoordinator::discardTokens(const UUID& accountID) {
    std::vector<TokenDiscarder> discarders;
    {
        const std::lock_guard lock(discardersMutex_);
        discarders = discarders_;
    }
    for (const TokenDiscarder& discard : discarders) {
        discard(accountID);
    }
}

AccountConfig UsageCoordinator::addAccount(ProviderID providerID, std::string label,
                                           const std::optional<std::string>& secret,
                                           const std::optional<std::string>& secondarySecret,
                                           const KeychainAPI& keychain) {
    const std::lock_guard admin(adminMutex_);
    AccountConfig record;
    record.id = UUID();
    record.providerID = providerID;
    record.label = std::move(label);
    record.enabled = true;
    record.alertsEnabled = true;
    record.countsInTotals = true;
    record.createdAt = Clock::now();
    const std::string primary = record.keychainReference();
    const std::string secondary = record.secondaryKeychainReference();

    if (secret && !secret->empty()) {
        keychain.write(primary, *secret);
    }
    const ProviderDescriptor* descriptor = ProviderManifest::descriptor(providerID);
    if (descriptor && descriptor->hostFromOverrideKey) {
        // The second value of such a provider is the account's own host, a setting and not a secret.
        if (secondarySecret && !secondarySecret->empty()) {
            record.overrides[*descriptor->hostFromOverrideKey] = *secondarySecret;
        }
    } else if (secondarySecret && !secondarySecret->empty()) {
        try {
            keychain.write(secondary, *secondarySecret);
        } catch (...) {
            deleteIgnoringFailure(keychain, primary);
            throw;
        }
    }

    try {
        const AppConfig saved = configStore_->mutate([&](AppConfig& config) { config.accounts.push_back(record); });
        if (auto stored = saved.account(record.id)) {
            return *stored;
        }
        return record;
    } catch (...) {
        deleteIgnoringFailure(keychain, primary);
        deleteIgnoringFailure(keychain, secondary);
        throw;
    }
}

void UsageCoordinator::updateSecret(const UUID& accountID, std::string_view secret, bool secondary,
                                    const KeychainAPI& keychain) {
    const std::lock_guard admin(adminMutex_);
    const std::optional<AccountConfig> account = configStore_->load().account(accountID);
    if (!account) {
        return;
    }
    keychain.write(secondary ? account->secondaryKeychainReference() : account->keychainReference(), secret);
    {
        const std::lock_guard lock(mutex_);
        errors_.erase(accountID);
        needsAction_.erase(accountID);
        failureCounts_[accountID] = 0;
        lastAttempt_.erase(accountID);
    }
    discardTokens(accountID);
}

void UsageCoordinator::removeAccount(const UUID& accountID, const KeychainAPI& keychain) {
    const std::lock_guard admin(adminMutex_);
    removeAccountHoldingAdmin(accountID, keychain);
}

void UsageCoordinator::removeAccountHoldingAdmin(const UUID& accountID, const KeychainAPI& keychain) {
    const std::optional<AccountConfig> account = configStore_->load().account(accountID);
    if (!account) {
        return;
    }
    // The configuration goes first: should the save fail, the account keeps its keys and works on.
    const AppConfig saved = configStore_->mutate([&](AppConfig& config) {
        std::erase_if(config.accounts, [&](const AccountConfig& a) { return a.id == accountID; });
    });
    {
        const std::lock_guard lock(mutex_);
        // Marked before the history is cleared, so a fetch still in flight either finds the mark
        // or has its sample cleared here.
        removedIDs_.insert(accountID);
        snapshots_.erase(accountID);
        windowCache_.forget(accountID);
        errors_.erase(accountID);
        needsAction_.erase(accountID);
        failureCounts_.erase(accountID);
        lastAttempt_.erase(accountID);
        ledger_.forget(accountID);
    }
    historyStore_->clear(accountID);
    discardTokens(accountID);

    // An item another account still names (a shared or imported item name) stays.
    const std::set<std::string> stillNamed = itemNames(saved.accounts);
    for (const std::string& reference : {account->keychainReference(), account->secondaryKeychainReference()}) {
        if (stillNamed.contains(reference)) {
            continue;
        }
        try {
            keychain.delete_(reference);
        } catch (const std::exception& error) {
            logger_->warning(keychainCategory, "could not delete " + reference + ": " + error.what());
        }
    }
}

void UsageCoordinator::resetEverything(const KeychainAPI& keychain) {
    const BusyScope busy(backupBusy_);
    const std::lock_guard admin(adminMutex_);
    const AppConfig config = configStore_->load();
    for (const AccountConfig& account : config.accounts) {
        removeAccountHoldingAdmin(account.id, keychain);
    }
    configStore_->save(AppConfig{});
    LedgerCopy copy;
    {
        const std::lock_guard lock(mutex_);
        copy = copyLedgerLocked();
    }
    saveLedger(copy);
}

void UsageCoordinator::updateAccount(const std::function<void(AccountConfig&)>& mutate, const UUID& accountID) {
    configStore_->mutate([&](AppConfig& config) {
        const auto it = std::find_if(config.accounts.begin(), config.accounts.end(),
                                     [&](const AccountConfig& a) { return a.id == accountID; });
        if (it != config.accounts.end()) {
            mutate(*it);
        }
    });
}

UsageCoordinator::ConfigUpdate UsageCoordinator::updateConfig(const std::function<void(AppConfig&)>& mutate) {
    const SpendWindow before = configStore_->load().display.spendWindow;
    ConfigUpdate update{configStore_->mutate(mutate), {}};
    if (update.config.display.spendWindow != before) {
        update.alerts = refreshRangeBoundProviders();
    }
    return update;
}

bool UsageCoordinator::moveAccounts(const std::vector<UUID>& accountIDs, const UUID& anchor, Placement placement) {
    const std::set<UUID> moving(accountIDs.begin(), accountIDs.end());
    if (moving.empty() || moving.contains(anchor)) {
        return false;
    }
    try {
        configStore_->mutate([&](AppConfig& config) {
            const auto configured = [&](const UUID& id) { return config.account(id).has_value(); };
            if (!configured(anchor) || !std::all_of(moving.begin(), moving.end(), configured)) {
                throw ChangeRefused{};
            }
            std::vector<AccountConfig> moved;
            std::vector<AccountConfig> rest;
            for (AccountConfig& account : config.accounts) {
                (moving.contains(account.id) ? moved : rest).push_back(std::move(account));
            }
            auto at = std::find_if(rest.begin(), rest.end(), [&](const AccountConfig& a) { return a.id == anchor; });
            if (placement == Placement::after) {
                ++at;
            }
            rest.insert(at, std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
            config.accounts = std::move(rest);
        });
    } catch (const ChangeRefused&) {
        return false;
    }
    return true;
}

// --- Backup ---

UsageCoordinator::ExportedBackup UsageCoordinator::exportBackup(std::string_view passphrase,
                                                                const KeychainAPI& keychain) {
    ConfigBackup::Contents contents;
    int64_t skipped = 0;
    {
        // The accounts and their keys are gathered as one picture: a reset, removal or import running
        // meanwhile would otherwise leave a "successful" backup of accounts whose keys were just deleted.
        const std::lock_guard admin(adminMutex_);
        contents.config = configStore_->load();
        for (const AccountConfig& account : contents.config.accounts) {
            // Never a prompt during an export: an item that needs approval leaves the account without keys.
            ConfigBackup::Secrets secrets;
            try {
                secrets.primary = keychain.read(account.keychainReference(), false);
                secrets.secondary = keychain.read(account.secondaryKeychainReference(), false);
            } catch (const std::exception&) {
                ++skipped;
                continue;
            }
            contents.secrets[account.id] = std::move(secrets);
        }
    }
    // The slow key derivation runs after the lock is let go.
    return ExportedBackup{ConfigBackup::seal(contents, passphrase), skipped};
}

int64_t UsageCoordinator::importBackup(std::string_view data, std::string_view passphrase,
                                       const KeychainAPI& keychain) {
    const BusyScope busy(backupBusy_);
    // The slow key derivation runs before any lock is taken.
    const ConfigBackup::Contents contents = ConfigBackup::open(data, passphrase);

    const std::lock_guard admin(adminMutex_);
    const AppConfig current = configStore_->load();
    std::set<UUID> ids;
    for (const AccountConfig& account : current.accounts) {
        ids.insert(account.id);
    }
    std::set<std::string> namesInUse = itemNames(current.accounts);

    std::vector<AccountConfig> accepted;
    std::vector<std::string> written;
    for (AccountConfig record : contents.config.accounts) {
        if (ids.contains(record.id)) {
            continue;
        }
        // An item name from the file is honoured only while no other account uses it; otherwise its
        // keys would overwrite, and a later rollback or removal delete, another account's items.
        if (record.keychainReferenceOverride && (namesInUse.contains(record.keychainReference()) ||
                                                 namesInUse.contains(record.secondaryKeychainReference()))) {
            record.keychainReferenceOverride.reset();
        }
        const std::string primary = record.keychainReference();
        const std::string secondary = record.secondaryKeychainReference();
        if (namesInUse.contains(primary) || namesInUse.contains(secondary)) {
            // Even the default names belong to someone else (an item name made up to match this
            // id): left out like an account whose keys cannot be written.
            continue;
        }
        if (auto entry = contents.secrets.find(record.id); entry != contents.secrets.end()) {
            std::vector<std::string> mine;
            try {
                if (entry->second.primary) {
                    keychain.write(primary, *entry->second.primary);
                    mine.push_back(primary);
                }
                if (entry->second.secondary) {
                    keychain.write(secondary, *entry->second.secondary);
                    mine.push_back(secondary);
                }
            } catch (const std::exception&) {
                deleteIgnoringFailure(keychain, primary);
                deleteIgnoringFailure(keychain, secondary);
                continue;
            }
            written.insert(written.end(), mine.begin(), mine.end());
        }
        ids.insert(record.id);
        namesInUse.insert(primary);
        namesInUse.insert(secondary);
        accepted.push_back(std::move(record));
    }

    int64_t added = 0;
    std::vector<UUID> addedIDs;
    try {
        configStore_->mutate([&](AppConfig& config) {
            added = 0;
            addedIDs.clear();
            // Checked again on the configuration as saved, so nothing added meanwhile is duplicated.
            std::set<UUID> present;
            for (const AccountConfig& account : config.accounts) {
                present.insert(account.id);
            }
            for (const AccountConfig& record : accepted) {
                if (present.insert(record.id).second) {
                    config.accounts.push_back(record);
                    addedIDs.push_back(record.id);
                    ++added;
                }
            }
            config.display = contents.config.display;
            config.alerts = contents.config.alerts;
        });
    } catch (...) {
        for (const std::string& reference : written) {
            deleteIgnoringFailure(keychain, reference);
        }
        throw;
    }
    {
        // An account removed earlier in this run and now back from the backup is live again.
        const std::lock_guard lock(mutex_);
        for (const UUID& id : addedIDs) {
            removedIDs_.erase(id);
        }
    }
    return added;
}

// --- Connection tests and diagnosis ---

FetchOutcome UsageCoordinator::probe(const ProviderDescriptor& descriptor, const std::optional<std::string>& secret,
                                     const std::optional<std::string>& secondarySecret,
                                     const std::map<std::string, std::string>& overrides, Date now) {
    const WindowFigures figures = windowFigures(configStore_->load(), now);
    return fetcher_.probe(descriptor, secret, secondarySecret, overrides, now, figures.days, figures.interval);
}

std::optional<FetchOutcome> UsageCoordinator::probe(const UUID& accountID, const std::optional<std::string>& secret,
                                                    const std::optional<std::string>& secondarySecret,
                                                    const std::map<std::string, std::string>& overrides, Date now) {
    const AppConfig config = configStore_->load();
    std::optional<AccountConfig> account = config.account(accountID);
    if (!account) {
        return std::nullopt;
    }
    // A copy with the edited settings; it is never saved.
    account->overrides = overrides;
    const WindowFigures figures = windowFigures(config, now);
    return fetcher_.fetch(*account, true, RefreshReason::probe, secret, secondarySecret, now, figures.days,
                          figures.interval);
}

std::optional<FetchOutcome> UsageCoordinator::diagnose(const UUID& accountID, bool allowsInteraction, Date now) {
    const AppConfig config = configStore_->load();
    const std::optional<AccountConfig> account = config.account(accountID);
    if (!account) {
        return std::nullopt;
    }
    const WindowFigures figures = windowFigures(config, now);
    // A diagnosis stores nothing, so its strategies may not store a refreshed token either.
    return fetcher_.withoutKeychainWrites().fetch(*account, allowsInteraction, RefreshReason::scheduled, std::nullopt,
                                                  std::nullopt, now, figures.days, figures.interval);
}

// --- Keychain ownership and hints ---

std::optional<std::string> UsageCoordinator::storedSecretHint(const UUID& accountID, bool secondary,
                                                              const KeychainAPI& keychain) {
    const std::optional<AccountConfig> account = configStore_->load().account(accountID);
    if (!account) {
        return std::nullopt;
    }
    std::optional<std::string> value;
    try {
        value = keychain.read(secondary ? account->secondaryKeychainReference() : account->keychainReference(), false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!value) {
        return std::nullopt;
    }
    const std::size_t count = Text::characterCount(*value);
    if (count < hintMinimumCharacters) {
        return std::nullopt;
    }
    const std::string head = Text::prefixCharacters(*value, count - hintCharacters);
    return value->substr(head.size());
}

UsageCoordinator::OwnershipResult UsageCoordinator::takeOwnershipOfStoredKeys(const KeychainAPI& keychain) {
    const std::lock_guard admin(adminMutex_);
    const AppConfig config = configStore_->load();
    OwnershipResult result;
    for (const AccountConfig& account : config.accounts) {
        const ProviderDescriptor* descriptor = ProviderManifest::descriptor(account.providerID);
        if (!descriptor) {
            continue;
        }
        struct Item {
            std::string reference;
            bool secondary;
        };
        std::vector<Item> items;
        if (descriptor->credentialKind.readsPrimarySecret()) {
            items.push_back({account.keychainReference(), false});
        }
        if (descriptor->credentialKind.readsSecondarySecret()) {
            items.push_back({account.secondaryKeychainReference(), true});
        }
        if (items.empty()) {
            continue;
        }

        struct Kept {
            bool secondary;
            std::string value;
        };
        std::vector<Kept> kept;
        std::size_t silent = 0;
        bool uncopied = false;
        for (const Item& item : items) {
            try {
                if (auto value = keychain.read(item.reference, false)) {
                    kept.push_back({item.secondary, std::move(*value)});
                    ++silent;
                } else {
                    ++result.missing;
                }
                continue;
            } catch (const std::exception&) {
                // Needs approval (or failed otherwise): ask the user once.
            }
            try {
                if (auto value = keychain.read(item.reference, true)) {
                    kept.push_back({item.secondary, std::move(*value)});
                } else {
                    ++result.missing;
                }
            } catch (const std::exception& error) {
                logger_->warning(keychainCategory, "take ownership " + item.reference + ": " + error.what());
                ++result.failed;
                uncopied = true;
            }
        }
        if (silent == items.size()) {
            result.alreadyOwned += static_cast<int64_t>(items.size());
            continue;
        }
        if (kept.empty()) {
            continue;
        }

        const std::string name = AccountConfig::keychainReference(UUID());
        const std::string secondaryName = name + ".secondary";
        int64_t writes = 0;
        for (const Kept& value : kept) {
            const std::string& target = value.secondary ? secondaryName : name;
            try {
                keychain.write(target, value.value);
                ++writes;
            } catch (const std::exception&) {
                logger_->error(keychainCategory, "take ownership could not write " + target);
                ++result.failed;
                uncopied = true;
            }
        }
        if (writes == 0) {
            continue;
        }
        // An account is only pointed at a set of items that holds every value it had.
        bool moved = false;
        if (!uncopied) {
            try {
                configStore_->mutate([&](AppConfig& stored) {
                    const auto it = std::find_if(stored.accounts.begin(), stored.accounts.end(),
                                                 [&](const AccountConfig& a) { return a.id == account.id; });
                    if (it == stored.accounts.end()) {
                        throw ChangeRefused{};
                    }
                    it->keychainReferenceOverride = name;
                });
                moved = true;
            } catch (const ChangeRefused&) {
            } catch (const std::exception&) {
            }
        }
        if (moved) {
            result.moved += writes;
            logger_->info(keychainCategory, account.label + ": keys moved to an item this build owns");
        } else {
            deleteIgnoringFailure(keychain, name);
            deleteIgnoringFailure(keychain, secondaryName);
            result.failed += writes;
        }
    }
    return result;
}

} // namespace tw
