// One notification the shell should post for an account, with the ledger key that keeps it from
// being announced twice in one cycle.
#pragma once

#include "Alerts/AlertKind.hpp"
#include "Foundation/UUID.hpp"

#include <string>

namespace tw {

struct PendingAlert {
    UUID accountID;
    AlertKind kind = AlertKind::usedThreshold;
    std::string key;
    std::string title;
    std::string body;

    // The notification identifier: upper-case account UUID, ".", the key. Posting the same id
    // again replaces the earlier notification instead of stacking a second one.
    std::string id() const;

    bool operator==(const PendingAlert&) const = default;
};

} // namespace tw
