// The Stripe summary from rows and extra lists already read: the leading category, the notes of the
// source text, the feed cut, and the pulse on the day the clocks change.
#include "Foundation/JSONValue.hpp"
#include "Providers/Stripe/StripeStrategy.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/RevenueLedgerTesting.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;

// Feeds hand-written JSON rows to the Stripe summary and checks the figures, labels, notes and day
// series that come back. The helpers build JSON text, parse it into object lists and pass them to
// StripeStrategy::summarize with a fixed clock and calendar, so a result depends on nothing but
// the test's own input. Net amounts are written in cents and expected back in dollars: a net of
// 250 becomes 2.5. The events and subscriptions arguments are optional, and a list that was read
// but is empty is expected to give different results from one that was not read.
std::vector<JSONValue> objects(const std::string& array) {
    std::vector<JSONValue> list;
    if (const auto parsed = JSONValue::parse(array)) {
        list = parsed->arrayOfObjects().value_or(list);
    }
    EXPECT_TRUE(JSONValue::parse(array)) << array;
    return list;
}

// A US-dollar row of `cents` in `category`, at `created` seconds since 1970.
std::string row(const char* category, int cents, long created, const char* currency = "usd") {
    // The type is "charge" whatever the category, so a "refund" row differs only in its
    // reporting_category and the sign of its net. The strings go in unescaped: a quote in a
    // category would break the JSON and fail the check in objects().
    return std::string(R"({"type":"charge","reporting_category":")") + category + R"(","net":)" +
           std::to_string(cents) + R"(,"currency":")" + currency + R"(","created":)" + std::to_string(created) + "}";
}

// Holds one moment and one zone for the London tests. That day is 23 hours long, so code that
// assumes 24-hour days gives wrong results here.
class StripeSummary : public ::testing::Test {
protected:
    const Calendar calendar = test::calendarIn("Europe/London");
    // 15:00 on the day the clocks went forward: the day began at 00:00 GMT and has 23 hours.
    const Date now = dateAt("2026-03-29T15:00:00+01:00");
    // It lies before `now` on the same London day, so a dollar row at this time counts in today's
    // value as well as in the window.
    const long morning = 1774776000; // 10:20 BST on the 29th

    // The defaults describe a plain refresh: the ledger was not cut, and neither events nor
    // subscriptions were read. Pass an empty list instead of nullopt to mean "read, and nothing
    // there".
    SpendSummary summarize(const std::string& rows, bool truncated = false,
                           const std::optional<StripeRevenue::Events>& events = std::nullopt,
                           const std::optional<std::vector<JSONValue>>& subscriptions = std::nullopt) const {
        return StripeStrategy::summarize(objects(rows), now, calendar, truncated, events, subscriptions);
    }
};

// Nets are added up per category first, then compared by absolute value. In the overtaking case
// zeta has the largest single row, 1000, but alpha's two rows add up to 1200 and win.
TEST_F(StripeSummary, theLargestCategoryByMagnitudeAndTiesToTheFirstMet) {
    struct Row {
        const char* name;
        std::string rows;
        std::optional<std::string> top;
    };
    // In the tie, three categories stand at 2000 and "dispute" came first. Choosing by
    // alphabetical order would answer "charge", so the order of the rows has to survive the
    // grouping.
    const Row rows[] = {
        {"a refund larger than the charges",
         "[" + row("charge", 3000, morning) + "," + row("refund", -5000, morning) + "]", "refund"},
        {"equal magnitudes: the first met",
         "[" + row("dispute", -2000, morning) + "," + row("charge", 2000, morning) + "," + row("fee", -2000, morning) +
             "]",
         "dispute"},
        {"a later category overtaking",
         "[" + row("zeta", 1000, morning) + "," + row("alpha", 600, morning) + "," + row("alpha", 600, morning) + "]",
         "alpha"},
        {"no category stands in for its type",
         R"([{"type":"adjustment","net":400,"created":1774776000},{"type":"charge","net":300,"created":1774776000}])",
         "adjustment"},
        {"only other currencies", "[" + row("charge", 5000, morning, "eur") + "]", std::nullopt},
        {"only movements", R"([{"type":"payout","reporting_category":"payout","net":-90000,"created":1774776000}])",
         std::nullopt},
    };
    // The trace adds the case name to a failure, and EXPECT lets the remaining cases run.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(summarize(r.rows).topLabel, r.top);
    }
}

