// Project usage: names, totals over an interval and the ranking with its tie-breaks.
#include "Support/Model/ProjectUsage.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/TimeZone.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;

// Checks how a project's per-day records are reduced to totals, and how projects are then ranked
// by those totals. The helpers build the input: day turns ISO text and figures into a record, and
// utcCalendar fixes where days are cut, so results do not depend on the machine's zone. The totals
// and ranking calls take that calendar as an argument. The ranking builds on the totals: a project
// with no counted day in the range is left out, and the rest are ordered by the chosen key. Sort
// keys are also checked as raw text and as titles.
Calendar utcCalendar() {
    return Calendar(TimeZone::utc());
}

// Turns come last here so that they can default to 1, although the record itself holds them before
// the sessions. A cost of nullopt is not the same as 0.0: the totals keep an absent cost apart
// from a present cost of zero.
ProjectUsage::Day day(const char* start, std::optional<double> cost, int64_t tokens, std::vector<uint64_t> sessions,
                      int64_t turns = 1) {
    return ProjectUsage::Day{dateAt(start), cost, tokens, turns, std::move(sessions)};
}

// Keeps the ranking's order, so one comparison checks both which projects stayed and where they
// stand.
std::vector<std::string> paths(const std::vector<ProjectUsage::Ranked>& ranked) {
    std::vector<std::string> out;
    for (const auto& row : ranked) {
        out.push_back(row.project.path);
    }
    return out;
}

// Trailing slashes are ignored however many there are, a path of slashes alone gives "/", and an
// empty path stays empty. The id is the path exactly as given, so two spellings that differ by a
// trailing slash share a name but not an id.
TEST(ProjectUsage, nameIsTheLastPathComponent) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"/Users/ann/src/shop", "shop"},
        {"/Users/ann/src/shop/", "shop"},
        {"/Users/ann/src/shop//", "shop"},
        {"/", "/"},
        {"//", "/"},
        {"shop", "shop"},
        {"", ""},
        {"src/shop", "shop"},
    };
    for (const auto& [path, name] : table) {
        SCOPED_TRACE(path);
        // The parentheses around the expression are needed: without them the preprocessor would
        // split the macro's arguments at the commas inside the braces.
        EXPECT_EQ((ProjectUsage{path, std::nullopt, Date{}, {}}.name()), name);
        EXPECT_EQ((ProjectUsage{path, std::nullopt, Date{}, {}}.id()), path);
    }
}

