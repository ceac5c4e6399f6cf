// The projects tab's rules: cost is offered only with priced days, the stored sort is read (unknown
// as cost, unoffered as tokens) and never rewritten, 8 rows before the toggle, and the row texts of
// each sort.
#include "Features/ProjectsView/ProjectRowModel.hpp"
#include "Features/ProjectsView/ProjectsViewModel.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using Sort = ProjectUsage::Sort;

// A project with a single day. An empty cost makes that day unpriced, which is not the same as a
// cost of 0.0.
ProjectUsage project(std::string path, std::optional<double> cost) {
    ProjectUsage p;
    p.path = std::move(path);
    // This is 3 hours 5 minutes before the noon UTC that the row text test uses as now, hence its
    // "3h 5m ago".
    p.lastActive = test::dateAt("2025-09-18T08:55:00Z");
    ProjectUsage::Day day;
    day.day = test::dateAt("2025-09-18T00:00:00+01:00");
    day.cost = cost;
    day.tokens = 1500;
    p.days.push_back(day);
    return p;
}

TEST(ProjectsViewModel, costIsOfferedOnlyWhenSomeDayIsPriced) {
    const std::vector<ProjectUsage> unpriced{project("/r/a", std::nullopt), project("/r/b", std::nullopt)};
    EXPECT_EQ(ProjectsViewModel::sorts(unpriced), (std::vector<Sort>{Sort::tokens, Sort::sessions, Sort::recent}));
    // One priced day in one project is enough to offer cost for the whole list, and a price of
    // zero counts as priced.
    const std::vector<ProjectUsage> onePriced{project("/r/a", std::nullopt), project("/r/b", 0.0)};
    EXPECT_EQ(ProjectsViewModel::sorts(onePriced),
              (std::vector<Sort>{Sort::cost, Sort::tokens, Sort::sessions, Sort::recent}));
    // With no projects there is no priced day either, so the sorts are those of an unpriced list.
    EXPECT_EQ(ProjectsViewModel::sorts({}), (std::vector<Sort>{Sort::tokens, Sort::sessions, Sort::recent}));
}

// A stored value counts only if it names a sort that is also offered. In the other rows the result
// is the first offered sort: cost with priced days, tokens without.
TEST(ProjectsViewModel, storedSortIsReadLeniently) {
    const std::vector<Sort> all{Sort::cost, Sort::tokens, Sort::sessions, Sort::recent};
    const std::vector<Sort> unpriced{Sort::tokens, Sort::sessions, Sort::recent};
    struct Case {
        std::optional<std::string> stored;
        // Points at one of the two vectors above, which have to outlive the table.
        const std::vector<Sort>* offered;
        Sort expected;
    };
    const Case cases[] = {
        {std::nullopt, &all, Sort::cost},
        {std::nullopt, &unpriced, Sort::tokens},
        {"cost", &unpriced, Sort::tokens},
        {"sessions", &unpriced, Sort::sessions},
        {"recent", &all, Sort::recent},
        {"size", &all, Sort::cost},
        {"size", &unpriced, Sort::tokens},
        // Raw values are matched exactly.
        {"Tokens", &all, Sort::cost},
        {"", &all, Sort::cost},
    };
    for (const Case& c : cases) {
        // A missing value prints as "(none)", which keeps it apart from the stored empty string.
        EXPECT_EQ(ProjectsViewModel::sortInForce(c.stored, *c.offered), c.expected) << c.stored.value_or("(none)");
    }
}

