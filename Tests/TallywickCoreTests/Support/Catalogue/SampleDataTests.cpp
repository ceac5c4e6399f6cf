// The demo set's building steps at pinned moments: each account's series, tokens and top label,
// the revenue metrics and their daily split, the pulse at different hours, the feed, the domains'
// expiry days and the projects' active days.
#include "Support/Catalogue/SampleData.hpp"

#include "Foundation/Calendar.hpp"
#include "Support/Model/DomainRecord.hpp"
#include "Support/Model/Formatting.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::calendarIn;
using test::dateAt;
using test::dayStart;

// Finds a recipe by its exact label and returns a reference into the list, so the list has to
// outlive the call. A label that is gone throws with its name in the message, instead of letting a
// test run on the wrong account.
const SampleData::Spec& recipe(std::string_view label) {
    for (const SampleData::Spec& spec : SampleData::recipes()) {
        if (spec.label == label) {
            return spec;
        }
    }
    throw std::invalid_argument("no recipe " + std::string(label));
}

// Adds the values from index `from` to the end. With 30 entries, 23 gives the last seven days and
// 0 the whole window; a start at or past the end gives 0.
double sum(const std::vector<DailySpend>& days, size_t from) {
    double total = 0;
    for (size_t i = from; i < days.size(); ++i) {
        total += days[i].value;
    }
    return total;
}

TEST(SampleData, SeriesOfEveryCostAndRevenueAccount) {
    struct Case {
        std::string_view label;
        double week;
        double today;
        double oldest;
        double dayBeforeToday;
        double window;
        int64_t todayTokens;
        int64_t oldestTokens;
        std::optional<std::string> top;
    };
    const std::vector<Case> cases{
        {"Stripe", 2480, 412, 206.8, 310.2, 9063.13, 0, 0, std::nullopt},
        {"Polar", 640, 96, 54.4, 81.6, 2371.73, 0, 0, std::nullopt},
        {"Claude Code", 125, 18, 10.7, 16.05, 465.62, 1'098'000, 652'700, "claude-opus-4"},
        {"Codex", 46, 7.4, 3.86, 5.79, 168.88, 451'400, 235'460, "gpt-5-codex"},
        {"RunPod", 31, 4.2, 2.68, 4.02, 116.31, 0, 0, std::nullopt},
    };
    // A zone with a daylight-saving change inside the window: the days stay whole calendar days.
    const Calendar calendar = calendarIn("Europe/Berlin");
    // The 30 days run from 12 March to 10 April, and Berlin moves its clocks on 29 March. Stepping
    // back in blocks of 24 hours would put the earlier entries an hour away from midnight.
    const Date now = test::local(calendar, 2026, 4, 10, 15, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label));
        const SampleData::Spec& spec = recipe(c.label);
        // Also guards the dereference below: an empty week never equals a number, so the test
        // stops here.
        ASSERT_EQ(spec.week, c.week);
        const SpendSummary s = SampleData::summary(spec, *spec.week, now, calendar);

        // Stops on a wrong length, because the checks below read the front, the back and index 28.
        ASSERT_EQ(s.daily.size(), 30u);
        EXPECT_EQ(s.windowDays, 30);
        for (size_t i = 0; i < s.daily.size(); ++i) {
            // Entry 0 is 29 days before today and entry 29 is today itself, each at the start of
            // its calendar day.
            EXPECT_EQ(s.daily[i].day, dayStart(calendar, now, static_cast<int>(i) - 29)) << "entry " << i;
        }
        EXPECT_EQ(s.todayValue, c.today);
        EXPECT_EQ(s.daily.back().value, c.today);
        // The expected days are shares of the week without today. For Stripe 2480 - 412 leaves
        // 2068; the oldest day is a tenth of that, 206.8, and the day before today 15 percent,
        // 310.2.
        EXPECT_DOUBLE_EQ(s.daily.front().value, c.oldest);
        EXPECT_DOUBLE_EQ(s.daily[28].value, c.dayBeforeToday);
        // Six days rounded to the cent each: the week is met within a few cents.
        EXPECT_NEAR(sum(s.daily, 23), c.week, 0.03);
        // The first check pins the window to the cent against a written figure; the next one ties
        // it to the days, so the total and the series cannot drift apart.
        EXPECT_NEAR(s.windowValue, c.window, 0.005);
        EXPECT_NEAR(s.windowValue, sum(s.daily, 0), 1e-9);

        EXPECT_EQ(s.reportsTokens, spec.tokens);
        EXPECT_EQ(s.todayTokens, c.todayTokens);
        EXPECT_EQ(s.daily.front().tokens, c.oldestTokens);
        // Tokens follow the money at 61,000 per dollar: 18 dollars today give 1,098,000 and the
        // oldest 10.7 give 652,700. One cent is worth 610 tokens, so the tolerance of 1 allows for
        // rounding but not for a window that is a cent off.
        const double rate = spec.tokens ? 61'000 : 0;
        EXPECT_NEAR(static_cast<double>(s.windowTokens), rate * c.window, 1);
        EXPECT_EQ(s.topLabel, c.top);
        EXPECT_EQ(s.topLabelTitle, "Top model");

        EXPECT_EQ(s.unit, UsageUnit::usd);
        EXPECT_EQ(s.currencyCode, "USD");
        // The two coding assistants price their local logs, so their samples are estimates as the real
        // ones are.
        const bool estimate = c.label == "Claude Code" || c.label == "Codex";
        EXPECT_EQ(s.source, c.label == "Claude Code" ? "local Claude logs at API rates"
                            : c.label == "Codex"     ? "local Codex logs at API rates"
                                                     : "the provider's API");
        EXPECT_TRUE(s.reportsToday);
        EXPECT_EQ(s.isEstimate, estimate);
        EXPECT_FALSE(s.isApproximate);
        // The feed and the pulse come as a pair, both decided by the recipe's `live` flag.
        EXPECT_EQ(s.recent.has_value(), spec.live);
        EXPECT_EQ(s.pulse.has_value(), spec.live);
        // Narrowing to today must find the last entry, as the popover's "today" window does.
        const auto today = s.narrowed(1);
        ASSERT_TRUE(today.has_value());
        EXPECT_EQ(today->windowValue, c.today);
    }
}

