// The domain view's board: every domain of every registrar account in one order (soonest expiry
// first, undated last), split into the domains still to act on and those the user acknowledged,
// and the question of which are due for renewal.
//
// The board itself is built from the published account states; this file holds its rows and the
// rules that order and select them, which the board applies.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/UUID.hpp"
#include "Providers/ProviderID.hpp"
#include "Support/DomainRecord.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tw {

class Calendar;

namespace detail {

// One row of the board: a domain and the registrar account that reported it.
struct DomainBoardEntry {
    DomainRecord domain;
    UUID accountID;
    // The account's label, as the user named it.
    std::string registrar;
    ProviderID providerID = ProviderID::magnific;
    // The provider's accent colour, 0xRRGGBB.
    uint32_t accentHex = 0;

    // The upper-case account UUID, ".", and the domain name: two accounts listing the same domain
    // give two rows.
    std::string id() const;

    bool operator==(const DomainBoardEntry&) const = default;
};

// How many days ahead a domain counts as due.
inline constexpr int64_t domainDueDays = 30;

// Board order, stable: a dated record before an undated one, the earlier date first, then the
// smaller name (code-point order); equal records keep their given order.
void sortDomainBoardEntries(std::vector<DomainBoardEntry>& entries);

// The entries, in order, with at most `dueDays` calendar days left on `calendar` (expired ones
// included); an undated record is never due.
std::vector<DomainBoardEntry> dueDomainBoardEntries(std::span<const DomainBoardEntry> entries, Date now,
                                                    const Calendar& calendar, int64_t dueDays = domainDueDays);

} // namespace detail

} // namespace tw
