// The board's lists: the filter field's threshold, what a query finds (labels lower-cased, names as
// stored, spaces and tabs trimmed), the due split at 30 days, section titles, the acknowledged fold,
// the no-match text, registrar names and the problem rows.
#include "Features/DomainsView/DomainsBoardModel.hpp"

#include "TallywickTests/Features/DomainsView/DomainFixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using detail::DomainsBoardModel;
using namespace test;

DomainsBoardModel modelOf(const std::vector<AccountState>& states, const std::set<std::string>& acknowledged = {}) {
    return DomainsBoardModel(boardOf(states, acknowledged), domainNow(), londonCalendar());
}

std::vector<std::string> names(const std::vector<DomainsBoardModel::Row>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        out.push_back(row.entry->domain.name);
    }
    return out;
}

std::vector<DomainRecord> domains(int count, int firstDays = 40) {
    std::vector<DomainRecord> list;
    for (int i = 0; i < count; ++i) {
        list.push_back(domainIn("site" + std::to_string(i) + ".com", firstDays + i));
    }
    return list;
}

std::set<std::string> keysOf(const std::vector<DomainRecord>& records) {
    std::set<std::string> keys;
    for (const auto& record : records) {
        keys.insert(record.acknowledgementKey());
    }
    return keys;
}

TEST(DomainsView, showsTheFilterFieldFromNineDomainsAcknowledgedIncluded) {
    const auto acked = domains(3, 100);
    auto five = domains(5);
    five.insert(five.end(), acked.begin(), acked.end());
    EXPECT_FALSE(modelOf({registrar(1, "Main", five)}, keysOf(acked)).showsFilterField());

    auto sixEntries = five;
    sixEntries.push_back(domainIn("extra.com", 90));
    EXPECT_TRUE(modelOf({registrar(1, "Main", sixEntries)}, keysOf(acked)).showsFilterField());

    auto fourAcked = five;
    fourAcked.push_back(domainIn("extra.com", 90));
    auto moreKeys = keysOf(acked);
    moreKeys.insert(fourAcked.back().acknowledgementKey());
    EXPECT_TRUE(modelOf({registrar(1, "Main", fourAcked)}, moreKeys).showsFilterField());
}

