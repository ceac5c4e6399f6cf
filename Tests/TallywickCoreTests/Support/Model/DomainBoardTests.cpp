// The domain board: which accounts take part, row order and identities, acknowledgement, due domains.
#include "Support/Model/DomainBoard.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/TimeZone.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using Entry = DomainBoard::Entry;

// The optional is dereferenced without a check, so the text must be a well-formed UUID. It is
// given in lower case, while the row ids use the upper-case form that uuidString returns.
const UUID first = *UUID::fromString("aaaaaaaa-0000-4000-8000-000000000001");
const UUID second = *UUID::fromString("bbbbbbbb-0000-4000-8000-000000000002");

// Builds a board row in which only name, expiry and account vary. Registrar label, provider and
// accent are constant, so they cannot explain a difference in order.
Entry entry(const char* name, std::optional<Date> expiry, const UUID& account = first) {
    return Entry{DomainRecord(name, expiry, std::nullopt), account, "Registrar", ProviderID::godaddy, 0x1BDBDB};
}

// Reduces rows to their ids, so one comparison checks both which rows are present and their order.
std::vector<std::string> ids(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& row : entries) {
        out.push_back(row.id());
    }
    return out;
}

// Sorting goes by expiry, then by name, with undated rows at the end. Rows equal in both keep the
// order they came in, so the sort has to be stable.
TEST(DomainBoard, entriesSortBySoonestExpiryThenName) {
    const Date march1 = dateAt("2026-03-01T00:00:00Z");
    const Date march5 = dateAt("2026-03-05T00:00:00Z");
    // A row id is the account's UUID text, a dot and the domain name. This prefix leaves only the
    // name to be added in the table.
    const std::string a = first.uuidString() + ".";
    const std::string b = second.uuidString() + ".";
    struct Row {
        const char* name;
        std::vector<Entry> given;
        std::vector<std::string> expected;
    };
    // In the two-registrar row the account with the higher UUID comes first and must stay first,
    // which shows that the id does not break ties. NaN needs a rule of its own: it compares false
    // with every date, and used directly it would give the sort an inconsistent order.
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
        // The sort works in place and the table is const, so it runs on a copy.
        std::vector<Entry> entries = row.given;
        DomainBoard::sort(entries);
        EXPECT_EQ(ids(entries), row.expected);
    }
    // Spells the id out once in full, because the prefixes above come from uuidString themselves
    // and would follow a change of its format.
    EXPECT_EQ(entry("shop.dev", march1).id(), "AAAAAAAA-0000-4000-8000-000000000001.shop.dev");
}

TEST(DomainBoard, dueTakesThirtyCalendarDaysAndExpiredDomains) {
    // 26 October 2025 is a daylight-saving change in London: counting calendar days, not
    // 86,400-second steps, keeps "30 days" exact across it.
    TimeZone::ScopedOverride zone("Europe/London");
    // Made while the override is in force, so that days are London days. The override lasts until
    // the end of the test.
    const Calendar calendar = Calendar::tallywick();
    const Date now = dateAt("2025-10-10T12:00:00+01:00");
    // Thirty days after 10 October is 9 November, and the whole of that day counts: 23:59 is due,
    // while one minute later is day 31 and is not. By elapsed time the first of these is already
    // more than thirty days away.
    const std::vector<Entry> entries = {
        entry("thirty.io", dateAt("2025-11-09T23:59:00Z")),
        entry("thirtyone.io", dateAt("2025-11-10T00:00:00Z")),
        entry("expired.io", dateAt("2025-09-01T00:00:00+01:00")),
        entry("today.io", dateAt("2025-10-10T23:59:00+01:00")),
        entry("undated.io", std::nullopt),
    };
    DomainBoard board;
    board.entries = entries;
    // Three days ahead, so it would be due by its date. It must be missing from the result because
    // only the unacknowledged entries are considered.
    board.acknowledged = {entry("acked.io", dateAt("2025-10-13T00:00:00+01:00"))};
    // The entries were assigned directly and not sorted, and the result keeps their order:
    // thirty.io stays ahead of the domain that has already expired.
    EXPECT_EQ(ids(board.due(now, calendar)),
              (std::vector<std::string>{entries[0].id(), entries[2].id(), entries[3].id()}));
}