// The rows carry the category "charge" together with a movement type, which shows that the type
// decides the exclusion. If the category decided, -50000 would appear as -500 dollars.
TEST_F(StripeSummary, everyMovementTypeIsLeftOut) {
    for (const std::string& type : StripeStrategy::movementTypes()) {
        SCOPED_TRACE(type);
        const SpendSummary summary = summarize(R"([{"type":")" + type +
                                               R"(","reporting_category":"charge","net":-50000,"amount":7,"fee":3,)"
                                               R"("created":1774776000}])");
        EXPECT_EQ(summary.todayValue, 0);
        EXPECT_EQ(summary.windowValue, 0);
        EXPECT_FALSE(summary.topLabel.has_value());
        // The amount of 7 and the fee of 3 are there for this loop: a row that was dropped from
        // the net but still added to a fee or gross metric would show up here.
        for (const auto& [id, value] : test::metricValues(summary)) {
            EXPECT_EQ(value, 0) << id;
        }
        // The pulse keeps 24 slots even on this 23-hour day, and with nothing counted they hold
        // zeros instead of being left out.
        EXPECT_EQ(summary.pulse->hourlyToday, std::vector<double>(24, 0.0));
    }
    // The loop above would pass without a single check if the set were empty. The fixed size
    // prevents that, and it must change together with the set when a type is added or removed.
    EXPECT_EQ(StripeStrategy::movementTypes().size(), 16u);
    EXPECT_FALSE(StripeStrategy::movementTypes().contains("charge"));
}

// The source text is one string put together from a base and optional notes, in the order
// currencies, ledger cut, events cut.
TEST_F(StripeSummary, sourceNotesInTheirOrder) {
    // The base has no final full stop, because each note brings its own leading ". ". The finished
    // text therefore ends without one too.
    const std::string base = "Stripe's balance transaction ledger, net of fees";
    // The currency codes are expected in capitals although one of the rows says "xof".
    const std::string exclusion = ". Amounts in KWD, XOF are not included, because converting them would need a rate "
                                  "this app does not fetch";
    const std::string ledgerNote = ". More than 1000 ledger entries in the window, so the oldest days are incomplete";
    const std::string eventsNote = ". More events than one refresh reads, so MRR movement is partial";
    // Three-decimal and zero-decimal currencies: the smallest amounts of each still count as present.
    const std::string foreign = "[" + row("charge", 1, morning, "KWD") + "," + row("charge", 1, morning, "xof") + "]";
    struct Row {
        const char* name;
        std::string rows;
        bool truncated;
        std::optional<StripeRevenue::Events> events;
        std::string expected;
    };
    // The flag inside Events says that the event list was cut. It is separate from the ledger's
    // `truncated`, so either note can appear without the other. In the last case 500 and -500 euro
    // cents cancel to zero, and the euro is then not named.
    const Row rows[] = {
        {"nothing to note", "[]", false, std::nullopt, base},
        {"events read in full", "[]", false, StripeRevenue::Events{{}, false}, base},
        {"everything", foreign, true, StripeRevenue::Events{{}, true}, base + exclusion + ledgerNote + eventsNote},
        {"only the events cut", "[]", false, StripeRevenue::Events{{}, true}, base + eventsNote},
        {"a foreign amount that nets to nothing",
         "[" + row("charge", 500, morning, "eur") + "," + row("refund", -500, morning, "eur") + "]", true, std::nullopt,
         base + ledgerNote},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(summarize(r.rows, r.truncated, r.events).source, r.expected);
    }
}