// Goes through build() rather than summary(), since summary() needs a week and it is build() that
// has to leave the summary out when the recipe gives none.
TEST(SampleData, AccountsWithoutAWeekHaveNoSummary) {
    const Date now = dateAt("2026-04-10T12:00:00Z");
    const Calendar calendar = calendarIn("UTC");
    for (std::string_view label : {"Firecrawl", "Vast.ai", "GoDaddy", "Cloudflare Registrar", "Vercel"}) {
        SCOPED_TRACE(std::string(label));
        EXPECT_FALSE(SampleData::build(recipe(label), now, calendar, "/home/demo").snapshot.spendSummary);
    }
}

// The rows fit one charge per 29 of value and new MRR of 11 percent, both rounded to whole
// numbers: 14.5 / 29 is 0.5 and gives 1 charge, and 50 gives 5.5 and so 6. Fees are 3.2 percent,
// negative and unrounded, so 100 gives -3.2.
TEST(SampleData, StripeSplitsEachDayIntoItsMetrics) {
    struct Case {
        double value;
        double charges;
        double fees;
        double newMRR;
        double churnedMRR;
    };
    const std::vector<Case> cases{
        {206.8, 7, -6.6176, 23, 3},
        // Halves go away from zero.
        {14.5, 1, -0.464, 2, 0},
        {50, 2, -1.6, 6, 1},
        {100, 3, -3.2, 11, 2},
        {0, 0, 0, 0, 0},
    };
    const SampleData::Spec& stripe = recipe("Stripe");
    // The loop calls the split, so a recipe without one ends the test here.
    ASSERT_TRUE(stripe.split);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto split = stripe.split(c.value);
        // Five entries and five lookups by name fix the exact set of keys: a missing one throws in
        // at(), and an extra one breaks the count.
        ASSERT_EQ(split.size(), 5u);
        EXPECT_EQ(split.at("charges"), c.charges);
        EXPECT_EQ(split.at("gross"), c.value);
        // Only the fees need a tolerance. The gross is the input passed through, and the other
        // three are whole numbers.
        EXPECT_NEAR(split.at("fees"), c.fees, 1e-12);
        EXPECT_EQ(split.at("new_mrr"), c.newMRR);
        EXPECT_EQ(split.at("churned_mrr"), c.churnedMRR);
    }
}

