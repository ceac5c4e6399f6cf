// The domain board's rows: their order, identities and which are due.
#include "Support/DomainBoard.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/TimeZone.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using Entry = detail::DomainBoardEntry;

// Two fixed accounts feed the rows that the tests below sort or filter, and the results are
// compared as lists of row ids. Their first digits differ, so an id shows at once which account
// its row belongs to.
const UUID first = *UUID::fromString("aaaaaaaa-0000-4000-8000-000000000001");
const UUID second = *UUID::fromString("bbbbbbbb-0000-4000-8000-000000000002");

// Registrar, provider and the last number are the same in each row, so only name, expiry and
// account can set two rows apart.
Entry entry(const char* name, std::optional<Date> expiry, const UUID& account = first) {
    return Entry{DomainRecord(name, expiry, std::nullopt), account, "Registrar", ProviderID::godaddy, 0x1BDBDB};
}

// Keeps the given order, so one comparison checks both which rows are there and how they are
// ordered.
std::vector<std::string> ids(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& row : entries) {
        out.push_back(row.id());
    }
    return out;
}

TEST(DomainBoard, entriesSortBySoonestExpiryThenName) {
    const Date march1 = dateAt("2026-03-01T00:00:00Z");
    const Date march5 = dateAt("2026-03-05T00:00:00Z");
    const std::string a = first.uuidString() + ".";
    const std::string b = second.uuidString() + ".";
    struct Row {
        const char* name;
        std::vector<Entry> given;
        std::vector<std::string> expected;
    };
    // Rows with equal date and name keep their input order, here the second account ahead of the
    // first, so ties need a stable sort. NaN compares false with every number, so it has to be
    // ranked as undated before dates are compared, or the ordering would contradict itself.
    const std::vector<Row> table = {
        {"dated first, equal dates by name, undated last",
         {entry("alpha.io", std::nullopt), entry("zeta.io", march5), entry("gamma.io", march1),
          entry("beta.io", march5)},
         {a + "gamma.io", a + "beta.io", a + "zeta.io", a + "alpha.io"}},
        {"the same in reverse input order",
         {entry("beta.io", march5), entry("gamma.io", march1), entry("zeta.io", march5),
          entry("alpha.io", std::nullopt)},
         {a + "gamma.io", a + "beta.io", a + "zeta.io", a + "alpha.io"}},
        {"one domain at two registrars keeps account order",
         {entry("shop.dev", march5, second), entry("shop.dev", march5, first)},
         {b + "shop.dev", a + "shop.dev"}},
        {"undated records order by name in code points",
         {entry("b.io", std::nullopt), entry("\xC3\xA4.io", std::nullopt), entry("a.io", std::nullopt)},
         {a + "a.io", a + "b.io", a + "\xC3\xA4.io"}},
        {"a NaN expiry ranks with the undated",
         {entry("nan.io", Date{std::numeric_limits<double>::quiet_NaN()}), entry("z.io", march1),
          entry("a.io", std::nullopt)},
         {a + "z.io", a + "a.io", a + "nan.io"}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        std::vector<Entry> entries = row.given;
        detail::sortDomainBoardEntries(entries);
        EXPECT_EQ(ids(entries), row.expected);
    }
    // The account part is upper case although the fixture was parsed from lower case.
    EXPECT_EQ(entry("shop.dev", march1).id(), "AAAAAAAA-0000-4000-8000-000000000001.shop.dev");
}

TEST(DomainBoard, dueTakesThirtyCalendarDaysAndExpiredDomains) {
    // 26 October 2025 is a daylight-saving change in London: counting calendar days, not
    // 86,400-second steps, keeps "30 days" exact across it.
    TimeZone::ScopedOverride zone("Europe/London");
    const Calendar calendar = Calendar::tallywick();
    const Date now = dateAt("2025-10-10T12:00:00+01:00");
    // From noon on 10 October the thirtieth day is 9 November, taken to its end; the midnight
    // after it is day 31. Adding 30 times 86,400 seconds to now would stop at 11:00 GMT on 9
    // November and miss the first row.
    const std::vector<Entry> entries = {
        entry("thirty.io", dateAt("2025-11-09T23:59:00Z")),
        entry("thirtyone.io", dateAt("2025-11-10T00:00:00Z")),
        entry("expired.io", dateAt("2025-09-01T00:00:00+01:00")),
        entry("today.io", dateAt("2025-10-10T23:59:00+01:00")),
        entry("undated.io", std::nullopt),
    };
    // The picked rows keep their input order: the expired one stays behind the later thirty.io.
    EXPECT_EQ(ids(detail::dueDomainBoardEntries(entries, now, calendar)),
              (std::vector<std::string>{entries[0].id(), entries[2].id(), entries[3].id()}));
}

} // namespace
} // namespace tw