// The toggle appears only once a ninth row exists. Its title gives the full count, not the number
// of hidden rows: nine folders read "Show all 9", although only one is hidden. With exactly eight,
// showing all changes nothing and there is still no toggle.
TEST(ProjectsViewModel, eightRowsThenTheToggle) {
    struct Case {
        size_t ranked;
        bool showsAll;
        size_t visible;
        std::optional<std::string> toggle;
    };
    const Case cases[] = {
        {0, false, 0, std::nullopt}, {8, false, 8, std::nullopt}, {8, true, 8, std::nullopt},
        {9, false, 8, "Show all 9"}, {9, true, 9, "Show fewer"},  {12, false, 8, "Show all 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ranked << (c.showsAll ? " all" : ""));
        EXPECT_EQ(ProjectsViewModel::visibleRows(c.ranked, c.showsAll), c.visible);
        EXPECT_EQ(ProjectsViewModel::toggleTitle(c.ranked, c.showsAll), c.toggle);
    }
}

// Only a count of one takes the singular; zero reads "0 folders".
TEST(ProjectsViewModel, headerCountsEveryRankedFolder) {
    EXPECT_EQ(ProjectsViewModel::header(0, "Yesterday"), "0 folders \u00B7 Yesterday");
    EXPECT_EQ(ProjectsViewModel::header(1, "7d"), "1 folder \u00B7 7d");
    EXPECT_EQ(ProjectsViewModel::header(12, "7d"), "12 folders \u00B7 7d");
}

TEST(ProjectRowModel, textsOfEachSort) {
    const Date now = test::dateAt("2025-09-18T12:00:00Z");
    // The trailing slash is deliberate input: the name must still come out as "shop", while the
    // path text keeps the slash.
    ProjectUsage shop = project("/Users/me/code/shop/", 12.5);
    shop.branch = "main";
    // The fourth value is the session count, as "1 session" and "3 sessions" below show; the third
    // appears in none of the expected texts. Token counts shorten differently by size: 48200
    // becomes "48k", but 1500 keeps a decimal as "1.5k".
    ProjectUsage::Totals priced{12.5, 48200, 30, 1, shop.lastActive};
    ProjectUsage::Totals unpriced{std::nullopt, 1500, 2, 3, shop.lastActive};
    struct Case {
        Sort sort;
        const ProjectUsage::Totals* totals;
        const char* place;
        const char* headline;
        const char* detail;
    };
    // Whatever the headline shows is left out of the other texts. Sorting by tokens drops tokens
    // from the detail, and sorting by recent moves the age out of the place, leaving the branch
    // alone.
    const Case cases[] = {
        {Sort::cost, &priced, "main \u00B7 3h 5m ago", "$12.50", "48k tokens \u00B7 1 session"},
        {Sort::tokens, &priced, "main \u00B7 3h 5m ago", "48k", "$12.50 \u00B7 1 session"},
        {Sort::sessions, &priced, "main \u00B7 3h 5m ago", "1", "$12.50 \u00B7 48k tokens"},
        {Sort::recent, &priced, "main", "3h 5m ago", "$12.50 \u00B7 48k tokens \u00B7 1 session"},
        // No priced day in the window: the cost headline reads $0 and the detail starts with tokens.
        {Sort::cost, &unpriced, "main \u00B7 3h 5m ago", "$0", "1.5k tokens \u00B7 3 sessions"},
        {Sort::tokens, &unpriced, "main \u00B7 3h 5m ago", "1.5k", "3 sessions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << title(c.sort) << " " << c.headline);
        const auto texts = ProjectRowModel::texts({shop, *c.totals}, c.sort, now);
        EXPECT_EQ(texts.name, "shop");
        EXPECT_EQ(texts.place, c.place);
        EXPECT_EQ(texts.headline, c.headline);
        EXPECT_EQ(texts.detail, c.detail);
        EXPECT_EQ(texts.path, "/Users/me/code/shop/");
    }
    // Without a branch, the place is just the age, with no separator in front. Under recent the
    // age is already the headline, so nothing remains.
    shop.branch.reset();
    EXPECT_EQ(ProjectRowModel::place(shop, Sort::recent, now), "");
    EXPECT_EQ(ProjectRowModel::place(shop, Sort::tokens, now), "3h 5m ago");
}

} // namespace
} // namespace tw