TEST(SampleData, StripeMetricsTotalTheirDays) {
    const Calendar calendar = calendarIn("UTC");
    const SpendSummary s = SampleData::summary(recipe("Stripe"), 2480, dateAt("2026-04-10T12:00:00Z"), calendar);
    ASSERT_TRUE(s.metrics.has_value());
    struct Row {
        std::string_view id;
        std::string_view title;
        SpendMetric::Kind kind;
    };
    const std::vector<Row> rows{
        {"charges", "Charges", SpendMetric::Kind::count},         {"gross", "Gross volume", SpendMetric::Kind::money},
        {"fees", "Stripe fees", SpendMetric::Kind::money},        {"new_mrr", "New MRR", SpendMetric::Kind::money},
        {"churned_mrr", "Churned MRR", SpendMetric::Kind::money},
    };
    // The metrics are compared by position as well as by id, because the gross volume is read at
    // index 1 further down.
    ASSERT_EQ(s.metrics->size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const SpendMetric& metric = (*s.metrics)[i];
        SCOPED_TRACE(metric.id);
        EXPECT_EQ(metric.id, rows[i].id);
        EXPECT_EQ(metric.title, rows[i].title);
        EXPECT_EQ(metric.kind, rows[i].kind);
        // Without a ratio the metric's value is the plain total of its days, which the loop below
        // adds up.
        EXPECT_FALSE(metric.ratioOf);
        double total = 0;
        for (const DailySpend& day : s.daily) {
            // Every day must carry the metrics, including days of little or no value; a single gap
            // stops the test before the dereference.
            ASSERT_TRUE(day.metrics.has_value());
            total += day.metrics->at(metric.id);
        }
        EXPECT_NEAR(metric.value, total, 1e-9);
    }
    // Gross volume is the series itself.
    EXPECT_NEAR((*s.metrics)[1].value, s.windowValue, 1e-9);
    // The oldest day is 206.8: 7 charges.
    EXPECT_EQ(s.daily.front().metrics->at("charges"), 7);
    // Recipes without metrics carry none at all, not an empty list.
    const SpendSummary polar = SampleData::summary(recipe("Polar"), 640, dateAt("2026-04-10T12:00:00Z"), calendar);
    // Both levels are checked, since the summary's list and each day's map are separate optionals.
    EXPECT_FALSE(polar.metrics);
    EXPECT_FALSE(polar.daily.front().metrics);
}

// A cut window has to describe the days it holds and not call them today's. The three cases cover
// the wordings: the day before `now`, another single day, and a span within one month, where the
// month is written once.
TEST(SampleData, AWindowCutFromTheSeriesNamesItsOwnDays) {
    const Calendar calendar = calendarIn("UTC");
    const Date now = dateAt("2026-04-10T12:00:00Z");
    const SpendSummary stripe = SampleData::summary(recipe("Stripe"), 2480, now, calendar);
    // The uncut series ends on the day of `now`, so it does report today. This is the contrast to
    // the cuts below, whose intervals all end before that day begins.
    EXPECT_EQ(stripe.reportedToday(now, calendar), stripe.todayValue);
    struct Case {
        std::string_view first;
        std::string_view last;
        std::string_view days;
    };
    for (const Case& c : std::vector<Case>{{"2026-04-09T00:00:00Z", "2026-04-09T23:59:59Z", " yesterday"},
                                           {"2026-04-06T00:00:00Z", "2026-04-06T23:59:59Z", " on 6 Apr"},
                                           {"2026-04-03T00:00:00Z", "2026-04-07T23:59:59Z", " 3–7 Apr"}}) {
        SCOPED_TRACE(c.days);
        // The intervals end at 23:59:59 rather than at the next midnight, which keeps the start of
        // the following day outside them.
        const std::optional<SpendSummary> cut =
            stripe.narrowed(DateInterval(dateAt(c.first), dateAt(c.last)), calendar, now);
        ASSERT_TRUE(cut.has_value());
        EXPECT_FALSE(cut->reportedToday(now, calendar));
        const std::string text = Formatting::readingText(*cut, now);
        // Only the ending is compared, so the way the amount in front is formatted can change
        // without breaking this test.
        EXPECT_TRUE(text.ends_with(c.days)) << text;
    }
}

