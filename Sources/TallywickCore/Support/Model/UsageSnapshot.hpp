// The one result of every provider fetch: the headline amount against its limit or balance, when
// it resets, who the credentials belong to, extra quota windows, and optionally the spend summary,
// live activity, domains and projects. An immutable value; changed copies come from the builders.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/UUID.hpp"
#include "Providers/ProviderID.hpp"
#include "Providers/UsageUnit.hpp"
#include "Support/Model/AccountIdentity.hpp"
#include "Support/Model/DomainRecord.hpp"
#include "Support/Model/NamedWindow.hpp"
#include "Support/Model/ProjectUsage.hpp"
#include "Support/Model/ProviderActivity.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw {

// Fields in the order every provider fills them. Nothing is validated or normalised: a negative
// `remaining` (an overdrawn balance), `used` above `limit` or a zero limit are kept as given, and
// the computed members cope with them. A quota reported as a percentage uses unit `percent`,
// limit 100 and remaining 100 - used (0 when negative).
struct UsageSnapshot {
    UUID accountID{std::array<uint8_t, 16>{}};
    ProviderID providerID = ProviderID::magnific;
    // What is used of `limit`; a provider without a limit puts its main figure here.
    double used = 0;
    std::optional<double> limit;
    // What is left, as the provider reports it.
    std::optional<double> remaining;
    UsageUnit unit = UsageUnit::credits;
    // Absent for a balance that does not reset.
    std::optional<Date> resetsAt;
    Date fetchedAt;
    // The strategy that produced the reading, such as "stripe.balance-transactions".
    std::string sourceLabel;
    std::optional<AccountIdentity> identity;
    std::vector<NamedWindow> extraWindows;
    std::optional<SpendSummary> spendSummary;
    std::optional<ProviderActivity> activity;
    // The figures were read but not the plan quota, because reading it needs the user's approval.
    bool quotaNeedsApproval = false;
    std::optional<std::vector<DomainRecord>> domains;
    std::optional<std::vector<ProjectUsage>> projects;

    // A balance reading: `used` is limit - remaining when a limit is given and that is at least 0,
    // otherwise 0. No summary, activity, domains or projects; no approval needed.
    static UsageSnapshot fromRemaining(const UUID& accountID, ProviderID providerID, double remaining,
                                       std::optional<double> limit, UsageUnit unit, std::optional<Date> resetsAt,
                                       Date fetchedAt, std::string sourceLabel, std::optional<AccountIdentity> identity,
                                       std::vector<NamedWindow> extraWindows);

    // Copies with one field set. An absent argument keeps the current value: none of them clears.
    UsageSnapshot withSpendSummary(std::optional<SpendSummary> summary) const;
    UsageSnapshot withActivity(std::optional<ProviderActivity> activity) const;
    UsageSnapshot withProjects(std::optional<std::vector<ProjectUsage>> projects) const;

    // Share of `limit` used, always within 0 to 100 (a negative or NaN ratio gives 0); absent
    // unless the limit is greater than 0.
    std::optional<double> usedPercent() const;
    // `remaining` when reported (even negative); else limit - used, at least 0; else absent.
    std::optional<double> remainingValue() const;
    // A balance that never resets.
    bool isPrepaid() const { return !resetsAt; }
    // Seconds since the reading; 0 for a reading stamped in the future or a NaN difference.
    double age(Date now) const;
    // Strictly older than `threshold` seconds.
    bool isStale(Date now, double threshold) const;

    // Keys are the field names; absent optionals are left out. "accountID", "providerID", "used",
    // "unit", "fetchedAt", "sourceLabel", "extraWindows" and "quotaNeedsApproval" are required,
    // so a document written before a field existed does not decode. Dates follow the coder's strategy.
    void encode(JSONEncoder::KeyedContainer& c) const;
    static UsageSnapshot decode(const JSONDecoder::KeyedContainer& c);

    bool operator==(const UsageSnapshot&) const = default;
};

} // namespace tw
