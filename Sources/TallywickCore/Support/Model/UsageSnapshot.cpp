// Building balance readings, copying builders, the computed members views and alerts read, and
// the JSON form.
#include "Support/Model/UsageSnapshot.hpp"

#include <utility>

namespace tw {

// Builds a usage snapshot from a remaining balance, derives percentages, balances and age from the
// stored fields, and converts the whole to and from JSON. A snapshot made here starts without
// spend, activity or projects; the `with` builders add those one at a time, each returning a
// changed copy, so calls can be chained. The computed members store nothing and follow the fields
// as they are when asked.
UsageSnapshot UsageSnapshot::fromRemaining(const UUID& accountID, ProviderID providerID, double remaining,
                                           std::optional<double> limit, UsageUnit unit, std::optional<Date> resetsAt,
                                           Date fetchedAt, std::string sourceLabel,
                                           std::optional<AccountIdentity> identity,
                                           std::vector<NamedWindow> extraWindows) {
    double used = 0;
    if (limit) {
        // With a limit of 20 and 5 remaining, 15 is used; with 25 remaining the difference is -5
        // and used stays 0. Without a limit, used is 0 too.
        const double difference = *limit - remaining;
        // A balance above its grant, or a NaN on either side, reads as nothing used.
        if (difference >= 0) {
            used = difference;
        }
    }
    UsageSnapshot snapshot;
    snapshot.accountID = accountID;
    snapshot.providerID = providerID;
    snapshot.used = used;
    snapshot.limit = limit;
    // Kept exactly as given, even above the limit, so `remainingValue` still answers 25 in the
    // case of a grant of 20.
    snapshot.remaining = remaining;
    snapshot.unit = unit;
    snapshot.resetsAt = resetsAt;
    snapshot.fetchedAt = fetchedAt;
    snapshot.sourceLabel = std::move(sourceLabel);
    snapshot.identity = std::move(identity);
    snapshot.extraWindows = std::move(extraWindows);
    return snapshot;
}

UsageSnapshot UsageSnapshot::withSpendSummary(std::optional<SpendSummary> summary) const {
    UsageSnapshot copy = *this;
    // An absent argument keeps the summary already there, so a failed or skipped extra read does
    // not erase it; these builders cannot clear a field.
    if (summary) {
        copy.spendSummary = std::move(summary);
    }
    return copy;
}

UsageSnapshot UsageSnapshot::withActivity(std::optional<ProviderActivity> newActivity) const {
    UsageSnapshot copy = *this;
    if (newActivity) {
        copy.activity = std::move(newActivity);
    }
    return copy;
}

UsageSnapshot UsageSnapshot::withProjects(std::optional<std::vector<ProjectUsage>> newProjects) const {
    UsageSnapshot copy = *this;
    if (newProjects) {
        copy.projects = std::move(newProjects);
    }
    return copy;
}

std::optional<double> UsageSnapshot::usedPercent() const {
    return detail::usedPercentOf(used, limit);
}

std::optional<double> UsageSnapshot::remainingValue() const {
    // A stated balance wins over one worked out from the limit, and is returned even when
    // negative.
    if (remaining) {
        return remaining;
    }
    if (limit) {
        const double left = *limit - used;
        // Overuse gives 0, not a negative balance: a limit of 20 with 23 used leaves 0. A NaN also
        // fails the comparison and gives 0.
        return left >= 0 ? left : 0.0;
    }
    return std::nullopt;
}

double UsageSnapshot::age(Date now) const {
    const double seconds = now.timeIntervalSince(fetchedAt);
    // A fetch time later than `now`, as after the clock is set back, counts as age 0 and so as
    // fresh.
    return seconds >= 0 ? seconds : 0.0;
}

bool UsageSnapshot::isStale(Date now, double threshold) const {
    // An age exactly equal to the threshold is not yet stale.
    return age(now) > threshold;
}

} // namespace tw

namespace tw {

// Keys and optionality have to match `decode`: a field written only when present must be read as
// optional there.
void UsageSnapshot::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("accountID", accountID);
    c.encode("providerID", providerID);
    c.encode("used", used);
    c.encodeIfPresent("limit", limit);
    c.encodeIfPresent("remaining", remaining);
    c.encode("unit", unit);
    c.encodeIfPresent("resetsAt", resetsAt);
    c.encode("fetchedAt", fetchedAt);
    c.encode("sourceLabel", sourceLabel);
    c.encodeIfPresent("identity", identity);
    c.encode("extraWindows", extraWindows);
    c.encodeIfPresent("spendSummary", spendSummary);
    c.encodeIfPresent("activity", activity);
    c.encode("quotaNeedsApproval", quotaNeedsApproval);
    c.encodeIfPresent("domains", domains);
    c.encodeIfPresent("projects", projects);
}

UsageSnapshot UsageSnapshot::decode(const JSONDecoder::KeyedContainer& c) {
    UsageSnapshot snapshot;
    snapshot.accountID = c.decode<UUID>("accountID");
    snapshot.providerID = c.decode<ProviderID>("providerID");
    snapshot.used = c.decode<double>("used");
    snapshot.limit = c.decodeIfPresent<double>("limit");
    snapshot.remaining = c.decodeIfPresent<double>("remaining");
    snapshot.unit = c.decode<UsageUnit>("unit");
    snapshot.resetsAt = c.decodeIfPresent<Date>("resetsAt");
    snapshot.fetchedAt = c.decode<Date>("fetchedAt");
    snapshot.sourceLabel = c.decode<std::string>("sourceLabel");
    snapshot.identity = c.decodeIfPresent<AccountIdentity>("identity");
    // Required even when there are no extra windows, since `encode` writes the empty list too.
    snapshot.extraWindows = c.decode<std::vector<NamedWindow>>("extraWindows");
    snapshot.spendSummary = c.decodeIfPresent<SpendSummary>("spendSummary");
    snapshot.activity = c.decodeIfPresent<ProviderActivity>("activity");
    snapshot.quotaNeedsApproval = c.decode<bool>("quotaNeedsApproval");
    snapshot.domains = c.decodeIfPresent<std::vector<DomainRecord>>("domains");
    snapshot.projects = c.decodeIfPresent<std::vector<ProjectUsage>>("projects");
    return snapshot;
}

} // namespace tw