// Today's value is divided by fixed weights over the hours reached so far. At 06:00 the weights
// are 3 and 1, so 412 becomes 309 and 103. At 10:30 they are 3, 1, 2 and 4, so a tenth is 41.2 and
// the bars round to 124, 41, 82 and 165. Over the full day the weights add up to 25 and a share is
// 16.48; rounding each bar then gives 409, not 412.
TEST(SampleData, PulseSpreadsTodayOverTheHoursSoFar) {
    struct Case {
        std::string_view now;
        std::string_view zone;
        std::vector<std::pair<int, double>> nonZero;
        double total;
    };
    const std::vector<Case> cases{
        {"2026-04-10T00:00:00Z", "UTC", {{0, 412}}, 412},
        {"2026-04-10T05:59:59Z", "UTC", {{0, 412}}, 412},
        {"2026-04-10T06:00:00Z", "UTC", {{0, 309}, {6, 103}}, 412},
        {"2026-04-10T06:59:00Z", "UTC", {{0, 309}, {6, 103}}, 412},
        // 10:30 UTC is 06:30 in New York: the hour comes from the calendar.
        {"2026-04-10T10:30:00Z", "America/New_York", {{0, 309}, {6, 103}}, 412},
        {"2026-04-10T10:30:00Z", "UTC", {{0, 124}, {6, 41}, {8, 82}, {10, 165}}, 412},
        // Each of the day's twelve hours is rounded on its own.
        {"2026-04-10T23:45:00Z",
         "UTC",
         {{0, 49},
          {6, 16},
          {8, 33},
          {10, 66},
          {12, 16},
          {13, 49},
          {15, 33},
          {17, 16},
          {18, 33},
          {20, 49},
          {21, 16},
          {23, 33}},
         409},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.now) + " " + std::string(c.zone));
        const RevenuePulse pulse = SampleData::pulse(412, dateAt(c.now), calendarIn(std::string(c.zone)));
        ASSERT_TRUE(pulse.hourlyToday.has_value());
        ASSERT_EQ(pulse.hourlyToday->size(), 24u);
        // Hours not listed are expected to be exactly 0, so a bar in an hour still to come fails
        // the comparison.
        std::vector<double> expected(24, 0);
        for (const auto& [hour, figure] : c.nonZero) {
            expected[hour] = figure;
        }
        EXPECT_EQ(*pulse.hourlyToday, expected);
        EXPECT_EQ(std::accumulate(pulse.hourlyToday->begin(), pulse.hourlyToday->end(), 0.0), c.total);
        // These three figures are the same in every case: they do not move with the hour or the
        // zone.
        EXPECT_EQ(pulse.sameTimeYesterday, 164);
        EXPECT_EQ(pulse.mrr, 9482);
        EXPECT_EQ(pulse.activeSubscriptions, 187);
    }
    // A day without revenue late in the evening still gets 24 hours, all zero. Yesterday's figure
    // is 0 as well, so it depends on the value passed in and is not a constant.
    const RevenuePulse quiet = SampleData::pulse(0, dateAt("2026-04-10T23:45:00Z"), calendarIn("UTC"));
    EXPECT_EQ(*quiet.hourlyToday, std::vector<double>(24, 0));
    EXPECT_EQ(quiet.sameTimeYesterday, 0);
}

