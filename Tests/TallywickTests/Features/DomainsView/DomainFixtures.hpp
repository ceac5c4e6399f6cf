// Small registrar boards for the domain view tests: accounts listing domains that expire a given
// number of days after a fixed noon in London, failing or never-read accounts, and boards built from
// them as the popover builds them.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/TimeZone.hpp"
#include "Providers/LedgerSide.hpp"
#include "Support/Model/AccountState.hpp"
#include "Support/Model/DomainBoard.hpp"
#include "Support/Model/DomainRecord.hpp"
#include "Support/TestDates.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tw::test {

// Thursday 18 September 2025, noon in London.
inline Date domainNow() {
    return dateAt("2025-09-18T12:00:00+01:00");
}

inline Calendar londonCalendar() {
    return Calendar(*TimeZone::named("Europe/London"));
}

// A domain expiring `days` calendar days after domainNow() (at 09:00 London), or undated.
inline DomainRecord domainIn(std::string name, std::optional<int64_t> days, std::optional<bool> autoRenew = false) {
    DomainRecord record;
    record.name = std::move(name);
    if (days) {
        record.expiresAt =
            londonCalendar().dateByAdding(Calendar::Component::day, *days, dateAt("2025-09-18T09:00:00+01:00"));
    }
    record.autoRenew = autoRenew;
    return record;
}

inline UUID accountID(int n) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *UUID::fromString(text);
}

// A registrar account that read `domains` (absent: a reading without a list; `read` false: never read).
inline AccountState registrar(int n, std::string label, std::optional<std::vector<DomainRecord>> domains,
                              bool read = true) {
    AccountState state;
    state.account.id = accountID(n);
    state.account.label = std::move(label);
    state.descriptor.id = ProviderID::godaddy;
    state.descriptor.ledgerSide = LedgerSide::domains;
    state.descriptor.accentHex = 0x1BDBDB;
    if (read) {
        UsageSnapshot snapshot;
        snapshot.accountID = state.account.id;
        snapshot.domains = std::move(domains);
        state.snapshot = snapshot;
    }
    return state;
}

inline AccountState failing(AccountState state, std::string message, bool needsUserAction) {
    state.errorMessage = std::move(message);
    state.needsUserAction = needsUserAction;
    return state;
}

inline DomainBoard boardOf(const std::vector<AccountState>& states, const std::set<std::string>& acknowledged = {}) {
    return DomainBoard(states, acknowledged);
}

} // namespace tw::test
