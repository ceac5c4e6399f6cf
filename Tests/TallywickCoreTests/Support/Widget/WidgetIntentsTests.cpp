// The widget settings' choices over a snapshot file: figures and their ids, account and tag
// queries, defaults, and the selections the three settings forms make.
#include "Support/Widget/WidgetIntents.hpp"

#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using test::TempDirectory;
using test::writeFile;

using Account = WidgetSnapshot::Account;

// Upper case matters here: the tests compare these ids as text with what uuidString() returns,
// which is upper case.
const std::string revenueID = "0A000000-0000-4000-8000-000000000001";
const std::string costID = "0A000000-0000-4000-8000-000000000002";

// The id must parse as a UUID, because the result of fromString is dereferenced unchecked. The
// provider is the label plus " Inc", so account R belongs to "R Inc".
Account account(const std::string& id, const char* label, LedgerSide side, std::vector<std::string> tags = {}) {
    Account a;
    a.id = *UUID::fromString(id);
    a.label = label;
    a.providerName = std::string(label) + " Inc";
    a.ledgerSide = side;
    a.tags = std::move(tags);
    a.unit = UsageUnit::usd;
    return a;
}

// R: revenue with the metrics "orders" and "net"; C: cost with a remaining balance.
WidgetSnapshot shopAndModels() {
    // The two accounts share the tag "a" and differ in "b" against "B", so the tag test can check
    // both duplicates and letter case.
    Account r = account(revenueID, "R", LedgerSide::revenue, {"b", "a"});
    SpendSummary window;
    window.currencyCode = "USD";
    window.windowValue = 500;
    window.metrics = std::vector<SpendMetric>{{"orders", "Orders", 12, SpendMetric::Kind::count, std::nullopt},
                                              {"net", "Net sales", 450, SpendMetric::Kind::money, std::nullopt}};
    r.window = window;
    Account c = account(costID, "C", LedgerSide::cost, {"B", "a"});
    // C has no window and so no metrics; its one figure is the headline, which the balance turns
    // into "Balance".
    c.remaining = 40;
    return WidgetSnapshot(1, Date{}, "Last 7 days", 7, {r, c});
}

struct WidgetIntentsTest : ::testing::Test {
    TempDirectory folder;
    // Must stay below folder: members are initialized in declaration order and this initializer
    // uses folder.
    std::filesystem::path file = folder / "widget-snapshot.json";
    void SetUp() override { writeFile(file, shopAndModels().encoded()); }
};

// Flattens each figure to "id=title/account", so that one vector comparison checks contents and
// order together.
std::vector<std::string> ids(const std::vector<FigureEntity>& figures) {
    std::vector<std::string> out;
    for (const FigureEntity& f : figures) {
        out.push_back(f.id + "=" + f.title + "/" + f.account);
    }
    return out;
}

TEST_F(WidgetIntentsTest, listsEachAccountsHeadlineThenItsMetrics) {
    // A headline's id ends at the bar with no metric after it; a metric's id carries the metric
    // after the bar.
    EXPECT_EQ(ids(FigureQuery{file}.suggestedEntities()),
              (std::vector<std::string>{revenueID + "|=Revenue/R", revenueID + "|orders=Orders/R",
                                        revenueID + "|net=Net sales/R", costID + "|=Balance/C"}));
    // C is asked for first but comes back last: results keep the snapshot's order, and the unknown
    // id is dropped without an error.
    EXPECT_EQ(ids(FigureQuery{file}.entities({costID + "|", revenueID + "|net", "nothing"})),
              (std::vector<std::string>{revenueID + "|net=Net sales/R", costID + "|=Balance/C"}));
    ASSERT_TRUE(FigureQuery{file}.defaultResult());
    EXPECT_EQ(FigureQuery{file}.defaultResult()->id, revenueID + "|");
}

TEST(WidgetFigures, headlineTitlesFollowTheSideAndTheBalance) {
    struct Case {
        LedgerSide side;
        bool remaining;
        const char* title;
    };
    // A balance makes the domains headline read "Balance", yet revenue keeps its own title even
    // with a balance present.
    for (const Case& c : {Case{LedgerSide::traffic, false, "Visitors"}, Case{LedgerSide::cost, false, "Spend"},
                          Case{LedgerSide::domains, true, "Balance"}, Case{LedgerSide::revenue, true, "Revenue"}}) {
        Account a = account(costID, "A", c.side);
        if (c.remaining) {
            a.remaining = 1;
        }
        // The account has no window and hence no metrics, so the headline is its single figure.
        const auto figures = FigureEntity::all(WidgetSnapshot(1, Date{}, "", 1, {a}));
        ASSERT_EQ(figures.size(), 1u);
        EXPECT_EQ(figures[0].title, c.title);
    }
    EXPECT_TRUE(FigureEntity::all(std::nullopt).empty());
}