// The minutes count back from `now`, so rising minutes mean newest first: 12 is 08:48 and 410 is
// 02:10 on the same morning.
TEST(SampleData, FeedIsSevenEventsNewestFirst) {
    struct Row {
        int minutes;
        std::string_view title;
        std::string_view detail;
        double amount;
        RecentActivity::Kind kind;
        std::optional<double> mrr;
    };
    using Kind = RecentActivity::Kind;
    const std::vector<Row> rows{
        {12, "New subscription", "Pro", 99, Kind::newSubscription, 99},
        {51, "Payment", "Lifetime licence", 49, Kind::payment, std::nullopt},
        {95, "Trial converted", "Pro", 99, Kind::trialConverted, 99},
        {180, "Renewal", "Team, 3 seats", 360, Kind::renewal, std::nullopt},
        {240, "Payment failed", "Starter", 19, Kind::paymentFailed, std::nullopt},
        {320, "Subscription canceled", "Starter", 0, Kind::canceled, -39},
        {410, "Refund", "Lifetime licence", -49, Kind::refund, std::nullopt},
    };
    const Date now = dateAt("2026-04-10T09:00:00Z");
    const auto feed = SampleData::feed(now);
    ASSERT_EQ(feed.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].minutes);
        // The id is built from the event's age in minutes, so two events of the same age would
        // share an id.
        EXPECT_EQ(feed[i].id, "demo-" + std::to_string(rows[i].minutes));
        EXPECT_EQ(feed[i].title, rows[i].title);
        EXPECT_EQ(feed[i].detail, rows[i].detail);
        EXPECT_EQ(feed[i].amount, rows[i].amount);
        EXPECT_EQ(feed[i].currencyCode, "USD");
        EXPECT_EQ(feed[i].at, now.addingTimeInterval(-60.0 * rows[i].minutes));
        EXPECT_EQ(feed[i].kind, rows[i].kind);
        // The change in MRR is separate from the amount. The cancellation has an amount of 0 but a
        // change of -39, while the renewal brings in 360 and carries no change at all.
        EXPECT_EQ(feed[i].mrrDelta, rows[i].mrr);
    }
    // Only the failed payment asks for attention among the default revenue alerts' kinds.
    EXPECT_EQ(std::count_if(feed.begin(), feed.end(), [](const RecentActivity& a) { return needsAttention(a.kind); }),
              1);
    // The Stripe summary carries this feed, stamped with the same moment.
    const SpendSummary stripe = SampleData::summary(recipe("Stripe"), 2480, now, calendarIn("UTC"));
    // Equality includes the times, so it holds only because the summary hands its own `now` to the
    // feed.
    EXPECT_EQ(stripe.recent, feed);
}

TEST(SampleData, RegistrarDomainsExpireOnTheirDays) {
    struct Row {
        std::string_view account;
        int64_t daysLeft;
        bool autoRenew;
    };
    const std::vector<Row> rows{
        {"GoDaddy", 12, false},
        {"GoDaddy", -9, false},
        {"GoDaddy", 26, true},
        {"GoDaddy", 74, true},
        {"GoDaddy", 143, true},
        {"GoDaddy", 201, false},
        {"GoDaddy", 288, true},
        {"Cloudflare Registrar", 5, true},
        {"Cloudflare Registrar", 167, true},
        {"Cloudflare Registrar", 330, true},
        {"Vercel", 19, false},
        {"Vercel", 96, true},
    };
    // Late in the evening, a week before the clocks change: an expiry a fixed number of seconds
    // ahead would land on the next calendar day.
    const Calendar calendar = calendarIn("America/New_York");
    // New York moves its clocks on 8 March, so expiries lie on both sides of the change: the row
    // of 5 days falls on 6 March and the row of 12 days on 13 March, both at 22:40 local time.
    const Date now = test::local(calendar, 2026, 3, 1, 22, 40);
    std::vector<DomainRecord> all;
    // The registrars are built in the order of the table, and their domains are appended in recipe
    // order, so index i means the same domain in `all` and in `rows`.
    for (std::string_view label : {"GoDaddy", "Cloudflare Registrar", "Vercel"}) {
        const auto demo = SampleData::build(recipe(label), now, calendar, "/home/demo");
        EXPECT_EQ(demo.snapshot.unit, UsageUnit::domains);
        // A registrar's reading is its list of domains; `used` stays 0 and does not count them.
        EXPECT_EQ(demo.snapshot.used, 0);
        ASSERT_TRUE(demo.snapshot.domains.has_value());
        all.insert(all.end(), demo.snapshot.domains->begin(), demo.snapshot.domains->end());
    }
    ASSERT_EQ(all.size(), rows.size());
    std::set<std::string> names;
    for (size_t i = 0; i < rows.size(); ++i) {
        const DomainRecord& domain = all[i];
        SCOPED_TRACE(domain.name);
        // Days left are signed: the second GoDaddy row expired nine days ago and gives -9.
        EXPECT_EQ(domain.daysLeft(now, calendar), rows[i].daysLeft);
        EXPECT_EQ(domain.autoRenew, rows[i].autoRenew);
        // Same wall-clock time as the build, on the day the table names.
        EXPECT_EQ(domain.expiresAt, calendar.dateByAdding(Calendar::Component::day, rows[i].daysLeft, now));
        const auto dot = domain.name.find('.');
        // Requires text on both sides of the first dot. The npos test has to come first, because
        // npos + 1 wraps to 0 and would pass the last comparison.
        EXPECT_TRUE(dot != std::string::npos && dot > 0 && dot + 1 < domain.name.size());
        EXPECT_TRUE(
            std::none_of(domain.name.begin(), domain.name.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; }));
        names.insert(domain.name);
    }
    // The set spans all three registrars, so a name repeated under another account is caught too.
    EXPECT_EQ(names.size(), rows.size()) << "every domain has its own name";
    // Ties the constant to the row with -9 days. Reordering GoDaddy's domains would break this
    // check.
    EXPECT_EQ(all[1].name, SampleData::expiredDomainName);
}