TEST(DomainsView, filtersByLowerCasedLabelAndStoredName) {
    const std::vector<AccountState> states = {
        registrar(1, "Acme Registrar", std::vector{domainIn("plain.io", 50)}),
        registrar(2, "Other", std::vector{domainIn("acme.io", 60), domainIn("ACMECORP.NET", 70), domainIn("x.io", 80)}),
    };
    const auto model = modelOf(states);
    const struct {
        const char* query;
        std::vector<std::string> found;
    } cases[] = {
        // The label matches ignoring case; the name only as stored, so capitals in it never match.
        {"ACME", {"plain.io", "acme.io"}},
        {"acme", {"plain.io", "acme.io"}},
        {"CORP", {}},
        {" \tx.io\t ", {"x.io"}},
        // Only spaces and tabs are trimmed; a line break is part of the query.
        {"x.io\n", {}},
        {"", {"plain.io", "acme.io", "ACMECORP.NET", "x.io"}},
        {"   ", {"plain.io", "acme.io", "ACMECORP.NET", "x.io"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(names(model.lists(c.query, false).later), c.found);
    }
}

TEST(DomainsView, splitsDueAtThirtyDaysWithExpiredFirst) {
    const std::vector<AccountState> states = {
        registrar(1, "Main",
                  std::vector{domainIn("later.io", 31), domainIn("due.io", 30), domainIn("undated.io", std::nullopt),
                              domainIn("gone.io", -2), domainIn("today.io", 0)})};
    const auto model = modelOf(states);
    const auto lists = model.lists("", false);
    EXPECT_EQ(names(lists.due), (std::vector<std::string>{"gone.io", "today.io", "due.io"}));
    EXPECT_EQ(names(lists.later), (std::vector<std::string>{"later.io", "undated.io"}));
    EXPECT_EQ(lists.due.front().daysLeft, -2);
    EXPECT_EQ(lists.later.back().daysLeft, std::nullopt);
    EXPECT_EQ(DomainsBoardModel::dueTitle(), "Due within 30 days");
    EXPECT_EQ(lists.laterTitle, "Later");

    const struct {
        const char* name;
        std::vector<DomainRecord> records;
        size_t due, later;
        const char* laterTitle;
    } titles[] = {
        {"nothing due",
         {domainIn("a.io", 31), domainIn("b.io", std::nullopt)},
         0,
         2,
         "Nothing due in the next 30 days"},
        {"everything due", {domainIn("a.io", 3), domainIn("b.io", -40)}, 2, 0, "Later"},
    };
    for (const auto& c : titles) {
        SCOPED_TRACE(c.name);
        const auto model = modelOf({registrar(1, "Main", c.records)});
        const auto split = model.lists("", false);
        EXPECT_EQ(split.due.size(), c.due);
        EXPECT_EQ(split.later.size(), c.later);
        EXPECT_EQ(split.laterTitle, c.laterTitle);
    }
}

TEST(DomainsView, foldsAcknowledgedDomainsUntilAskedOrQueried) {
    const std::vector<DomainRecord> acked = {domainIn("quiet.io", 5), domainIn("hush.dev", 9)};
    std::vector<DomainRecord> all = {domainIn("loud.com", 12)};
    all.insert(all.end(), acked.begin(), acked.end());
    const auto model = modelOf({registrar(1, "Main", all)}, keysOf(acked));

    const auto folded = model.lists("", false);
    EXPECT_EQ(names(folded.acknowledged), (std::vector<std::string>{"quiet.io", "hush.dev"}));
    EXPECT_FALSE(folded.acknowledgedOpen);
    EXPECT_TRUE(model.lists("", true).acknowledgedOpen);

    // Spaces find everything, yet being typed they open the list.
    const auto spaces = model.lists("  ", false);
    EXPECT_EQ(spaces.due.size(), 1u);
    EXPECT_EQ(spaces.acknowledged.size(), 2u);
    EXPECT_TRUE(spaces.acknowledgedOpen);

    // Matches among acknowledged domains only: no no-match text, the list open, counting the matches.
    const auto onlyAcked = model.lists(".io", false);
    EXPECT_TRUE(onlyAcked.due.empty());
    EXPECT_TRUE(onlyAcked.later.empty());
    EXPECT_EQ(names(onlyAcked.acknowledged), (std::vector<std::string>{"quiet.io"}));
    EXPECT_TRUE(onlyAcked.acknowledgedOpen);
    EXPECT_EQ(onlyAcked.noMatchText, std::nullopt);
    EXPECT_EQ(DomainsBoardModel::acknowledgedTitle(onlyAcked.acknowledged.size()), "Acknowledged (1)");
}

TEST(DomainsView, quotesAQueryThatMatchesNothingAsTyped) {
    const auto model = modelOf({registrar(1, "Main", std::vector{domainIn("a.io", 3)})});
    EXPECT_EQ(model.lists("  zz ", false).noMatchText, "No domain matches \u201C  zz \u201D.");
    EXPECT_EQ(model.lists("", false).noMatchText, std::nullopt);
    EXPECT_EQ(model.lists("a.", false).noMatchText, std::nullopt);
    // A board that is empty apart from a typed query still says nothing matches.
    EXPECT_EQ(modelOf({}).lists("x", false).noMatchText, "No domain matches \u201Cx\u201D.");
}

TEST(DomainsView, namesRegistrarsOnlyWhenUnacknowledgedDomainsComeFromSeveralAccounts) {
    const auto mine = domainIn("mine.io", 10);
    const auto theirs = domainIn("theirs.io", 20);
    const std::vector<AccountState> states = {registrar(1, "Main", std::vector{mine}),
                                              registrar(2, "Second", std::vector{theirs})};
    EXPECT_TRUE(modelOf(states).showsRegistrar());
    // The second account's domains are all acknowledged: no names, in any list.
    EXPECT_FALSE(modelOf(states, {theirs.acknowledgementKey()}).showsRegistrar());
    // A query narrowing the rows to one account changes nothing: the board decides once.
    const auto model = modelOf(states);
    EXPECT_EQ(names(model.lists("mine", false).due), std::vector<std::string>{"mine.io"});
    EXPECT_TRUE(model.showsRegistrar());
}

TEST(DomainsView, raisesAProblemRowPerRegistrarThatCannotShowFreshDomains) {
    const std::vector<AccountState> states = {
        failing(registrar(1, "Rejected", std::vector{domainIn("kept.io", 4)}), "The key was rejected.", true),
        registrar(2, "Fresh", std::vector{domainIn("fresh.io", 8)}),
        failing(registrar(3, "Limited", std::nullopt), "Too many requests; try again later.", false),
        registrar(4, "New", std::nullopt, false),
        failing(registrar(5, "Missing", std::nullopt, false), "Paste the registrar's API key.", true),
    };
    const auto model = modelOf(states);
    const std::vector<DomainsBoardModel::Problem> expected = {
        {accountID(3), "Limited: Too many requests; try again later.", false},
        // Never read and no error: a pending row, not a failure.
        {accountID(4), "New: not loaded yet", false, false},
        {accountID(5), "Missing: Paste the registrar's API key.", true},
        // A failure after an earlier reading still shows, with its domains kept in the lists.
        {accountID(1), "Rejected: The key was rejected.", true},
    };
    EXPECT_EQ(model.problems(), expected);
    EXPECT_EQ(names(model.lists("", false).due), (std::vector<std::string>{"kept.io", "fresh.io"}));

    // A board of unavailable accounts only: the problem rows and nothing else.
    const auto onlyProblems = modelOf({registrar(4, "New", std::nullopt, false)});
    EXPECT_EQ(onlyProblems.problems().size(), 1u);
    EXPECT_FALSE(onlyProblems.showsFilterField());
    const auto lists = onlyProblems.lists("", false);
    EXPECT_TRUE(lists.due.empty() && lists.later.empty() && lists.acknowledged.empty());
    EXPECT_EQ(lists.noMatchText, std::nullopt);
}

} // namespace
} // namespace tw
