// The application model's actions on accounts, keys, settings and exports. Each goes through the
// coordinator or the keychain off the GUI thread, reloads what is published and leaves one sentence
// in `actionError` when it fails. While sample data is shown the account-changing ones refuse.
#include "Model/AppModel.hpp"

#include "DiagnosticExport.hpp"
#include "Foundation/FileManager.hpp"
#include "Foundation/NumberText.hpp"
#include "MagnificConnect.hpp"
#include "Model/NotificationPresenter.hpp"
#include "Providers/AccountSettings.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/Diagnostics/DiagnosticReport.hpp"
#include "Support/Model/Formatting.hpp"
#include "Support/Model/TallywickVersion.hpp"

#include <cmath>
#include <map>

namespace tw {

namespace {

void finish(const std::function<void()>& done) {
    if (done) {
        done();
    }
}

} // namespace

// --- Refreshing one account ----------------------------------------------------------------------

void AppModel::refreshAccount(const UUID& accountID) {
    if (showsSampleData_) {
        refresh(true);
        return;
    }
    refreshOneAccount(accountID, false);
}

void AppModel::grantKeychainAccess(const UUID& accountID) {
    if (showsSampleData_) {
        return;
    }
    // The one refresh that may show the keychain's approval dialog.
    refreshOneAccount(accountID, true);
}

void AppModel::refreshOneAccount(const UUID& accountID, bool allowsInteraction) {
    std::shared_ptr<UsageCoordinator> coordinator = services_.coordinator;
    const Date at = now();
    inBackground<std::vector<PendingAlert>>(
        [coordinator, accountID, allowsInteraction, at] {
            return coordinator->refresh(accountID, allowsInteraction, RefreshReason::account, at);
        },
        [this](Attempt<std::vector<PendingAlert>> alerts) {
            reload([this, alerts = alerts.value.value_or(std::vector<PendingAlert>{})]() mutable {
                postAlerts(std::move(alerts), [] {});
            });
        });
}

// --- Magnific sign-in ----------------------------------------------------------------------------

void AppModel::connectMagnific(const UUID& accountID, std::function<void(bool)> done) {
    const auto answer = [done](bool connected) {
        if (done) {
            done(connected);
        }
    };
    if (refuseInSampleMode()) {
        answer(false);
        return;
    }
    std::shared_ptr<UsageCoordinator> coordinator = services_.coordinator;
    std::shared_ptr<const HTTPAPI> http = services_.http;
    std::shared_ptr<const LoggerAPI> logger = services_.logger;
    std::shared_ptr<const KeychainAPI> keychain = services_.keychain;
    auto signIn = services_.signIn;
    inBackground<bool>(
        [coordinator, http, logger, keychain, signIn, accountID] {
            const MagnificGrant grant = signIn(*http, *logger);
            const std::string text = MagnificConnect::encode(grant);
            coordinator->updateSecret(accountID, text, true, *keychain);
            // The sign-in can take minutes; an account removed meanwhile kept nothing (the store
            // skips an unknown account, and a removal after the write deleted the item again).
            if (!coordinator->config().account(accountID)) {
                throw MessageError(std::string(removedDuringSignInText));
            }
            return true;
        },
        [this, accountID, answer](Attempt<bool> connected) { afterAccountWrite(accountID, connected.error, answer); });
}

// After a write to one account: its failure becomes the action's sentence; a success reloads,
// refreshes that account, clears the sentence and answers true.
void AppModel::afterAccountWrite(const UUID& accountID, const std::optional<std::string>& error,
                                 std::function<void(bool)> then) {
    if (error) {
        setActionError(error);
        then(false);
        return;
    }
    reload([this, accountID, then = std::move(then)] {
        refreshAccount(accountID);
        setActionError(std::nullopt);
        then(true);
    });
}

// --- Keys ----------------------------------------------------------------------------------------

void AppModel::updateSecret(const UUID& accountID, std::string secret, bool secondary, std::function<void()> done) {
    if (refuseInSampleMode()) {
        finish(done);
        return;
    }
    std::shared_ptr<UsageCoordinator> coordinator = services_.coordinator;
    std::shared_ptr<const KeychainAPI> keychain = services_.keychain;
    inBackground<bool>(
        [coordinator, keychain, accountID, secret = std::move(secret), secondary] {
            coordinator->updateSecret(accountID, secret, secondary, *keychain);
            return true;
        },
        [this, accountID, done = std::move(done)](Attempt<bool> stored) {
            afterAccountWrite(accountID, stored.error, [done](bool) { finish(done); });
        });
}

void AppModel::storedValue(const UUID& accountID, bool secondary,
                           std::function<void(const std::optional<std::string>&)> done) {
    const std::optional<AccountConfig> account = config_.account(accountID);
    if (!account) {
        done(std::nullopt);
        return;
    }
    const std::string reference = secondary ? account->secondaryKeychainReference() : account->keychainReference();
    std::shared_ptr<const KeychainAPI> keychain = services_.keychain;
    inBackground<std::optional<std::string>>([keychain, reference] { return keychain->read(reference, false); },
                                             // Absence and errors alike give none; a read error is never reported here.
                                             [done = std::move(done)](Attempt<std::optional<std::string>> value) {
                                                 done(value.value.value_or(std::nullopt));
                                             });
}

// --- Accounts ------------------------------------------------------------------------------------

void AppModel::removeAccount(const UUID& accountID, std::function<void()> done) {
    if (refuseInSampleMode()) {
        finish(done);
        return;
    }
    std::shared_ptr<UsageCoordinator> coordinator = services_.coordinator;
    std::shared_ptr<const KeychainAPI> keychain = services_.keychain;
    inBackground<std::optional<std::string>>(
        [coordinator, keychain, accountID] { return coordinator->removeAccount(accountID, *keychain); },
        [this, done = std::move(done)](Attempt<std::optional<std::string>> removed) {
            if (removed.error) {
                setActionError(removed.error);
                finish(done);
                return;
            }
            // The account is gone; a key the keyring kept is the user's to remove there.
            if (removed.value && *removed.value) {
                setActionError(*removed.value);
            }
            reload(done);
        });
}

void AppModel::updateAccount(const UUID& accountID, std::function<void(AccountConfig&)> change,
                             std::function<void()> done) {
    if (refuseInSampleMode()) {
        finish(done);
        return;
    }
    std::shared_ptr<UsageCoordinator> coordinator = services_.coordinator;
    inBackground<bool>(
        [coordinator, accountID, change = std::move(change)] {
            coordinator->updateAccount(change, accountID);
            return true;
        },
        [this, done = std::move(done)](Attempt<bool> saved) {
            // A refused save says why, and the reload shows what is really stored.
            if (saved.error) {
                setActionError(saved.error);
            }
            reload(done);
        });
}

void AppModel::moveAccounts(std::vector<UUID> accountIDs, UUID anchor, UsageCoordinator::Placement placement,
                            std::function<void()> done) {
    if (refuseInSampleMode()) {
        finish(done);
        return;
    }
    std::shared_ptr<UsageCoordinator> coordinator = services_.coordinator;
    inBackground<bool>([coordinator, accountIDs = std::move(accountIDs), anchor,
                        placement] { return coordinator->moveAccounts(accountIDs, anchor, placement); },
                       [this, done = std::move(done)](Attempt<bool> moved) {
                           if (moved.error) {
                               setActionError(moved.error);
                           } else if (!moved.value.value_or(false)) {
                               setActionError(std::string(staleMoveText));
                           }
                           reload(done);
                       });
}

// --- Settings ------------------------------------------------------------------------------------

void AppModel::updateConfig(std::function<void(AppConfig&)> change, std::function<void()> done) {
    std::shared_ptr<UsageCoordinator> coordinator = services_.coordinator;
    inBackground<UsageCoordinator::ConfigUpdate>(
        [coordinator, change = std::move(change)] { return coordinator->updateConfig(change); },
        [this, done = std::move(done)](Attempt<UsageCoordinator::ConfigUpdate> saved) {
            if (saved.error) {
                setActionError(saved.error);
            }
            // The window-bound refresh raises alerts like any refresh does, and they are posted so.
            std::vector<PendingAlert> alerts = saved.value ? saved.value->alerts : std::vector<PendingAlert>{};
            reload([this, alerts = std::move(alerts), done]() mutable {
                postAlerts(std::move(alerts), [done] { finish(done); });
            });
        });
}

void AppModel::setSpendWindow(const SpendWindow& window, std::function<void()> done) {
    // Compared with the newest pick still on its way, else with what is published, so that picking
    // the shown window again while another pick travels still wins over that pick.
    const SpendWindow& current = latestWindowPick_ ? *latestWindowPick_ : config_.display.spendWindow;
    if (window == current) {
        finish(done);
        return;
    }
    latestWindowPick_ = window;
    ++windowChangesInFlight_;
    assign(isChangingWindow_, true, &AppModel::isChangingWindowChanged);
    const uint64_t pick = windowPicks_->next();
    std::shared_ptr<Generation> picks = windowPicks_;
    // An older pick that reaches the store after a newer one leaves the window alone.
    updateConfig(
        [picks, pick, window](AppConfig& config) {
            if (picks->isCurrent(pick)) {
                config.display.spendWindow = window;
            }
        },
        [this, done = std::move(done)] { afterWindowChange(done); });
}

void AppModel::afterWindowChange(std::function<void()> done) {
    if (--windowChangesInFlight_ == 0) {
        latestWindowPick_.reset();
        assign(isChangingWindow_, false, &AppModel::isChangingWindowChanged);
    }
    finish(done);
}

// --- Connection test -----------------------------------------------------------------------------

void AppModel::testConnection(ProviderID providerID, std::string secret, std::string secondarySecret,
                              std::function<void(const ConnectionTest&)> done) {
    testConnection(providerID, std::move(secret), std::move(secondarySecret), {}, std::move(done));
}

void AppModel::testConnection(ProviderID providerID, std::string secret, std::string secondarySecret,
                              std::map<std::string, std::string> settings,
                              std::function<void(const ConnectionTest&)> done) {
    const ProviderDescriptor* descriptor = ProviderManifest::descriptor(providerID);
    if (!descriptor) {
        done(ConnectionTest::failure("This build has no implementation for that provider."));
        return;
    }
    std::map<std::string, std::string> overrides;
    // As the add does: only a second value that names a host is taken for the account's own host.
    if (descriptor->hostFromOverrideKey && UsageFetcher::hostComponent(secondarySecret)) {
        overrides[*descriptor->hostFromOverrideKey] = secondarySecret;
    }
    // A typed setting wins over a host that arrived as the second value.
    for (auto& [key, value] : AccountSettings::overrides(descriptor->settings, settings)) {
        overrides[key] = std::move(value);
    }
    // An empty field sends no key at all, never an empty one.
    std::optional<std::string> key = secret.empty() ? std::nullopt : std::optional<std::string>(std::move(secret));
    std::optional<std::string> second =
        secondarySecret.empty() ? std::nullopt : std::optional<std::string>(std::move(secondarySecret));
    std::shared_ptr<UsageCoordinator> coordinator = services_.coordinator;
    const Date at = now();
    inBackground<ConnectionTest>(
        [coordinator, descriptor, key, second, overrides, at] {
            const FetchOutcome outcome = coordinator->probe(*descriptor, key, second, overrides, at);
            if (outcome.snapshot) {
                return ConnectionTest::success(describeSnapshot(*outcome.snapshot, descriptor));
            }
            if (outcome.error) {
                return ConnectionTest::failure(detail::redactedText(*outcome.error));
            }
            return ConnectionTest::failure("The provider did not answer.");
        },
        [done = std::move(done)](Attempt<ConnectionTest> test) {
            done(test.value ? *test.value : ConnectionTest::failure(test.error.value_or("")));
        });
}

std::string AppModel::describeSnapshot(const UsageSnapshot& snapshot, const ProviderDescriptor* descriptor) {
    if (snapshot.spendSummary) {
        const SpendSummary& summary = *snapshot.spendSummary;
        return "Connected. " + Formatting::money(summary.windowValue, summary) + " over " +
               NumberText::integer(summary.windowDays) + " days.";
    }
    if (snapshot.remaining) {
        return "Connected. " + Formatting::amount(*snapshot.remaining, snapshot.unit) + " available.";
    }
    if (snapshot.limit) {
        const double left = *snapshot.limit - snapshot.used;
        // Over the limit, or a figure that is not a number, shows as nothing left.
        return "Connected. " + Formatting::amount(left > 0 ? left : 0, snapshot.unit) + " available.";
    }
    return "Connected to " + (descriptor ? descriptor->displayName : std::string("the provider")) + ".";
}

void AppModel::runInBackground(std::function<void(UsageCoordinator&, const KeychainAPI&)> work,
                               std::function<void()> then) {
    if (!services_.coordinator || !services_.keychain || !services_.dispatch) {
        return;
    }
    std::shared_ptr<UsageCoordinator> coordinator = services_.coordinator;
    std::shared_ptr<const KeychainAPI> keychain = services_.keychain;
    inBackground<bool>(
        [coordinator, keychain, work = std::move(work)] {
            work(*coordinator, *keychain);
            return true;
        },
        [then = std::move(then)](Attempt<bool>) {
            if (then) {
                then();
            }
        });
}

// --- Backup --------------------------------------------------------------------------------------

void AppModel::exportBackup(std::string passphrase, std::filesystem::path to,
                            std::function<void(const std::string&)> done) {
    std::shared_ptr<UsageCoordinator> coordinator = services_.coordinator;
    std::shared_ptr<const KeychainAPI> keychain = services_.keychain;
    inBackground<std::string>(
        [coordinator, keychain, passphrase = std::move(passphrase), to = std::move(to)] {
            const UsageCoordinator::ExportedBackup backup = coordinator->exportBackup(passphrase, *keychain);
            // Private from its creation: the file never exists with wider permissions, not even briefly.
            writeAtomically(to, backup.data, 0600);
            // The folder is named too: the file is wanted again on the other computer.
            const std::string where = to.filename().string() + " in " + to.parent_path().string();
            if (backup.skipped > 0) {
                return "Exported to " + where + ", without the keys of " + NumberText::integer(backup.skipped) +
                       " account(s) this build cannot open.";
            }
            return "Exported to " + where + ".";
        },
        [done = std::move(done)](Attempt<std::string> sentence) { done(sentence.value.value_or(*sentence.error)); });
}

// --- Support report ------------------------------------------------------------------------------

void AppModel::exportDiagnosticReport(std::function<void(const ExportOutcome&)> done) {
    // Gathered here, so the work off the GUI thread touches no model state.
    const std::string version = TallywickVersion::display();
    std::vector<DiagnosticReport::AccountLine> accounts;
    for (const AccountState& state : states_) {
        DiagnosticReport::AccountLine line;
        line.label = state.account.label;
        line.providerID = std::string(rawValue(state.account.providerID));
        line.enabled = state.account.enabled;
        line.hasSnapshot = state.snapshot.has_value();
        line.error = state.errorMessage;
        line.consecutiveFailures = state.consecutiveFailures;
        line.lastAttempt = state.lastAttemptAt;
        accounts.push_back(std::move(line));
    }
    std::vector<DiagnosticExport::Pair> environment = DiagnosticExport::environment(services_.bundlePath);
    environment.emplace_back("Accounts", NumberText::integer(static_cast<int64_t>(states_.size())));
    const std::string log = services_.debugLog ? services_.debugLog() : std::string();
    const std::optional<std::filesystem::path> crashes = services_.crashReportFolder;
    const Environment processEnvironment = services_.environment;
    const std::function<Date()> clock = clock_;
    inBackground<ExportOutcome>(
        [version, environment, accounts, log, crashes, processEnvironment, clock] {
            const Date at = clock();
            const std::string text = DiagnosticReport::render(version, environment, accounts, log,
                                                              DiagnosticExport::crashReports(crashes, 3), at);
            try {
                return ExportOutcome::written(
                    DiagnosticExport::write(text, DiagnosticReport::fileName(at), processEnvironment));
            } catch (const std::exception& error) {
                // The file system's own description: it names a path of the user's, no secret.
                return ExportOutcome::failed(error.what());
            }
        },
        [done = std::move(done)](Attempt<ExportOutcome> outcome) {
            done(outcome.value ? *outcome.value : ExportOutcome::failed(outcome.error.value_or("")));
        });
}

} // namespace tw