// The limit of eight applies to the feed alone. Cutting the list before the movement is computed
// would give 80 instead of 120.
TEST_F(StripeSummary, theFeedShowsEightWhileTheMovementCountsThemAll) {
    std::string events = "[";
    for (int i = 0; i < 12; ++i) {
        // Each event starts a monthly subscription at 1000 cents, so twelve of them add 12 x 10 =
        // 120 dollars. No quantity is given, and that total counts one unit for each. The creation
        // times are equal, so only the position in the list can order the feed.
        events +=
            std::string(i > 0 ? "," : "") + R"({"id":"evt_)" + std::to_string(i) +
            R"(","type":"customer.subscription.created","created":1774776000,"data":{"object":{"status":"active",)"
            R"("items":{"data":[{"price":{"unit_amount":1000,"recurring":{"interval":"month"}}}]}}}})";
    }
    events += "]";
    const SpendSummary summary = summarize("[]", false, StripeRevenue::Events{objects(events), false});
    // These two checks are ASSERTs because the lines after them dereference the feed and take its
    // first and last entries.
    ASSERT_TRUE(summary.recent.has_value());
    ASSERT_EQ(summary.recent->size(), 8u);
    EXPECT_EQ(summary.recent->front().id, "evt_0");
    EXPECT_EQ(summary.recent->back().id, "evt_7");
    EXPECT_EQ(test::metricValues(summary).at("new_mrr"), 120);
    // The movement also lands on the day the events were created, which is the last day of the
    // series.
    EXPECT_EQ(summary.daily.back().metrics->at("new_mrr"), 120);

    // Read, but nothing in it for the feed: an empty feed, and zero movement on every day.
    const SpendSummary quiet =
        summarize("[]", false,
                  StripeRevenue::Events{objects(R"([{"id":"evt_x","type":"balance.available","created":1}])"), false});
    // An optional without a value does not equal an empty vector, so this passes only if the feed
    // is present and empty.
    EXPECT_EQ(quiet.recent, std::vector<RecentActivity>{});
    for (const DailySpend& day : quiet.daily) {
        EXPECT_EQ(day.metrics->at("new_mrr"), 0);
        EXPECT_EQ(day.metrics->at("churned_mrr"), 0);
    }
    // Not read at all: no feed and no movement anywhere.
    const SpendSummary unread = summarize("[]");
    // When events were not read, the metric key itself is missing. A zero would claim that there
    // was no movement, which nobody has checked.
    EXPECT_FALSE(unread.recent.has_value());
    EXPECT_EQ(test::metricValues(unread).count("new_mrr"), 0u);
    EXPECT_EQ(unread.daily.back().metrics->count("new_mrr"), 0u);
}

