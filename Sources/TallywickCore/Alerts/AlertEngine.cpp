// The four alert rules, their keys and texts, and the cycle identity of a snapshot.
#include "Alerts/AlertEngine.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Numeric.hpp"
#include "Support/Model/Formatting.hpp"
#include "Support/Model/ISO8601.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

namespace tw {

namespace {

// Turns one snapshot into the notifications that the ledger does not yet hold. evaluate works out
// the cycle identity once and hands it to the used and waste rules; revenueAlerts derives the same
// identity itself, and domainAlerts uses the fixed "domains" cycle that cycleIdentity gives for
// such a snapshot. Each rule builds a key, asks the ledger about it, and only then writes title
// and body. The ledger is read and not changed here, so until the returned keys are marked in it,
// the same input yields the same alerts again.
constexpr std::string_view separator = " \u00B7 "; // " · "
constexpr std::string_view minusSign = "\u2212";   // "−"
constexpr double secondsPerDay = 86400;
constexpr std::string_view domainsCycle = "domains";

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            text += separator;
        }
        text += parts[i];
    }
    return text;
}

struct Threshold {
    double value = 0;
    std::string key;
};

// The usable thresholds in ascending order; a threshold that is not finite or whose whole part
// does not fit a 64-bit integer cannot name a key and is left out.
std::vector<Threshold> usableThresholds(const std::vector<double>& given) {
    std::vector<Threshold> thresholds;
    for (const double value : given) {
        if (const auto whole = exactInt64(value)) {
            thresholds.push_back({value, "used-" + NumberText::integer(*whole)});
        }
    }
    // usedAlerts looks for higher thresholds at later positions, and evaluate takes the last alert
    // as the highest, so both depend on this ascending order. NaN was dropped above, which keeps
    // the comparison a valid ordering.
    std::stable_sort(thresholds.begin(), thresholds.end(),
                     [](const Threshold& a, const Threshold& b) { return a.value < b.value; });
    return thresholds;
}

// Returns every crossed threshold that is not silenced, lowest first; evaluate then cuts the list
// down to the highest. With 96 used of 120 the percentage is 80, so a threshold of 80 is crossed
// and one of 95 is not.
std::vector<PendingAlert> usedAlerts(const AccountConfig& account, const UsageSnapshot& snapshot,
                                     const Projection& projection, const AlertSettings& settings,
                                     const AlertLedger& ledger, const std::string& cycle, Date now) {
    std::vector<PendingAlert> alerts;
    // Written as a negated comparison so that a NaN limit is turned away together with zero and
    // negative ones, before the division.
    if (!snapshot.limit || !(*snapshot.limit > 0)) {
        return alerts;
    }
    // The clamp below holds overuse at 100, so 130 used of 100 reads as 100% and a threshold of
    // 120 is never crossed.
    const double ratio = snapshot.used / *snapshot.limit * 100;
    // NaN (a NaN reading) counts as nothing used.
    const double percent = std::isnan(ratio) ? 0 : std::clamp(ratio, 0.0, 100.0);
    const std::vector<Threshold> thresholds = usableThresholds(settings.usedThresholds);
    for (std::size_t i = 0; i < thresholds.size(); ++i) {
        const Threshold& threshold = thresholds[i];
        if (!(threshold.value <= percent)) {
            continue;
        }
        // A threshold passed over by a higher one already announced stays silent for the cycle.
        bool silenced = ledger.hasFired(account.id, cycle, threshold.key);
        // If "used-95" has fired and usage then drops from 96% to 85%, the 80 threshold still
        // counts as crossed but stays silent. Equal values are passed over because they share the
        // key already looked up.
        for (std::size_t j = i + 1; j < thresholds.size() && !silenced; ++j) {
            silenced = thresholds[j].value > threshold.value && ledger.hasFired(account.id, cycle, thresholds[j].key);
        }
        if (silenced) {
            continue;
        }
        // The title states the usage reached, not the threshold, and cuts off the fraction: 94.9
        // reads as "94% used".
        std::string title = account.label + " is " + NumberText::integer(truncInt64(percent)) + "% used";
        alerts.push_back({account.id, AlertKind::usedThreshold, threshold.key, std::move(title),
                          AlertEngine::usedBody(snapshot, projection, now)});
    }
    return alerts;
}

