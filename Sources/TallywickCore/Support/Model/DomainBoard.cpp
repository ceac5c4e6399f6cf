// Gathering, ordering and selecting the rows of the domain board.
#include "Support/Model/DomainBoard.hpp"

#include "Foundation/Calendar.hpp"
#include "Providers/LedgerSide.hpp"

#include <algorithm>
#include <cmath>

namespace tw {

// Builds the domain board from account states and answers which domains are due. The constructor
// sets aside accounts without domain data, gathers the records of the others, sorts them once and
// splits them by acknowledgement. The due queries then filter the unacknowledged entries, and
// needsUserAction looks at the accounts set aside or failing.
std::string DomainBoard::Entry::id() const {
    return accountID.uuidString() + "." + domain.name;
}

DomainBoard::DomainBoard(std::span<const AccountState> states, const std::set<std::string>& acknowledgedKeys) {
    std::vector<Entry> all;
    for (const AccountState& state : states) {
        if (state.descriptor.ledgerSide != LedgerSide::domains) {
            continue;
        }
        if (!state.snapshot || !state.snapshot->domains) {
            unavailable.push_back(state);
            continue;
        }
        // A failing account is listed here and still contributes the records of its last reading
        // below.
        if (state.errorMessage) {
            failing.push_back(state);
        }
        for (const DomainRecord& record : *state.snapshot->domains) {
            all.push_back(
                Entry{record, state.id(), state.account.label, state.descriptor.id, state.descriptor.accentHex});
        }
    }
    // Sorted before the split, so both lists come out in the same order.
    sort(all);
    for (Entry& entry : all) {
        (acknowledgedKeys.contains(entry.domain.acknowledgementKey()) ? acknowledged : entries)
            .push_back(std::move(entry));
    }
}

bool DomainBoard::needsUserAction() const {
    const auto needs = [](const AccountState& state) { return state.needsUserAction; };
    return std::ranges::any_of(unavailable, needs) || std::ranges::any_of(failing, needs);
}

std::vector<DomainBoard::Entry> DomainBoard::due(Date now) const {
    return due(now, Calendar::tallywick());
}

std::vector<DomainBoard::Entry> DomainBoard::due(Date now, const Calendar& calendar) const {
    std::vector<Entry> result;
    for (const Entry& entry : entries) {
        // Entries without a day count are never due. There is no lower bound, so a negative count
        // qualifies as well.
        const std::optional<int64_t> days = entry.domain.daysLeft(now, calendar);
        if (days && *days <= dueDays) {
            result.push_back(entry);
        }
    }
    return result;
}

void DomainBoard::sort(std::vector<Entry>& entries) {
    // A NaN expiry cannot be ordered against dates (it would break the sort's ordering rules), so it
    // ranks with the undated records.
    const auto dated = [](const DomainRecord& record) {
        return record.expiresAt && !std::isnan(record.expiresAt->timeIntervalSinceReferenceDate);
    };
    // Dated records come first, earliest expiry leading; equal expiries and undated records go by
    // name. Records that tie on both keep the order in which the accounts were given.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        const bool aDated = dated(a.domain);
        const bool bDated = dated(b.domain);
        if (aDated != bDated) {
            return aDated;
        }
        if (aDated && *a.domain.expiresAt != *b.domain.expiresAt) {
            return *a.domain.expiresAt < *b.domain.expiresAt;
        }
        // UTF-8 byte order is code-point order.
        return a.domain.name < b.domain.name;
    });
}

} // namespace tw