TEST(WidgetFigures, idsReadBackTheirAccountAndMetric) {
    struct Case {
        std::string id;
        std::optional<std::string> account;
        std::optional<std::string> metric;
    };
    // A second bar costs the id its metric but leaves the account readable. With a leading bar,
    // the account is the first part that has text, so a bar followed by the id gives that id as
    // both account and metric. A malformed UUID loses only the account; its metric is still read.
    const std::vector<Case> cases{
        {revenueID + "|", revenueID, std::nullopt},    {revenueID + "|orders", revenueID, "orders"},
        {revenueID + "|a|b", revenueID, std::nullopt}, {"|" + revenueID, revenueID, revenueID},
        {"not-a-uuid|orders", std::nullopt, "orders"}, {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const FigureEntity figure{c.id, "", ""};
        EXPECT_EQ(figure.accountID() ? std::optional(figure.accountID()->uuidString()) : std::nullopt, c.account);
        EXPECT_EQ(figure.metricID(), c.metric);
    }
}

TEST_F(WidgetIntentsTest, accountQueryKeepsTheFilesOrderAndMatchesTextExactly) {
    // The request names C before R, while the result follows the file. The last id is revenueID in
    // lower case and adds nothing to the result.
    const auto found = AccountQuery{file}.entities({costID, revenueID, "0a000000-0000-4000-8000-000000000001"});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (AccountEntity{revenueID, "R", "R Inc"}));
    EXPECT_EQ(found[1].id, costID);
    EXPECT_EQ(AccountQuery{file}.suggestedEntities().size(), 2u);
    EXPECT_EQ(AccountQuery{file}.defaultResult()->name, "R");
}

// A picker names the provider after the account only when the name does not already say it.
TEST(WidgetIntentQueries, anAccountChoiceNamesItsProviderOnce) {
    struct Case {
        const char* name;
        const char* provider;
        const char* shown;
    };
    // The third row differs from its provider only in letter case and still gets no suffix; the
    // account's own spelling is what is shown.
    const Case cases[] = {
        {"Client site search", "Algolia", "Client site search \u2014 Algolia"},
        {"Algolia", "Algolia", "Algolia"},
        {"algolia", "Algolia", "algolia"},
        {"Studio", "", "Studio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((AccountEntity{"id", c.name, c.provider}).choiceTitle(), c.shown);
    }
}

TEST_F(WidgetIntentsTest, tagsAreSuggestedOnceInCharacterCodeOrder) {
    std::vector<std::string> suggested;
    for (const TagEntity& tag : TagQuery{file}.suggestedEntities()) {
        suggested.push_back(tag.id);
    }
    // "B" comes first because capitals have lower character codes than small letters, and "a"
    // appears once although both accounts carry it.
    EXPECT_EQ(suggested, (std::vector<std::string>{"B", "a", "b"}));
    // Looking up tags by id needs no snapshot: the given ids come back as they are, so a stored
    // tag is kept even when no account carries it.
    const auto given = TagQuery{std::nullopt}.entities({"gone", "a"});
    ASSERT_EQ(given.size(), 2u);
    EXPECT_EQ(given[0].id, "gone");
}

TEST(WidgetIntentQueries, withoutAFileEverythingIsEmpty) {
    // The folder exists but nothing writes the file; the queries must then answer with empty
    // results instead of throwing.
    const TempDirectory folder;
    const auto file = folder / "widget-snapshot.json";
    EXPECT_TRUE(AccountQuery{file}.suggestedEntities().empty());
    EXPECT_TRUE(AccountQuery{file}.entities({revenueID}).empty());
    EXPECT_FALSE(AccountQuery{file}.defaultResult());
    EXPECT_TRUE(FigureQuery{file}.suggestedEntities().empty());
    EXPECT_FALSE(FigureQuery{file}.defaultResult());
    EXPECT_TRUE(TagQuery{file}.suggestedEntities().empty());
}

TEST(WidgetIntentSelections, turnTheStoredChoiceIntoASelection) {
    EXPECT_TRUE(AccountIntent{}.selection().isEmpty());
    EXPECT_TRUE(FigureIntent{}.selection().isEmpty());
    EXPECT_TRUE(LedgerIntent{}.selection().isEmpty());
    EXPECT_EQ((AccountIntent{AccountEntity{revenueID, "R", "R Inc"}}.selection()),
              (Selection{UUID::fromString(revenueID), std::nullopt, std::nullopt}));
    // An id that is not a UUID chooses no account, so the view falls back to the default one.
    EXPECT_TRUE((AccountIntent{AccountEntity{"R", "R", "R Inc"}}.selection().isEmpty()));
    // The figure's id is taken apart at its bar: the account comes from before it and "net" from
    // after it.
    EXPECT_EQ((FigureIntent{FigureEntity{revenueID + "|net", "Net sales", "R"}}.selection()),
              (Selection{UUID::fromString(revenueID), "net", std::nullopt}));
    EXPECT_EQ(LedgerIntent{TagEntity{"studio"}}.selection(), (Selection{std::nullopt, std::nullopt, "studio"}));
}

} // namespace
} // namespace tw