// Raises the alert only when the projection leaves enough unused, the reset is near enough and the
// cycle has no "waste" key yet. The cheap state checks come first, so percent() and amount() are
// read only for an unused-at-reset projection.
std::optional<PendingAlert> wasteAlert(const AccountConfig& account, const UsageSnapshot& snapshot,
                                       const Projection& projection, const AlertSettings& settings,
                                       const AlertLedger& ledger, const std::string& cycle, Date now) {
    if (!projection.isUnusedAtReset() || !snapshot.resetsAt) {
        return std::nullopt;
    }
    // The whole number serves the title, while the threshold is compared with the unrounded
    // percentage: at a threshold of 25, 24.9 stays silent and 25.7 is announced as 25%.
    const auto wholePercent = exactInt64(projection.percent());
    if (!wholePercent || !(projection.percent() >= settings.wasteThreshold)) {
        return std::nullopt;
    }
    const double days = snapshot.resetsAt->timeIntervalSince(now) / secondsPerDay;
    // Days are fractional, so a lead of 3 admits a reset 72 hours away but not one 73 hours away.
    // A reset already past gives a negative number and no alert.
    if (!(days >= 0 && days <= static_cast<double>(settings.wasteLeadDays))) {
        return std::nullopt;
    }
    // The key carries no amount, so a projection that changes later in the cycle does not announce
    // the waste again.
    if (ledger.hasFired(account.id, cycle, "waste")) {
        return std::nullopt;
    }
    std::string title = account.label + " will waste " + NumberText::integer(*wholePercent) + "% of its pool";
    std::string body = "About " + Formatting::amount(projection.amount(), snapshot.unit) + " look set to expire " +
                       Formatting::relative(*snapshot.resetsAt, now) + ". Move work onto this account.";
    return PendingAlert{account.id, AlertKind::projectedWaste, "waste", std::move(title), std::move(body)};
}

// The order must stay descending, because domainAlerts keeps the last threshold that still fits.
// An unset autoRenew does not equal true, so a domain with unknown renewal gets the 30-day warning
// too.
std::vector<int64_t> renewalThresholds(const DomainRecord& record) {
    if (record.autoRenew == true) {
        return {7, 0};
    }
    return {30, 7, 0};
}

std::string domainTitleEnding(int64_t days) {
    if (days < 0) {
        return "expired";
    }
    if (days == 0) {
        return "expires today";
    }
    if (days == 1) {
        return "expires tomorrow";
    }
    return "expires in " + NumberText::integer(days) + " days";
}

// Three states are told apart: unknown gives a plain request to renew, while a known true or false
// says how auto-renewal is set.
std::string_view domainBodyOpening(std::optional<bool> autoRenew) {
    if (!autoRenew) {
        return "Renew it at ";
    }
    return *autoRenew ? "Set to auto-renew: check the card on file at " : "Auto-renew is off at ";
}

} // namespace

// The tests run from the most specific to the general: domain data wins even when a reset time is
// present, and the reset time names the cycle only when no earlier case applies.
std::string AlertEngine::cycleIdentity(const UsageSnapshot& snapshot) {
    if (snapshot.domains) {
        return std::string(domainsCycle);
    }
    // A limit of zero or below counts as no limit, so such a feed can still be "revenue". A
    // positive limit without a reset falls through to "prepaid".
    const bool hasLimit = snapshot.limit && *snapshot.limit > 0;
    if (snapshot.spendSummary && snapshot.spendSummary->recent && !snapshot.resetsAt && !hasLimit) {
        return "revenue";
    }
    if (!snapshot.resetsAt) {
        return "prepaid";
    }
    return ISO8601::string(*snapshot.resetsAt);
}

// The expiry is part of the key because the "domains" cycle never changes: a renewal moves the
// expiry, and with it come fresh keys for every band.
std::string AlertEngine::domainKey(const DomainRecord& record, int64_t threshold) {
    std::string key = record.name;
    key += '@';
    key += record.expiresAt ? ISO8601::string(*record.expiresAt) : std::string("none");
    key += '#';
    key += NumberText::integer(threshold);
    return key;
}

// Shares renewalThresholds and domainKey with domainAlerts, so the two cannot disagree on a key. A
// record set to auto-renew yields two keys, any other three, including bands not yet reached.
std::set<std::string> AlertEngine::domainKeys(std::span<const DomainRecord> records) {
    std::set<std::string> keys;
    for (const DomainRecord& record : records) {
        for (const int64_t threshold : renewalThresholds(record)) {
            keys.insert(domainKey(record, threshold));
        }
    }
    return keys;
}

std::string AlertEngine::usedBody(const UsageSnapshot& snapshot, const Projection& projection, Date now) {
    std::vector<std::string> parts;
    // A reported remainder wins over the computed one. Otherwise 130 used of 100 gives 0 left
    // instead of -30, and a missing limit counts as 0.
    const double left =
        snapshot.remaining ? *snapshot.remaining : std::max(snapshot.limit.value_or(0) - snapshot.used, 0.0);
    parts.push_back(Formatting::amount(left, snapshot.unit) + " left");
    if (projection.isEmptyAt() || projection.isExhaustsBeforeReset()) {
        if (const auto empty = projection.date()) {
            parts.push_back("empty " + Formatting::relative(*empty, now));
        }
    }
    if (snapshot.resetsAt) {
        parts.push_back("resets " + Formatting::relative(*snapshot.resetsAt, now));
    }
    return joined(parts);
}