// Builds an account for one ledger side. A missing list and a missing reading are separate cases:
// nullopt for the domains still gives a snapshot, while hasSnapshot = false gives none and ignores
// the domains argument.
AccountState state(const UUID& id, std::string label, LedgerSide side, std::optional<std::vector<DomainRecord>> domains,
                   bool hasSnapshot = true) {
    AccountState s;
    s.account.id = id;
    s.account.label = std::move(label);
    // Just two providers are needed: the registrar for the domains side and one other for the
    // remaining sides, cost included.
    s.descriptor.id = side == LedgerSide::domains ? ProviderID::godaddy : ProviderID::stripe;
    s.descriptor.ledgerSide = side;
    s.descriptor.accentHex = side == LedgerSide::domains ? 0x1BDBDB : 0x635BFF;
    if (hasSnapshot) {
        UsageSnapshot snapshot;
        snapshot.accountID = id;
        snapshot.domains = std::move(domains);
        s.snapshot = snapshot;
    }
    return s;
}

// The side of the ledger decides who takes part, not the presence of domains. Each domain of a
// registrar then lands either in the entries or in the acknowledged list, depending on whether its
// key is in the given set.
TEST(DomainBoard, gathersRegistrarAccountsOnlyAndSplitsAcknowledgedDomains) {
    const Date march1 = dateAt("2026-03-01T00:00:00Z");
    const Date march5 = dateAt("2026-03-05T00:00:00Z");
    const UUID third = *UUID::fromString("cccccccc-0000-4000-8000-000000000003");
    const UUID fourth = *UUID::fromString("dddddddd-0000-4000-8000-000000000004");
    const std::vector<AccountState> states = {
        state(first, "Main", LedgerSide::domains,
              std::vector{DomainRecord("shop.dev", march5, true), DomainRecord("old.dev", march1, false)}),
        // A revenue account that happens to carry domains takes no part.
        state(fourth, "Sales", LedgerSide::revenue, std::vector{DomainRecord("sales.dev", march1, false)}),
        state(second, "Second", LedgerSide::domains, std::vector{DomainRecord("shop.dev", march5, false)}),
        // An empty list adds no rows and is not "unavailable"; no reading, or a reading without a
        // list, is.
        state(third, "Empty", LedgerSide::domains, std::vector<DomainRecord>{}),
        state(third, "Never read", LedgerSide::domains, std::nullopt, false),
        state(fourth, "No list", LedgerSide::domains, std::nullopt),
    };
    // The key is made from name and expiry only, so this separate record yields the same key as
    // the one in the first account, "old.dev@2026-03-01T00:00:00Z".
    const DomainBoard board(states, {DomainRecord("old.dev", march1, false).acknowledgementKey()});

    // Both rows share name and date and therefore follow the order of the accounts. Without its
    // acknowledgement old.dev would come first, as it expires four days earlier.
    EXPECT_EQ(ids(board.entries),
              (std::vector<std::string>{first.uuidString() + ".shop.dev", second.uuidString() + ".shop.dev"}));
    EXPECT_EQ(board.entries[0].registrar, "Main");
    EXPECT_EQ(board.entries[1].providerID, ProviderID::godaddy);
    EXPECT_EQ(board.entries[1].accentHex, 0x1BDBDBu);
    EXPECT_EQ(ids(board.acknowledged), (std::vector<std::string>{first.uuidString() + ".old.dev"}));
    // An assertion that ends the test, because the next lines index into the list.
    ASSERT_EQ(board.unavailable.size(), 2u);
    // Compared by label, since two of the accounts above share one UUID and an id would not tell
    // them apart.
    EXPECT_EQ(board.unavailable[0].account.label, "Never read");
    EXPECT_EQ(board.unavailable[1].account.label, "No list");
    EXPECT_FALSE(board.isEmpty());

    // A renewal moves the expiry date, so an old acknowledgement no longer hides the domain.
    const DomainBoard renewed(states, {DomainRecord("old.dev", march5, false).acknowledgementKey()});
    EXPECT_TRUE(renewed.acknowledged.empty());
    // The two shop.dev rows plus old.dev, whose own expiry of 1 March does not match the key for 5
    // March.
    EXPECT_EQ(renewed.entries.size(), 3u);
}

