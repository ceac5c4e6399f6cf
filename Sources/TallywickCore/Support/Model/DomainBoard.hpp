// The domain view's board: every domain of every registrar account in one order (soonest expiry
// first, undated last), split into the domains still to act on and those the user acknowledged,
// the registrar accounts that have nothing to show or whose last refresh failed, and the question
// of which are due.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/UUID.hpp"
#include "Providers/ProviderID.hpp"
#include "Support/Model/AccountState.hpp"
#include "Support/Model/DomainRecord.hpp"

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace tw {

class Calendar;

struct DomainBoard {
    // One row of the board: a domain and the registrar account that reported it.
    struct Entry {
        DomainRecord domain;
        UUID accountID;
        // The account's label, as the user named it.
        std::string registrar;
        ProviderID providerID = ProviderID::magnific;
        // The provider's accent colour, 0xRRGGBB.
        uint32_t accentHex = 0;

        // The upper-case account UUID, ".", and the domain name: two accounts listing the same
        // domain give two rows.
        std::string id() const;

        bool operator==(const Entry&) const = default;
    };

    // How many calendar days ahead a domain counts as due.
    static constexpr int64_t dueDays = 30;

    // The domains the user has not acknowledged, in board order.
    std::vector<Entry> entries;
    // The domains whose acknowledgement key the user stored, in board order.
    std::vector<Entry> acknowledged;
    // Registrar accounts without a domain list to show (no reading, or a reading without domains).
    std::vector<AccountState> unavailable;
    // Registrar accounts whose last refresh failed while an earlier domain list is still kept: their
    // domains stay in the lists above, and the failure must still reach the user.
    std::vector<AccountState> failing;

    DomainBoard() = default;
    // Only accounts on the domains side of the ledger take part, in the given order.
    DomainBoard(std::span<const AccountState> states, const std::set<std::string>& acknowledgedKeys);

    bool isEmpty() const { return entries.empty() && acknowledged.empty() && unavailable.empty() && failing.empty(); }

    // Whether an unavailable or failing registrar account waits for the user to act (a missing,
    // rejected or under-privileged key).
    bool needsUserAction() const;

    // The unacknowledged entries, in order, with at most `dueDays` days left on the shared calendar
    // (expired ones included); an undated domain is never due.
    std::vector<Entry> due(Date now) const;
    std::vector<Entry> due(Date now, const Calendar& calendar) const;

    // Board order, stable: a dated record before an undated one, the earlier date first, then the
    // smaller name (code-point order); equal records keep their given order.
    static void sort(std::vector<Entry>& entries);

    bool operator==(const DomainBoard&) const = default;
};

} // namespace tw