std::vector<PendingAlert> AlertEngine::revenueAlerts(const AccountConfig& account, const UsageSnapshot& snapshot,
                                                     const AlertSettings& settings, const AlertLedger& ledger,
                                                     Date now) {
    std::vector<PendingAlert> alerts;
    if (!snapshot.spendSummary || !snapshot.spendSummary->recent) {
        return alerts;
    }
    const std::string cycle = cycleIdentity(snapshot);
    // These pointers refer into the snapshot's own list, which is const and outlives this call, so
    // sorting moves no event records.
    std::vector<const RecentActivity*> chosen;
    // Without the age limit an empty ledger would let every listed event of a chosen kind raise an
    // alert. An event exactly 86400 seconds old still qualifies.
    for (const RecentActivity& activity : *snapshot.spendSummary->recent) {
        // An event stamped after now (a clock ahead of ours) is as fresh as it gets.
        if (settings.revenueKinds.contains(activity.kind) && now.timeIntervalSince(activity.at) <= secondsPerDay &&
            !ledger.hasFired(account.id, cycle, activity.id)) {
            chosen.push_back(&activity);
        }
    }
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const RecentActivity* a, const RecentActivity* b) { return a->at < b->at; });
    for (const RecentActivity* activity : chosen) {
        std::vector<std::string> parts;
        // A recurring change takes precedence over the one-off amount, and a delta of zero is
        // still shown, with a plus sign. A zero amount is left out, so the body is then the detail
        // alone.
        if (activity->mrrDelta) {
            const double delta = *activity->mrrDelta;
            // The sign is written separately and the magnitude formatted without it, so that a
            // decrease does not carry two signs.
            parts.push_back(std::string(delta >= 0 ? "+" : minusSign) +
                            Formatting::amount(std::fabs(delta), activity->currencyCode) + "/mo");
        } else if (activity->amount != 0) {
            parts.push_back(Formatting::amount(std::fabs(activity->amount), activity->currencyCode));
        }
        parts.push_back(activity->detail);
        alerts.push_back({account.id, AlertKind::revenue, activity->id,
                          activity->title + std::string(separator) + account.label, joined(parts)});
    }
    return alerts;
}

std::vector<PendingAlert> AlertEngine::domainAlerts(const AccountConfig& account, const UsageSnapshot& snapshot,
                                                    const std::set<std::string>& acknowledged,
                                                    const AlertLedger& ledger, Date now) {
    std::vector<PendingAlert> alerts;
    if (!snapshot.domains) {
        return alerts;
    }
    const Calendar calendar = Calendar::tallywick();
    for (const DomainRecord& record : *snapshot.domains) {
        if (acknowledged.contains(record.acknowledgementKey())) {
            continue;
        }
        // A record for which no day count can be given raises nothing.
        const std::optional<int64_t> days = record.daysLeft(now, calendar);
        if (!days) {
            continue;
        }
        // The band is the smallest threshold at or above the days left; thresholds run downwards.
        std::optional<int64_t> band;
        // With 5 days left and thresholds 30, 7, 0, the band becomes 30, then 7, and 0 no longer
        // fits, so 7 stays. An expired domain at -2 ends in band 0; at 40 days no band is set.
        for (const int64_t threshold : renewalThresholds(record)) {
            if (threshold >= *days) {
                band = threshold;
            }
        }
        if (!band) {
            continue;
        }
        // The key names the band and not the days left, so going from 6 days to 5 finds the same
        // key and stays silent once it is marked.
        std::string key = domainKey(record, *band);
        if (ledger.hasFired(account.id, domainsCycle, key)) {
            continue;
        }
        alerts.push_back({account.id, AlertKind::domainRenewal, std::move(key),
                          record.name + " " + domainTitleEnding(*days),
                          std::string(domainBodyOpening(record.autoRenew)) + account.label + "."});
    }
    return alerts;
}

std::vector<PendingAlert> AlertEngine::evaluate(const AccountConfig& account, const UsageSnapshot& snapshot,
                                                const Projection& projection, const AlertSettings& settings,
                                                const AlertLedger& ledger, Date now) {
    if (!settings.enabled || !account.alertsEnabled) {
        return {};
    }
    const std::string cycle = cycleIdentity(snapshot);
    std::vector<PendingAlert> alerts = usedAlerts(account, snapshot, projection, settings, ledger, cycle, now);
    // One evaluation announces only the highest crossed threshold; thresholds sharing its whole
    // part share its key and stay with it.
    if (!alerts.empty()) {
        // A copy is needed, since erase_if moves and destroys elements of the vector the key lives
        // in. A first reading of 96% against 80 and 95 keeps only "used-95".
        const std::string highest = alerts.back().key;
        std::erase_if(alerts, [&](const PendingAlert& alert) { return alert.key != highest; });
    }
    if (auto waste = wasteAlert(account, snapshot, projection, settings, ledger, cycle, now)) {
        alerts.push_back(std::move(*waste));
    }
    for (PendingAlert& alert : revenueAlerts(account, snapshot, settings, ledger, now)) {
        alerts.push_back(std::move(alert));
    }
    for (PendingAlert& alert : domainAlerts(account, snapshot, settings.acknowledgedDomains, ledger, now)) {
        alerts.push_back(std::move(alert));
    }
    return alerts;
}

} // namespace tw