// Returns a copy, so a test can change the projects without touching the shared recipes. value()
// throws if the recipe has none.
std::vector<SampleData::Spec::Project> recipeProjects() {
    return recipe("Claude Code").projects.value();
}

// Days before today of each kept day, newest first.
std::vector<int> offsets(const ProjectUsage& project, const Calendar& calendar, Date now) {
    std::vector<int> out;
    // The days are stored oldest first, so walking them backwards gives the newest first. The
    // count from `now` to a past day is negative, and the sign is turned to give 0 for today and
    // 29 for the oldest day.
    for (auto it = project.days.rbegin(); it != project.days.rend(); ++it) {
        out.push_back(static_cast<int>(-calendar.days(now, it->day).value()));
    }
    return out;
}

// Project i leaves out each offset d for which (i + d) is divisible by (i + 2). Project 0 loses
// the 15 even offsets of 0 to 29 and keeps 15; project 1 loses 2, 5 and so on up to 29, ten in
// all, and keeps 20. Changing the order of the projects therefore changes their days.
TEST(SampleData, ProjectsSkipTheirOwnRhythmOfDays) {
    const Calendar calendar = calendarIn("UTC");
    const Date now = dateAt("2026-04-10T12:00:00Z");
    // Active just now: nothing is cut, so only each project's rhythm removes days.
    auto list = recipeProjects();
    for (auto& project : list) {
        // With the last activity at `now` itself, even today is allowed and the cut-off removes
        // nothing.
        project.hoursSinceActive = 0;
    }
    const auto projects = SampleData::projects(list, now, calendar, "/home/demo");
    const std::vector<size_t> kept{15, 20, 23, 24, 25};
    ASSERT_EQ(projects.size(), kept.size());
    for (size_t i = 0; i < projects.size(); ++i) {
        SCOPED_TRACE(projects[i].path);
        EXPECT_EQ(projects[i].days.size(), kept[i]);
        for (int offset : offsets(projects[i], calendar, now)) {
            // Checks the rule on every kept day. Together with the count above this shows that the
            // right days are missing, not just the right number of them.
            EXPECT_NE((static_cast<int>(i) + offset) % (static_cast<int>(i) + 2), 0) << "offset " << offset;
        }
    }
    std::vector<int> odd;
    // For project 0 the rule leaves the odd offsets 1 to 29, already in the newest-first order
    // that offsets() returns.
    for (int d = 1; d < 30; d += 2) {
        odd.push_back(d);
    }
    EXPECT_EQ(offsets(projects[0], calendar, now), odd);
}