// Takes the state by value and hands the changed copy back, so it can wrap a call to state()
// inside an initializer list.
AccountState failed(AccountState s, const char* message, bool needsUserAction) {
    s.errorMessage = message;
    s.needsUserAction = needsUserAction;
    return s;
}

// An error and a usable list can exist together: the account is then noted as failing and its last
// known domains still count as entries.
TEST(DomainBoard, keepsFailingRegistrarsWithTheirKeptDomains) {
    const Date march1 = dateAt("2026-03-01T00:00:00Z");
    const UUID third = *UUID::fromString("cccccccc-0000-4000-8000-000000000003");
    const std::vector<AccountState> states = {
        failed(state(first, "Rejected", LedgerSide::domains, std::vector{DomainRecord("kept.dev", march1, false)}),
               "The key was rejected.", true),
        failed(state(second, "Limited", LedgerSide::domains, std::vector<DomainRecord>{}), "Rate limited.", false),
        state(third, "Fine", LedgerSide::domains, std::vector{DomainRecord("fine.dev", march1, false)}),
        // A failure of another side is not the board's business.
        failed(state(third, "Sales", LedgerSide::revenue, std::vector{DomainRecord("s.dev", march1, false)}), "x",
               true),
    };
    const DomainBoard board(states, {});
    // The failing account's domains stay listed; only the failures are noted beside them.
    EXPECT_EQ(board.entries.size(), 2u);
    // Failing accounts keep the order in which they were given. "Limited" is among them although
    // its list is empty.
    ASSERT_EQ(board.failing.size(), 2u);
    EXPECT_EQ(board.failing[0].account.label, "Rejected");
    EXPECT_EQ(board.failing[1].account.label, "Limited");
    // Both failing accounts have a list, and a list, even an empty one, keeps an account out of
    // this group.
    EXPECT_TRUE(board.unavailable.empty());
    // One account that waits for the user is enough: "Rejected" sets the flag and "Limited" does
    // not.
    EXPECT_TRUE(board.needsUserAction());

    // A failing account with an empty kept list still keeps the board from being empty.
    const DomainBoard onlyFailure(std::vector{states[1]}, {});
    EXPECT_FALSE(onlyFailure.isEmpty());
    EXPECT_FALSE(onlyFailure.needsUserAction());

    // Waiting for the user counts from an unavailable account too.
    const DomainBoard unavailable(
        std::vector{failed(state(first, "No list", LedgerSide::domains, std::nullopt), "Missing key.", true)}, {});
    // An account without a list is reported as unavailable only, even with an error, so it does
    // not appear in both groups.
    EXPECT_TRUE(unavailable.failing.empty());
    EXPECT_TRUE(unavailable.needsUserAction());
}

// An account of another side adds nothing at all: no row for its domain, and no "unavailable" note
// for its missing reading.
TEST(DomainBoard, isEmptyWithoutRegistrarAccounts) {
    const std::vector<AccountState> states = {
        state(first, "Sales", LedgerSide::revenue, std::nullopt, false),
        state(second, "Costs", LedgerSide::cost, std::vector{DomainRecord("x.io", std::nullopt, std::nullopt)}),
    };
    EXPECT_TRUE(DomainBoard(states, {}).isEmpty());
    EXPECT_TRUE(DomainBoard().isEmpty());
}

} // namespace
} // namespace tw
