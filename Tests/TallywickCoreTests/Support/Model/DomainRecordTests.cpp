// Domain records: stored names, acknowledgement keys, calendar days left across daylight-saving
// changes, and the snapshot a registrar fetch ends with.
#include "Support/Model/DomainRecord.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/TimeZone.hpp"
#include "Support/TestDates.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include "Providers/FetchContext.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;

// Names are compared and used in keys in this stored form, so it must not depend on the machine.
// Letters outside ASCII are lowered too: the bytes C3 89 become C3 A9.
TEST(DomainRecord, constructorLowerCasesTheNameWithoutLocaleRules) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"Example.COM", "example.com"},
        {"example.com", "example.com"},
        {"\xC3\x89T\xC3\x89.FR", "\xC3\xA9t\xC3\xA9.fr"}, // ÉTÉ.FR
        {"ISTANBUL.TR", "istanbul.tr"},                   // never the Turkish dotless i
        {"", ""},
    };
    for (const auto& [given, stored] : table) {
        SCOPED_TRACE(given);
        const DomainRecord record(given, Date{100}, false);
        EXPECT_EQ(record.name, stored);
        EXPECT_EQ(record.expiresAt, Date{100});
        // The field is optional, so this also tells a stored "off" from "not known", which would
        // compare unequal to false.
        EXPECT_EQ(record.autoRenew, false);
    }
}

// The key joins name and expiry with "@", and the expiry is what lets an acknowledgement lapse
// once a domain is renewed.
TEST(DomainRecord, acknowledgementKeyNamesOneExpiryDate) {
    struct Row {
        DomainRecord record;
        std::string key;
    };
    // In the second row 02:30:15.75 at +02:00 becomes 00:30:15Z: the offset is taken off and the
    // fraction is cut, where rounding would have given 16 seconds. An undated record gets the
    // fixed word "none".
    const std::vector<Row> table = {
        {DomainRecord("shop.dev", dateAt("2026-09-14T00:00:00Z"), true), "shop.dev@2026-09-14T00:00:00Z"},
        // Whole seconds in UTC, whatever the offset or fraction of the stored time.
        {DomainRecord("shop.dev", dateAt("2026-09-14T02:30:15.75+02:00"), true), "shop.dev@2026-09-14T00:30:15Z"},
        {DomainRecord("shop.dev", std::nullopt, std::nullopt), "shop.dev@none"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(row.record.acknowledgementKey(), row.key);
    }
    EXPECT_NE(DomainRecord("a.io", dateAt("2026-01-01T00:00:00Z"), true).acknowledgementKey(),
              DomainRecord("a.io", dateAt("2027-01-01T00:00:00Z"), true).acknowledgementKey());
}

// The count is the difference between two local dates, not elapsed time divided by a day. Two
// minutes can therefore be one day, nearly fifteen hours can be none, and a past date gives a
// negative number.
TEST(DomainRecord, daysLeftCountsCalendarDaysInTheCalendarsZone) {
    struct Row {
        const char* zone;
        const char* now;
        const char* expiry;
        int64_t days;
    };
    const std::vector<Row> table = {
        {"Europe/London", "2025-06-10T09:00:00+01:00", "2025-06-10T23:59:00+01:00", 0},
        {"Europe/London", "2025-06-10T09:00:00+01:00", "2025-06-11T00:01:00+01:00", 1},
        {"Europe/London", "2025-06-10T09:00:00+01:00", "2025-06-09T23:59:00+01:00", -1},
        // 47 hours across the spring change are still two calendar days.
        {"Europe/London", "2025-03-29T00:00:00+00:00", "2025-03-31T00:00:00+01:00", 2},
        // 49 hours across the autumn change are still two calendar days.
        {"Europe/London", "2025-10-25T00:00:00+01:00", "2025-10-27T00:00:00+00:00", 2},
        {"Europe/London", "2025-10-25T23:30:00+01:00", "2025-10-26T23:59:00+00:00", 1},
        // Santiago skips midnight on 7 September 2025: that day starts at 01:00.
        {"America/Santiago", "2025-09-06T23:59:00-04:00", "2025-09-07T01:00:00-03:00", 1},
        {"America/Santiago", "2025-09-07T01:00:00-03:00", "2025-09-07T23:59:00-03:00", 0},
        {"America/Santiago", "2025-09-05T12:00:00-04:00", "2025-10-05T12:00:00-03:00", 30},
        {"America/Santiago", "2025-04-05T23:30:00-03:00", "2025-04-06T23:30:00-04:00", 1},
        // The same two instants fall on one day in London and on two in UTC.
        {"Europe/London", "2025-06-01T23:30:00Z", "2025-06-02T00:30:00Z", 0},
        {"UTC", "2025-06-01T23:30:00Z", "2025-06-02T00:30:00Z", 1},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(std::string(row.zone) + " " + row.now + " -> " + row.expiry);
        // The zone is passed to the calendar directly, so the result depends on this calendar and
        // no override of the process zone is needed.
        const Calendar calendar(*TimeZone::named(row.zone));
        const DomainRecord record("a.io", dateAt(row.expiry), std::nullopt);
        EXPECT_EQ(record.daysLeft(dateAt(row.now), calendar), row.days);
    }
    const DomainRecord undated("a.io", std::nullopt, true);
    // The result is optional and this checks that it is empty. A returned 0 would fail here, as it
    // would mean "expires today".
    EXPECT_FALSE(undated.daysLeft(dateAt("2025-06-10T09:00:00Z"), Calendar(TimeZone::utc())));
}

// The records are sorted neither by name nor by date, so any sorting inside the function would
// show. Putting rows in order is the board's task.
TEST(DomainRecord, snapshotCarriesTheRecordsInTheirOrder) {
    const UUID account = *UUID::fromString("11111111-2222-4333-8444-555555555555");
    const std::vector<DomainRecord> records = {DomainRecord("zeta.io", Date{300}, true),
                                               DomainRecord("alpha.io", std::nullopt, std::nullopt),
                                               DomainRecord("mid.io", Date{100}, false)};
    const Date now = dateAt("2025-06-10T09:00:00Z");
    const UsageSnapshot snapshot =
        DomainRecord::snapshot(records, account, now, ProviderID::godaddy, "godaddy.domains", "Acme");

    // Built field by field and then compared as a whole. The used figure is the number of records,
    // 3, and limit and remaining stay unset.
    UsageSnapshot expected;
    expected.accountID = account;
    expected.providerID = ProviderID::godaddy;
    expected.used = 3;
    expected.unit = UsageUnit::domains;
    expected.fetchedAt = now;
    expected.sourceLabel = "godaddy.domains";
    expected.identity = AccountIdentity{std::nullopt, "Acme", std::nullopt};
    expected.domains = records;
    EXPECT_EQ(snapshot, expected);

    // The second overload reads the account and the time from the context and must give the same
    // snapshot as the explicit arguments.
    FetchContext context;
    context.accountID = account;
    context.now = now;
    EXPECT_EQ(DomainRecord::snapshot(records, context, ProviderID::godaddy, "godaddy.domains", "Acme"), expected);

    const UsageSnapshot anonymous =
        DomainRecord::snapshot({}, account, now, ProviderID::godaddy, "godaddy.domains", std::nullopt);
    EXPECT_FALSE(anonymous.identity);
    EXPECT_EQ(anonymous.used, 0);
    // A registrar that holds no domains still gives a list, an empty one. The domain board relies
    // on this, because it treats a reading without a list as unavailable.
    ASSERT_TRUE(anonymous.domains);
    EXPECT_TRUE(anonymous.domains->empty());
}

} // namespace
} // namespace tw