// A field of the wrong type must not stop the summary. Without a usable net or creation time the
// row adds nothing, while a bad currency, category or fee leaves its 250 cents counted.
TEST_F(StripeSummary, mistypedFieldsCountAsAbsent) {
    struct Row {
        const char* name;
        std::string row;
        double today;
        std::optional<std::string> top;
    };
    // The creation time given as text is still counted, since digits inside a string are read as a
    // number. The net of words has no such reading and drops out.
    const Row rows[] = {
        // A currency that is no text is US dollars; a type that is no text is the empty type.
        {"a numeric currency and type", R"({"type":5,"net":250,"currency":840,"created":1774776000})", 2.5, ""},
        {"a category that is no text", R"({"type":"charge","reporting_category":["x"],"net":250,"created":1774776000})",
         2.5, "charge"},
        {"a net that is no number", R"({"type":"charge","net":{"value":250},"created":1774776000})", 0, std::nullopt},
        {"a net of words", R"({"type":"charge","net":"two fifty","created":1774776000})", 0, std::nullopt},
        {"a null creation time", R"({"type":"charge","net":250,"created":null})", 0, std::nullopt},
        {"a creation time as text", R"({"type":"charge","net":250,"created":"1774776000"})", 2.5, "charge"},
        {"a fee that is no number", R"({"type":"charge","net":250,"fee":"n/a","amount":300,"created":1774776000})", 2.5,
         "charge"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const SpendSummary summary = summarize("[" + r.row + "]");
        EXPECT_DOUBLE_EQ(summary.todayValue, r.today);
        EXPECT_EQ(summary.topLabel, r.top);
        // In the last case amount less net would be 50 cents, yet the expected fee is zero: a fee
        // that can't be read is not worked out from the other two.
        EXPECT_EQ(test::metricValues(summary).at("fees"), 0);
    }
}

// The nets are 1, 2, 3, 4, 8, 16 and 32 dollars or pounds, each twice the sum of few others, so a
// wrong total usually points to the row that was misplaced.
TEST_F(StripeSummary, thePulseOnTheDayTheClocksChange) {
    const long beforeChange = 1774744200;     // 00:30 GMT on the 29th
    const long afterChange = 1774747800;      // 02:30 BST, the first hour after the gap
    const long justBefore = 1774792740;       // 14:59 BST
    const long yesterdayEarlier = 1774708200; // 14:30 GMT on the 28th
    const long yesterdayLater = 1774711800;   // 15:30 GMT on the 28th, after the same time of day
    const long tomorrow = 1774861200;         // 10:00 BST on the 30th
    const std::string rows = "[" + row("charge", 100, beforeChange) + "," + row("charge", 200, afterChange) + "," +
                             row("charge", 300, justBefore) + "," + row("charge", 400, yesterdayEarlier) + "," +
                             row("charge", 800, yesterdayLater) + "," + row("charge", 1600, tomorrow) + "," +
                             row("charge", 3200, justBefore, "gbp") + "]";
    // The subscriptions are an empty list here, not nullopt, which is the input behind the zero
    // mrr and activeSubscriptions below.
    const SpendSummary summary = summarize(rows, false, std::nullopt, objects("[]"));
    std::vector<double> hours(24, 0.0);
    // The slot is the hour on the London clock, not the hours elapsed since midnight. The row at
    // 02:30 came only 90 minutes after midnight but belongs in slot 2, and slot 1 stays empty
    // because that hour did not exist.
    hours[0] = 1;
    hours[2] = 2;
    hours[14] = 3;
    EXPECT_EQ(summary.pulse->hourlyToday, hours);
    // Yesterday is cut at 15:00 on the clock, so the row at 14:30 counts and the one at 15:30 does
    // not. Going back 24 hours from `now` would land on 14:00 GMT and give 0.
    EXPECT_EQ(summary.pulse->sameTimeYesterday, 4);
    EXPECT_EQ(summary.pulse->mrr, 0);
    EXPECT_EQ(summary.pulse->activeSubscriptions, 0);

    // The series ends with the short day and holds the 30 days before it; tomorrow's row is in no day.
    ASSERT_EQ(summary.daily.size(), 30u);
    EXPECT_EQ(summary.daily.back().day, dateAt("2026-03-29T00:00:00Z"));
    EXPECT_EQ(summary.daily.back().value, 6);
    // Both of yesterday's rows count here, 4 + 8, because the daily series takes whole days and
    // has no time-of-day cut.
    EXPECT_EQ(summary.daily[28].value, 12);
    // The last day of February and 29 days of March make the 30 entries.
    EXPECT_EQ(summary.daily.front().day, dateAt("2026-02-28T00:00:00Z"));
    EXPECT_EQ(summary.todayValue, 6);
    // This is 6 + 12 + 16: tomorrow's row is part of the window total although no day holds it.
    // The row in pounds is in neither.
    EXPECT_EQ(summary.windowValue, 34);
}

// The opposite case to the short day: an hour that happens twice must not split the day or shift
// the one before it.
TEST_F(StripeSummary, aFallBackDayIsOneDayToo) {
    const Calendar newYork = test::calendarIn("America/New_York");
    // 1 November 2026 has 25 hours in New York; a row at 01:30 of each of its two passes.
    const Date evening = dateAt("2026-11-01T22:00:00-05:00");
    // The two rows are 3600 seconds apart and both read 01:30 on the clock. They name no currency
    // and are counted as dollars.
    const std::string rows = R"([{"type":"charge","net":100,"created":1793511000},)"
                             R"({"type":"charge","net":200,"created":1793514600}])";
    // Calls the strategy directly, because the fixture's helper is tied to London and its own
    // `now`.
    const SpendSummary summary =
        StripeStrategy::summarize(objects(rows), evening, newYork, false, std::nullopt, std::nullopt);
    ASSERT_EQ(summary.daily.size(), 30u);
    // Midnight still has the summer offset of -04:00, although `evening` is at -05:00. Applying
    // the evening's offset to the whole day would start it an hour late.
    EXPECT_EQ(summary.daily.back().day, dateAt("2026-11-01T00:00:00-04:00"));
    EXPECT_EQ(summary.daily[28].day, dateAt("2026-10-31T00:00:00-04:00"));
    EXPECT_EQ(summary.daily.back().value, 3);
    // Both passes of the hour share slot 1, giving 1 + 2 = 3.
    EXPECT_EQ(summary.pulse->hourlyToday->at(1), 3);
}

} // namespace
} // namespace tw
