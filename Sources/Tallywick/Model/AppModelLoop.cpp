// The application model's engine room: start and stop, the scheduling loop and its pause across
// sleep, the one refresh task with its single pending user rerun, reload and publishing, the
// notifications of new alerts, the widget snapshot with its throttled reload signal, the update
// check and the self-metrics sampler.
#include "Model/AppModel.hpp"

#include "Concurrency/Task.hpp"
#include "Foundation/URL.hpp"
#include "Model/NotificationPresenter.hpp"
#include "Model/SleepWakeMonitor.hpp"
#include "Model/WidgetCenter.hpp"
#include "Support/Catalogue/SampleData.hpp"
#include "Support/Diagnostics/UpdateCheck.hpp"
#include "Support/Model/TallywickVersion.hpp"
#include "Support/Popover/RefreshPass.hpp"
#include "Support/Widget/WidgetSnapshot.hpp"
#include "WidgetSnapshotStore.hpp"

#include <charconv>

namespace tw {

namespace {

// The running build as a base-10 whole number, an optional sign allowed; absent otherwise.
std::optional<int64_t> buildNumber(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

struct Round {
    AppConfig config;
    std::vector<AccountState> states;
};

} // namespace

// --- Start and stop ------------------------------------------------------------------------------

void AppModel::start(std::function<void()> loaded) {
    stopped_ = false;
    reload([this, loaded = std::move(loaded)] {
        if (loaded) {
            loaded();
        }
        std::shared_ptr<NotificationPresenter> notifier = services_.notifier;
        inBackground<bool>(
            [notifier] {
                if (notifier) {
                    notifier->requestAuthorizationIfNeeded();
                }
                return true;
            },
            [this](Attempt<bool>) {
                refresh(false);
                // The check runs while the first refresh is under way; the loop starts after it.
                checkForUpdate([this](const std::optional<AvailableUpdate>&) { startTicking(); });
            });
    });
    observeSleepAndWake();
}

void AppModel::stop() {
    stopped_ = true;
    cancelTick();
    if (refreshTask_) {
        refreshTask_->cancelled = true;
        refreshTask_->stop.request_stop();
    }
    stopSamplingMetrics();
}

// --- Scheduling loop and sleep -------------------------------------------------------------------

void AppModel::cancelTick() {
    if (tickTask_) {
        tickTask_->cancelled = true;
        scheduler_->cancel(tickTask_->timer);
    }
}

void AppModel::startTicking() {
    cancelTick();
    // A start sequence or a wake that finishes after stop() brings no loop back.
    if (stopped_) {
        return;
    }
    tickTask_ = std::make_shared<Ticket>();
    tick(tickTask_);
}

void AppModel::tick(const std::shared_ptr<Ticket>& ticket) {
    if (ticket->cancelled) {
        return;
    }
    std::shared_ptr<UsageCoordinator> coordinator = services_.coordinator;
    const Date at = now();
    inBackground<double>([coordinator, at] { return coordinator->nextRefreshDelay(at); },
                         [this, ticket](Attempt<double> delay) {
                             if (ticket->cancelled) {
                                 return;
                             }
                             const double sleep = loopSleep(delay.value.value_or(shortestLoopSleep));
                             ticket->timer = scheduler_->schedule(sleep, [this, ticket] { afterLoopSleep(ticket); });
                         });
}

void AppModel::afterLoopSleep(const std::shared_ptr<Ticket>& ticket) {
    if (ticket->cancelled) {
        return;
    }
    if (now().timeIntervalSince(updateCheckedAt_) > updateCheckSpacing) {
        checkForUpdate([this, ticket](const std::optional<AvailableUpdate>&) {
            if (ticket->cancelled) {
                return;
            }
            refresh(false);
            tick(ticket);
        });
        return;
    }
    refresh(false);
    tick(ticket);
}

void AppModel::observeSleepAndWake() {
    if (observingSleep_ || !services_.sleepWake) {
        return;
    }
    observingSleep_ = true;
    connect(services_.sleepWake.get(), &SleepWakeMonitor::willSleep, this, &AppModel::machineWillSleep);
    connect(services_.sleepWake.get(), &SleepWakeMonitor::didWake, this, &AppModel::machineDidWake);
}

void AppModel::machineWillSleep() {
    cancelTick();
}

void AppModel::machineDidWake() {
    cancelTick();
    // The wait sits where the loop does, so a sleep or a later wake within it calls it off.
    auto ticket = std::make_shared<Ticket>();
    tickTask_ = ticket;
    ticket->timer = scheduler_->schedule(wakeDelay, [this, ticket] {
        if (ticket->cancelled) {
            return;
        }
        refresh(false);
        startTicking();
    });
}

// --- Refresh -------------------------------------------------------------------------------------

void AppModel::refresh(bool userInitiated) {
    if (showsSampleData_) {
        reload();
        return;
    }
    if (isRefreshing_) {
        // User requests collapse into one forced rerun; background ones are left to the next turn.
        pendingUserRefresh_ = pendingUserRefresh_ || userInitiated;
        return;
    }
    assign(isRefreshing_, true, &AppModel::isRefreshingChanged);
    auto ticket = std::make_shared<Ticket>();
    refreshTask_ = ticket;
    std::shared_ptr<UsageCoordinator> coordinator = services_.coordinator;
    const Date at = now();
    const std::stop_token token = ticket->stop.get_token();
    inBackground<std::vector<PendingAlert>>(
        [coordinator, userInitiated, at, token] {
            // The keychain never asks the user during a refresh of due accounts.
            return withCancellationScope(token, [&] { return coordinator->refreshDue(userInitiated, false, at); });
        },
        [this, ticket, at](Attempt<std::vector<PendingAlert>> alerts) {
            if (ticket->cancelled) {
                return;
            }
            reload([this, ticket, at, alerts = alerts.value.value_or(std::vector<PendingAlert>{})]() mutable {
                if (ticket->cancelled) {
                    return;
                }
                switch (RefreshPass::outcome(states_, at)) {
                case RefreshPass::Outcome::fetchedNothing:
                    break;
                case RefreshPass::Outcome::someSucceeded:
                    assign(lastPassFailed_, false, &AppModel::lastRefreshAtChanged);
                    break;
                case RefreshPass::Outcome::everyFetchFailed:
                    assign(lastPassFailed_, true, &AppModel::lastRefreshAtChanged);
                    break;
                }
                assign(lastRefreshAt_, std::optional<Date>(now()), &AppModel::lastRefreshAtChanged);
                postAlerts(std::move(alerts), [this, ticket] {
                    if (ticket->cancelled) {
                        return;
                    }
                    assign(isRefreshing_, false, &AppModel::isRefreshingChanged);
                    if (pendingUserRefresh_) {
                        pendingUserRefresh_ = false;
                        refresh(true);
                    }
                });
            });
        });
}

void AppModel::postAlerts(std::vector<PendingAlert> alerts, std::function<void()> then) {
    std::shared_ptr<NotificationPresenter> notifier = services_.notifier;
    if (!notifier || alerts.empty()) {
        then();
        return;
    }
    inBackground<bool>(
        [notifier, alerts = std::move(alerts)] {
            // One after another, so the bubbles appear in the order of the list.
            for (const PendingAlert& alert : alerts) {
                notifier->post(alert);
            }
            return true;
        },
        [then = std::move(then)](Attempt<bool>) { then(); });
}

// --- Reload and publishing -----------------------------------------------------------------------

void AppModel::reload(std::function<void()> done) {
    const uint64_t generation = reloads_.next();
    const bool sample = showsSampleData_;
    const Date at = now();
    std::shared_ptr<UsageCoordinator> coordinator = services_.coordinator;
    // Configuration and states are read in one round, so the two published values belong together.
    inBackground<Round>(
        [coordinator, sample, at] {
            Round round;
            round.config = coordinator->config();
            if (!sample) {
                round.states = coordinator->states(at);
            }
            return round;
        },
        [this, generation, sample, at, done = std::move(done)](Attempt<Round> round) {
            // A reload that a newer one overtook publishes nothing: the newer one has fresher values.
            if (round.value && reloads_.isCurrent(generation)) {
                if (sample) {
                    const AppConfig& stored = round.value->config;
                    publish(SampleData::config(sampleDisplayOverride_.value_or(stored.display),
                                               stored.alerts.acknowledgedDomains),
                            SampleData::states(at));
                } else {
                    publish(std::move(round.value->config), std::move(round.value->states));
                }
            }
            if (done) {
                done();
            }
        });
}

void AppModel::publish(AppConfig config, std::vector<AccountState> states) {
    assign(config_, std::move(config), &AppModel::configChanged);
    assign(states_, std::move(states), &AppModel::statesChanged);
    publishWidgetSnapshot();
}

void AppModel::publishWidgetSnapshot() {
    if (showsSampleData_ || !services_.widgetStore) {
        return; // made-up figures never reach the widget
    }
    const Date at = now();
    auto snapshot = std::make_shared<WidgetSnapshot>(states_, spendWindowTitle(), spendWindowDays(),
                                                     spendWindowInterval(), config_.display.staleAfter, at);
    std::shared_ptr<WidgetSnapshotStore> store = services_.widgetStore;
    inBackground<bool>([store, snapshot] { return store->write(*snapshot); },
                       [this](Attempt<bool> written) {
                           // Nothing new on disk, or a reload already waits and will pick the new file up.
                           if (!written.value.value_or(false) || pendingWidgetReload_ != 0) {
                               return;
                           }
                           double delay = 0;
                           if (lastWidgetReload_) {
                               delay =
                                   std::max(0.0, timelineReloadSpacing - now().timeIntervalSince(*lastWidgetReload_));
                           }
                           pendingWidgetReload_ = scheduler_->schedule(delay, [this] {
                               lastWidgetReload_ = now();
                               pendingWidgetReload_ = 0;
                               if (services_.widgetCenter) {
                                   services_.widgetCenter->reloadAllTimelines();
                               }
                           });
                       },
                       /*serial=*/true);
}

// --- Update check --------------------------------------------------------------------------------

void AppModel::checkForUpdate(std::function<void(const std::optional<AvailableUpdate>&)> done) {
    updateCheckedAt_ = now(); // before anything can fail, so a failing site is not asked again at once
    const std::optional<URL> site = URL::make(services_.updateSite);
    const std::optional<int64_t> build = buildNumber(TallywickVersion::build());
    if (!site || site->scheme() != "https" || !build) {
        if (done) {
            done(std::nullopt);
        }
        return;
    }
    std::shared_ptr<const HTTPAPI> http = services_.http;
    inBackground<std::optional<AvailableUpdate>>(
        [http, site = *site, build = *build] { return UpdateCheck::fetch(site, *http, build); },
        [this, done = std::move(done)](Attempt<std::optional<AvailableUpdate>> offer) {
            // A failed or empty answer withdraws an earlier offer.
            assign(availableUpdate_, offer.value.value_or(std::nullopt), &AppModel::availableUpdateChanged);
            if (done) {
                done(availableUpdate_);
            }
        });
}

// --- Self-metrics --------------------------------------------------------------------------------

void AppModel::startSamplingMetrics() {
    if (metricsTimer_ != 0 || !services_.sampleMetrics) {
        return;
    }
    assign(selfMetrics_, services_.sampleMetrics(now()), &AppModel::selfMetricsChanged);
    metricsTimer_ = scheduler_->schedule(metricsPeriod, [this] { sampleMetricsNow(); });
}

void AppModel::sampleMetricsNow() {
    // A failed reading publishes none and the sampler keeps going.
    assign(selfMetrics_, services_.sampleMetrics(now()), &AppModel::selfMetricsChanged);
    metricsTimer_ = scheduler_->schedule(metricsPeriod, [this] { sampleMetricsNow(); });
}

void AppModel::stopSamplingMetrics() {
    scheduler_->cancel(metricsTimer_);
    metricsTimer_ = 0;
}

} // namespace tw