// A day counts in full once the range touches it. From noon on the 4th to midnight on the 5th,
// tokens are 20 + 3 = 23 and turns 2 + 1 = 3, with nothing taken off for the missing morning.
// Sessions are a union and not a sum: {9} with {9, 11} gives 2.
TEST(ProjectUsage, totalsCountTheCalendarDaysTheRangeTouches) {
    // Days on 3, 4 and 5 March; the project was last active on the 5th.
    const ProjectUsage project{"/r/app",
                               "main",
                               dateAt("2025-03-05T18:00:00Z"),
                               {
                                   day("2025-03-03T00:00:00Z", std::nullopt, 100, {7, 9}),
                                   day("2025-03-04T00:00:00Z", 0.0, 20, {9}, 2),
                                   day("2025-03-05T00:00:00Z", 1.5, 3, {9, 11}),
                               }};
    struct Row {
        const char* name;
        std::optional<DateInterval> range;
        // The figures stand in the order cost, tokens, turns, sessions, last activity. Without a
        // range they come from 0.0 + 1.5, 100 + 20 + 3, 1 + 2 + 1 and the distinct ids 7, 9 and
        // 11.
        ProjectUsage::Totals expected;
    };
    const Date lastActive = project.lastActive;
    // The absent cost of 3 March adds nothing but does not hide a present one: 3 and 4 March
    // together give 0.0, while 3 March alone gives nullopt. The NaN start must end in the same
    // empty totals as an idle range.
    const std::vector<Row> table = {
        {"no range counts every day; a session on three days counts once", std::nullopt, {1.5, 123, 4, 3, lastActive}},
        {"a range ending a second before midnight counts its last day",
         DateInterval(dateAt("2025-03-03T00:00:00Z"), dateAt("2025-03-04T23:59:59Z")),
         {0.0, 120, 3, 2, lastActive}},
        {"a range ending exactly at midnight counts the day that begins then",
         DateInterval(dateAt("2025-03-04T12:00:00Z"), dateAt("2025-03-05T00:00:00Z")),
         {1.5, 23, 3, 2, lastActive}},
        {"only days without a cost give an absent cost",
         DateInterval(dateAt("2025-03-03T08:00:00Z"), dateAt("2025-03-03T09:00:00Z")),
         {std::nullopt, 100, 1, 2, lastActive}},
        {"a counted day with cost 0 makes the cost present",
         DateInterval(dateAt("2025-03-04T00:00:00Z"), dateAt("2025-03-04T00:00:01Z")),
         {0.0, 20, 2, 1, lastActive}},
        {"a past range keeps the project's own last activity",
         DateInterval(dateAt("2025-02-20T00:00:00Z"), dateAt("2025-03-03T00:00:00Z")),
         {std::nullopt, 100, 1, 2, lastActive}},
        {"a range with no day is idle",
         DateInterval(dateAt("2025-03-06T00:00:00Z"), dateAt("2025-03-09T00:00:00Z")),
         {std::nullopt, 0, 0, 0, std::nullopt}},
        {"a range the calendar cannot place counts nothing",
         DateInterval(Date{std::numeric_limits<double>::quiet_NaN()}, 10.0),
         {std::nullopt, 0, 0, 0, std::nullopt}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(project.totals(row.range, utcCalendar()), row.expected);
    }
}

TEST(ProjectUsage, totalsCutDaysOnTheCalendarTheyAreGiven) {
    // In London the day of 00:30 UTC on 2 June began at 23:00 UTC on 1 June, so a day stamped then
    // is inside the range there and before it in UTC.
    const ProjectUsage project{
        "/r/app", std::nullopt, dateAt("2025-06-02T10:00:00Z"), {day("2025-06-01T23:00:00Z", 1.0, 5, {1})}};
    // UTC starts the range's first day at 00:00 on 2 June, an hour after the stamp. London is an
    // hour ahead in June, so its day begins exactly at the stamp and is counted.
    const DateInterval range(dateAt("2025-06-02T00:30:00Z"), dateAt("2025-06-02T10:00:00Z"));
    // An absent last activity is how the totals show that no day was counted.
    EXPECT_FALSE(project.totals(range, utcCalendar()).lastActive);
    EXPECT_EQ(project.totals(range, Calendar(*TimeZone::named("Europe/London"))).tokens, 5);
}

// Figures and dates run from largest or newest down, while names break a tie in ascending order.
TEST(ProjectUsage, rankingOrdersByKeyThenRecencyThenComposedName) {
    const Date early = dateAt("2025-03-04T09:00:00Z");
    const Date late = dateAt("2025-03-05T09:00:00Z");
    // The only day of each project is this one, whatever its last activity, so recency in these
    // rows can come only from lastActive and not from the days.
    const char* today = "2025-03-04T00:00:00Z";
    // With one day per project, its totals are the figures passed in, except that repeated session
    // ids count once. Each row can therefore set the sort key directly.
    auto project = [&](std::string path, Date lastActive, std::optional<double> cost, int64_t tokens,
                       std::vector<uint64_t> sessions) {
        return ProjectUsage{std::move(path), std::nullopt, lastActive, {day(today, cost, tokens, std::move(sessions))}};
    };
    struct Row {
        const char* name;
        std::vector<ProjectUsage> projects;
        ProjectUsage::Sort sort;
        // Paths rather than names, because names can be equal: /b/app and /a/app are both "app",
        // and only their paths show that the input order held.
        std::vector<std::string> expected;
    };
    // The bytes CC 81 are a combining acute accent. Compared raw, the name would start with a
    // plain e and sort before f; composed, it starts with U+00E9, which is greater than f. A NaN
    // cost has to be given a place because NaN compares false with every number, which would break
    // the sort's ordering. It counts as 0, ties with /zero, and then wins on recency.
    const std::vector<Row> table = {
        {"larger cost first, an absent cost counting as 0",
         {project("/a", late, std::nullopt, 9, {1}), project("/b", early, 2.0, 1, {1}),
          project("/c", early, 0.5, 1, {1})},
         ProjectUsage::Sort::cost,
         {"/b", "/c", "/a"}},
        {"no costs anywhere: newest first, then by name",
         {project("/x/beta", early, std::nullopt, 1, {1}), project("/x/alpha", early, std::nullopt, 1, {1}),
          project("/x/gamma", late, std::nullopt, 1, {1})},
         ProjectUsage::Sort::cost,
         {"/x/gamma", "/x/alpha", "/x/beta"}},
        {"capital letters sort before lower case",
         {project("/r/api", early, std::nullopt, 5, {1}), project("/r/Web", early, std::nullopt, 5, {1})},
         ProjectUsage::Sort::tokens,
         {"/r/Web", "/r/api"}},
        {"names compare in composed form: a decomposed e-acute sorts after f",
         {project("/r/e\xCC\x81t", early, std::nullopt, 5, {1}), project("/r/ft", early, std::nullopt, 5, {1})},
         ProjectUsage::Sort::tokens,
         {"/r/ft", "/r/e\xCC\x81t"}},
        {"equal in every key keeps input order",
         {project("/b/app", early, 1.0, 5, {1}), project("/a/app", early, 1.0, 5, {1})},
         ProjectUsage::Sort::cost,
         {"/b/app", "/a/app"}},
        {"sessions count distinct identifiers",
         {project("/one", late, std::nullopt, 1, {4, 4}), project("/two", early, std::nullopt, 1, {4, 5})},
         ProjectUsage::Sort::sessions,
         {"/two", "/one"}},
        {"recent ranks by last activity",
         {project("/old", early, 9.0, 99, {1}), project("/new", late, 0.0, 1, {1})},
         ProjectUsage::Sort::recent,
         {"/new", "/old"}},
        {"a NaN cost ranks like no cost",
         {project("/nan", late, std::numeric_limits<double>::quiet_NaN(), 1, {1}), project("/one", early, 1.0, 1, {1}),
          project("/zero", early, 0.0, 1, {1})},
         ProjectUsage::Sort::cost,
         {"/one", "/nan", "/zero"}},
    };
    // Holds the single day of each project, so no row loses one for being idle.
    const DateInterval range(dateAt("2025-03-01T00:00:00Z"), dateAt("2025-03-07T23:59:59Z"));
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(paths(ProjectUsage::ranked(row.projects, range, row.sort, utcCalendar())), row.expected);
    }
}