// Two rules combine here: days after the last active one are cut, and the rhythm still applies to
// the rest. 52 hours before noon on 10 April is 8 April, offset 2, which project 3 skips, so its
// newest day is offset 3. Cutting offsets 0 and 1 takes its 24 days to 22.
TEST(SampleData, ProjectsStopAtTheirLastActiveDay) {
    struct Case {
        std::string_view path;
        std::optional<std::string> branch;
        double hours;
        int newestOffset;
        size_t days;
    };
    const std::vector<Case> cases{
        {"/home/demo/Studio/harbor-web", "main", 0.2, 1, 15},
        {"/home/demo/Studio/quill-ios", "feat/onboarding", 3, 0, 20},
        {"/home/demo/Studio/ridge-api", "main", 26, 1, 22},
        {"/home/demo/Studio/paperkite", "fix/upload-retry", 52, 3, 22},
        // 140 hours: nothing among today and the four days before.
        {"/home/demo/Studio/homefiles", "main", 140, 6, 20},
    };
    const Calendar calendar = calendarIn("UTC");
    const Date now = dateAt("2026-04-10T12:00:00Z");
    const auto projects = SampleData::projects(recipeProjects(), now, calendar, "/home/demo");
    ASSERT_EQ(projects.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const ProjectUsage& project = projects[i];
        SCOPED_TRACE(std::string(c.path));
        EXPECT_EQ(project.path, c.path);
        EXPECT_EQ(project.branch, c.branch);
        // 140 hours back is 4 April at 16:00, which is offset 6 by calendar day although fewer
        // than six full days have passed. Project 4 loses offsets 0 to 5, of which its rhythm had
        // already skipped 2, so 25 days become 20.
        EXPECT_EQ(project.lastActive, now.addingTimeInterval(-c.hours * 3600));
        EXPECT_EQ(project.days.size(), c.days);
        const auto kept = offsets(project, calendar, now);
        // front() on an empty list is undefined, so a project without any days has to stop the
        // test first.
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.front(), c.newestOffset);
        // Looks for a neighbouring pair that does not strictly rise; finding none proves both the
        // order and the absence of duplicates.
        EXPECT_TRUE(std::adjacent_find(project.days.begin(), project.days.end(),
                                       [](const auto& a, const auto& b) { return a.day >= b.day; }) ==
                    project.days.end())
            << "oldest day first, no day twice";
        for (const ProjectUsage::Day& day : project.days) {
            // A kept day is the midnight that starts it, and none lies after the day of the last
            // activity.
            EXPECT_EQ(day.day, *calendar.startOfDay(day.day));
            EXPECT_LE(day.day, *calendar.startOfDay(project.lastActive));
        }
    }
}

// Tokens are the cost times 61,000, as in the account's own series: 7.68 gives 468,480. Turns fit
// nine per dollar, rounded: 69.12 gives 69 and 2.43 gives 2. Session ids fit project * 1000 +
// offset * 10 plus a running number, so project 1 at offset 3 starts at 1030. With offsets below
// 30, the ids of two projects cannot meet.
TEST(SampleData, ProjectDayFigures) {
    struct Case {
        size_t index;
        int offset;
        double cost;
        int64_t tokens;
        int64_t turns;
        std::vector<uint64_t> sessions;
    };
    const std::vector<Case> cases{
        {0, 1, 7.68, 468'480, 69, {10, 11}},
        {0, 29, 5.12, 312'320, 46, {290, 291, 292}},
        {1, 3, 3.69, 225'090, 33, {1030}},
        {4, 6, 0.27, 16'470, 2, {4060}},
    };
    const Calendar calendar = calendarIn("UTC");
    const Date now = dateAt("2026-04-10T12:00:00Z");
    const auto projects = SampleData::projects(recipeProjects(), now, calendar, "/home/demo");
    for (const Case& c : cases) {
        SCOPED_TRACE("project " + std::to_string(c.index) + " offset " + std::to_string(c.offset));
        const Date wanted = dayStart(calendar, now, -c.offset);
        const auto& days = projects.at(c.index).days;
        // The day is found by its date because skipped days leave gaps, so an offset cannot serve
        // as an index into the list.
        const auto day = std::find_if(days.begin(), days.end(), [&](const auto& d) { return d.day == wanted; });
        // Ends the test before the iterator is used if the rhythm or the cut-off has removed the
        // wanted day.
        ASSERT_NE(day, days.end());
        ASSERT_TRUE(day->cost.has_value());
        EXPECT_NEAR(*day->cost, c.cost, 1e-9);
        EXPECT_EQ(day->tokens, c.tokens);
        EXPECT_EQ(day->turns, c.turns);
        EXPECT_EQ(day->sessions, c.sessions);
    }
}

} // namespace
} // namespace tw
