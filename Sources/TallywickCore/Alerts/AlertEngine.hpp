// Decides which notifications one freshly fetched snapshot calls for: a used threshold crossed, a
// pool that will lapse partly unused, a payment event worth interrupting for, a domain about to
// expire. Pure functions; the caller marks the returned keys in the ledger under the snapshot's
// cycle identity, which is what keeps each alert to once per cycle.
#pragma once

#include "Alerts/AlertLedger.hpp"
#include "Alerts/PendingAlert.hpp"
#include "Config/AccountConfig.hpp"
#include "Config/AlertSettings.hpp"
#include "Foundation/Date.hpp"
#include "Projection/Projection.hpp"
#include "Support/Model/DomainRecord.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace tw {

struct AlertEngine {
    // The alerts to post, in the order used threshold, waste, revenue (oldest first), domains (list
    // order), with at most one used threshold. Empty when alerts are off globally or for the account.
    static std::vector<PendingAlert> evaluate(const AccountConfig& account, const UsageSnapshot& snapshot,
                                              const Projection& projection, const AlertSettings& settings,
                                              const AlertLedger& ledger, Date now);

    // The period within which a key fires at most once: "domains" for a registrar reading,
    // "revenue" for a revenue feed without a reset or limit, "prepaid" without a reset, else the
    // reset time as ISO 8601 text, so that each reset opens a new cycle.
    static std::string cycleIdentity(const UsageSnapshot& snapshot);

    // "name@<expiry ISO 8601 or none>#<threshold>".
    static std::string domainKey(const DomainRecord& record, int64_t threshold);
    // Every key the domain rule can produce for these records, all bands of each record.
    static std::set<std::string> domainKeys(std::span<const DomainRecord> records);

    // The steps of `evaluate`, separate so that each can be read on its own.
    // "<left> left · empty in 2d · resets in 5d"; relative times are measured from `now`.
    static std::string usedBody(const UsageSnapshot& snapshot, const Projection& projection, Date now);
    static std::vector<PendingAlert> revenueAlerts(const AccountConfig& account, const UsageSnapshot& snapshot,
                                                   const AlertSettings& settings, const AlertLedger& ledger, Date now);
    // Days are counted on `Calendar::tallywick()`.
    static std::vector<PendingAlert> domainAlerts(const AccountConfig& account, const UsageSnapshot& snapshot,
                                                  const std::set<std::string>& acknowledged, const AlertLedger& ledger,
                                                  Date now);
};

} // namespace tw
