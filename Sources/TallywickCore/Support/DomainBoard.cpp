// Ordering and selecting the rows of the domain board.
#include "Support/DomainBoard.hpp"

#include "Foundation/Calendar.hpp"

#include <algorithm>

namespace tw::detail {

std::string DomainBoardEntry::id() const {
    return accountID.uuidString() + "." + domain.name;
}

void sortDomainBoardEntries(std::vector<DomainBoardEntry>& entries) {
    // A NaN expiry cannot be ordered against dates (it would break the sort's ordering rules), so it
    // ranks with the undated records.
    auto dated = [](const DomainRecord& record) {
        return record.expiresAt &&
               record.expiresAt->timeIntervalSinceReferenceDate == record.expiresAt->timeIntervalSinceReferenceDate;
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const DomainBoardEntry& a, const DomainBoardEntry& b) {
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

std::vector<DomainBoardEntry> dueDomainBoardEntries(std::span<const DomainBoardEntry> entries, Date now,
                                                    const Calendar& calendar, int64_t dueDays) {
    std::vector<DomainBoardEntry> due;
    for (const DomainBoardEntry& entry : entries) {
        const std::optional<int64_t> days = entry.domain.daysLeft(now, calendar);
        if (days && *days <= dueDays) {
            due.push_back(entry);
        }
    }
    return due;
}

} // namespace tw::detail