TEST(ProjectUsage, rankingDropsProjectsIdleInTheRange) {
    const ProjectUsage before{
        "/before", std::nullopt, dateAt("2025-02-27T10:00:00Z"), {day("2025-02-27T00:00:00Z", 5.0, 500, {1})}};
    const ProjectUsage firstDay{
        "/first", std::nullopt, dateAt("2025-03-01T10:00:00Z"), {day("2025-03-01T00:00:00Z", 0.0, 0, {})}};
    // Its last activity lies inside the range, but it has no days. That it is dropped shows that
    // the days, not lastActive, decide whether a project is idle.
    const ProjectUsage empty{"/empty", std::nullopt, dateAt("2025-03-02T10:00:00Z"), {}};
    const std::vector<ProjectUsage> projects = {before, firstDay, empty};
    const DateInterval range(dateAt("2025-03-01T00:00:00Z"), dateAt("2025-03-07T23:59:59Z"));
    const Calendar calendar = utcCalendar();

    const auto ranked = ProjectUsage::ranked(projects, range, ProjectUsage::Sort::cost, calendar);
    // Stops the test on a mismatch, because the next check reads ranked[0].
    ASSERT_EQ(paths(ranked), std::vector<std::string>{"/first"});
    // A counted day with zero figures still stays, carrying its totals.
    EXPECT_EQ(ranked[0].totals, (ProjectUsage::Totals{0.0, 0, 1, 0, firstDay.lastActive}));

    // Without a range every day counts, so /before returns and leads with 5.0 against 0.0. /empty
    // still has no day to count and stays out.
    EXPECT_EQ(paths(ProjectUsage::ranked(projects, std::nullopt, ProjectUsage::Sort::cost, calendar)),
              (std::vector<std::string>{"/before", "/first"}));
    EXPECT_TRUE(ProjectUsage::ranked({}, range, ProjectUsage::Sort::cost, calendar).empty());
    // Begins after every recorded day, so even a list of projects can give an empty ranking.
    const DateInterval later(dateAt("2025-04-01T00:00:00Z"), dateAt("2025-04-07T23:59:59Z"));
    EXPECT_TRUE(ProjectUsage::ranked(projects, later, ProjectUsage::Sort::tokens, calendar).empty());
}

// Matching is exact in case and spacing, and a text that fails gives nullopt instead of falling
// back to a default order.
TEST(ProjectUsage, sortOrdersReadOnlyTheirExactRawValues) {
    const std::vector<std::pair<std::string, std::optional<ProjectUsage::Sort>>> table = {
        {"cost", ProjectUsage::Sort::cost},
        {"tokens", ProjectUsage::Sort::tokens},
        {"sessions", ProjectUsage::Sort::sessions},
        {"recent", ProjectUsage::Sort::recent},
        {"Cost", std::nullopt},
        {" cost", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, sort] : table) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fromRaw<ProjectUsage::Sort>(text), sort);
    }
    const auto cases = allCases<ProjectUsage::Sort>();
    // The views are read after the loop, so title must return text that outlives its call.
    std::vector<std::string_view> titles;
    for (const auto sort : cases) {
        titles.push_back(title(sort));
    }
    // The titles follow the order of allCases, so reordering the cases changes this list as well.
    EXPECT_EQ(titles, (std::vector<std::string_view>{"Cost", "Tokens", "Sessions", "Recent"}));
}

} // namespace
} // namespace tw
