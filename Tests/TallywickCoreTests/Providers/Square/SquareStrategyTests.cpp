// Square: payment pages newest first, completed payments net of refunds per local day, one currency.
#include "Providers/Square/SquareDescriptor.hpp"
#include "Providers/Square/SquareStrategy.hpp"
#include "Support/CommaLocale.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

// Follows the list of currency codes in the source text, hence the leading space.
const std::string excludedNote = " are not included, because converting them would need a rate this app does not fetch";

// One payment; `currency` empty leaves "currency" out of the total.
std::string payment(const std::string& createdAt, const std::string& amount, const std::string& currency,
                    const std::string& status = "COMPLETED", const std::string& extra = "") {
    // The amount is pasted in as raw JSON, so callers can pass a number such as 1500 or quoted
    // text. `extra` goes after the total and has to bring its own leading comma.
    const std::string code = currency.empty() ? "" : R"(,"currency":")" + currency + R"(")";
    return R"({"status":")" + status + R"(","created_at":")" + createdAt + R"(","total_money":{"amount":)" + amount +
           code + "}" + extra + "}";
}

// Rows keep the order given, which for the fetch tests means newest first. An empty cursor leaves
// the key out of the page.
std::string page(const std::vector<std::string>& payments, const std::string& cursor = "") {
    std::string list;
    for (const std::string& row : payments) {
        list += (list.empty() ? "" : ",") + row;
    }
    return R"({"payments":[)" + list + "]" + (cursor.empty() ? "" : R"(,"cursor":")" + cursor + R"(")") + "}";
}

// New York, the day after the autumn change: the 1st of November has 25 hours.
class SquareFetch : public test::StrategyFetch<SquareStrategy> {
protected:
    // The token ends in a space and a line break, so the header check also shows that it is
    // trimmed. `now` is 15:00 UTC, five hours ahead of local time, while the days before the
    // change are four hours behind UTC.
    SquareFetch()
        : StrategyFetch("America/New_York", dateAt("2026-11-02T10:00:00-05:00"), SquareDescriptor::descriptor(),
                        "EAAAl0ngT0ken \n") {}
};

TEST_F(SquareFetch, pagesNewestFirstAndTotalsTheNewestCurrency) {
    http->enqueue(Reply::json(test::providerFixture("Square", "payments_page1.json")));
    http->enqueue(Reply::json(test::providerFixture("Square", "payments_page2.json")));
    const UsageSnapshot snapshot = fetch();

    const auto requests = http->requests();
    ASSERT_EQ(requests.size(), 2u);
    // Both requests must be alike in everything but the query, so the token and version headers
    // are needed on each page and not just the first.
    for (const auto& request : requests) {
        EXPECT_EQ(request.method(), "GET");
        EXPECT_EQ(test::addressOf(request), "https://connect.squareup.com/v2/payments");
        EXPECT_EQ(request.request.headers,
                  (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                      {"Authorization", "Bearer EAAAl0ngT0ken"},
                                                      {"Square-Version", "2025-08-20"}}));
        EXPECT_EQ(request.request.timeout, 15);
        EXPECT_EQ(request.allowedHosts, (std::vector<std::string>{"connect.squareup.com"}));
    }
    // The window starts at local midnight 29 days back, in summer time; the newest come first.
    const std::vector<URLQueryItem> first{{"begin_time", "2026-10-04T04:00:00Z"},
                                          {"end_time", "2026-11-02T15:00:00Z"},
                                          {"sort_order", "DESC"},
                                          {"limit", "100"}};
    EXPECT_EQ(test::queryOf(requests[0]), first);
    // The second query is the first with the cursor added at the end. The window and the sort
    // order stay the same while paging.
    std::vector<URLQueryItem> second = first;
    second.emplace_back("cursor", "Gg9lJ2pMd2RTMU5TSmpqTjl3");
    EXPECT_EQ(test::queryOf(requests[1]), second);

    // The newest payments are in dollars; the two oldest in euros (one of them without a code of
    // its own) are left out and named.
    const SpendSummary& summary = *snapshot.spendSummary;
    EXPECT_EQ(summary.currencyCode, "USD");
    // Amounts arrive in cents and are reported in dollars net of refunds: 10 today and 20 on the
    // 1st. Here `used` is the window's total, not today's.
    EXPECT_EQ(summary.windowValue, 30);
    EXPECT_EQ(snapshot.used, 30);
    EXPECT_EQ(summary.todayValue, 10);
    EXPECT_EQ(summary.topLabel, "2 payments");
    EXPECT_EQ(summary.topLabelTitle, "Volume");
    EXPECT_EQ(summary.source, "Square's payments list, completed payments net of refunds, $5.00 refunded. Amounts in "
                              "EUR" +
                                  excludedNote);
    EXPECT_FALSE(summary.isEstimate);

    ASSERT_EQ(summary.daily.size(), 30u);
    EXPECT_EQ(summary.daily.front().day, dateAt("2026-10-04T00:00:00-04:00"));
    EXPECT_EQ(summary.daily[28].day, dateAt("2026-11-01T00:00:00-04:00"));
    // The start moves from -04:00 to -05:00 because days are counted on the calendar. Adding 24
    // hours to the start of the 1st would give 23:00 on that same day.
    EXPECT_EQ(summary.daily.back().day, dateAt("2026-11-02T00:00:00-05:00"));
    // Refunds are stored as a negative figure, so net is gross plus refunds: 15 - 5 = 10. Tips are
    // shown beside them and are not added to the net.
    EXPECT_EQ(
        summary.daily.back().metrics,
        (std::map<std::string, double>{{"payments", 1}, {"gross", 15}, {"tips", 2}, {"refunds", -5}, {"net", 10}}));
    // 04:30 UTC is half past midnight on the 1st in New York.
    EXPECT_EQ(summary.daily[28].value, 20);
    EXPECT_EQ(summary.daily[27].value, 0) << "the euro payments reach no day";
    // A day without counted payments still carries all five keys at 0.
    EXPECT_EQ(summary.daily[27].metrics,
              (std::map<std::string, double>{{"payments", 0}, {"gross", 0}, {"tips", 0}, {"refunds", 0}, {"net", 0}}));

    ASSERT_TRUE(summary.metrics.has_value());
    // Gross is 15 + 20 = 35 over 2 payments, so the average is 17.5. It is taken from gross and
    // not from net, which would give 15.
    EXPECT_EQ(
        test::metricValues(*summary.metrics),
        (std::map<std::string, double>{
            {"payments", 2}, {"gross", 35}, {"tips", 2}, {"refunds", -5}, {"net", 30}, {"average_payment", 17.5}}));
    // The ratio names the two metrics it is made from, numerator first.
    EXPECT_EQ(summary.metrics->back().ratioOf, (std::vector<std::string>{"gross", "payments"}));
    EXPECT_EQ(summary.windowDays, 30);
    EXPECT_TRUE(summary.reportsToday);
    EXPECT_EQ(summary.unit, UsageUnit::usd);

    EXPECT_EQ(snapshot.providerID, ProviderID::square);
    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.sourceLabel, "square.payments");
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_FALSE(snapshot.identity || snapshot.limit || snapshot.remaining || snapshot.resetsAt);
}

TEST_F(SquareFetch, theCapDropsTheOldestDaysNeverToday) {
    // Eleven pages of one payment each, page n holding the payment of n - 1 days ago.
    for (int n = 1; n <= 11; ++n) {
        // Page 1 gets offset 0, which is today, and page 11 gets ten days ago. Twelve hours after
        // the day's start is well clear of midnight, even on the 1st of November, where the extra
        // hour makes it 11:00 local time.
        const Date day = test::dayStart(test::calendarIn("America/New_York"), now, 1 - n).addingTimeInterval(3600 * 12);
        // Every page, the eleventh included, offers a fresh cursor, so nothing but the cap can end
        // the paging.
        http->enqueue(Reply::json(page({payment(ISO8601::string(day), "100", "USD")}, "c" + std::to_string(n))));
    }
    const UsageSnapshot snapshot = fetch();
    const auto requests = http->requests();
    ASSERT_EQ(requests.size(), 10u);
    // Starts at 1 because the first request has no cursor. Request i carries the cursor of the
    // page before it, so `requests[1]` sends "c1".
    for (std::size_t i = 1; i < requests.size(); ++i) {
        EXPECT_EQ(test::queryOf(requests[i]).back(), (URLQueryItem{"cursor", "c" + std::to_string(i)}));
    }
    const SpendSummary& summary = *snapshot.spendSummary;
    EXPECT_EQ(summary.todayValue, 1);
    EXPECT_EQ(summary.daily.back().value, 1);
    // Today is index 29, so nine days ago is 20 and ten days ago is 19. Pages come newest first,
    // which is why stopping early costs the oldest days.
    EXPECT_EQ(summary.daily[20].value, 1) << "nine days ago was read";
    EXPECT_EQ(summary.daily[19].value, 0) << "ten days ago was on the page never asked for";
    EXPECT_EQ(summary.topLabel, "10 payments");
    EXPECT_TRUE(summary.isEstimate);
    // With nothing refunded, the refund amount is left out of the text, and the note about partial
    // data follows directly.
    EXPECT_EQ(summary.source, "Square's payments list, completed payments net of refunds. More payments than could be "
                              "read in one refresh, so this is partial");
}

TEST_F(SquareFetch, pagingEndsWithoutAFreshCursor) {
    struct Row {
        const char* name;
        // May hold more pages than are asked for. The third page of the repeated cursor stays in
        // the queue, which shows that paging stopped.
        std::vector<std::string> pages;
        std::size_t requests;
    };
    const std::string one = payment("2026-11-02T12:00:00Z", "100", "USD");
    // When "again" comes back on page 2 it has already been used, so following it would loop;
    // paging ends after 2 requests. A page without payments is no end in itself as long as it
    // brings a new cursor.
    const std::vector<Row> rows = {
        {"no cursor", {page({one})}, 1},
        {"an empty cursor", {page({one}, "")}, 1},
        {"a cursor that is no text", {R"({"payments":[],"cursor":12})"}, 1},
        {"a cursor seen before", {page({one}, "again"), page({one}, "again"), page({one})}, 2},
        {"an empty page with a cursor goes on", {page({}, "next"), page({one})}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        for (const std::string& body : row.pages) {
            http->enqueue(Reply::json(body));
        }
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(http->requestCount(), row.requests);
        // Running out of cursors, even through a repeated one, counts as a full read. Only the cap
        // marks the result as partial.
        EXPECT_FALSE(snapshot.spendSummary->isEstimate);
        EXPECT_EQ(snapshot.spendSummary->source.find("partial"), std::string::npos);
    }
}

TEST_F(SquareFetch, everyStatusButOKFailsAndDropsWhatWasRead) {
    // Each status is tried on the first page and again after two good ones. The expected error is
    // the same, so payments already read are not returned as a partial result.
    for (const bool later : {false, true}) {
        for (const test::StatusCase& row : test::statusCases("Square", now)) {
            SCOPED_TRACE(std::string(row.name) + (later ? " on the third page" : " on the first page"));
            reset();
            if (later) {
                http->enqueue(Reply::json(page({payment("2026-11-02T12:00:00Z", "100", "USD")}, "p2")));
                http->enqueue(Reply::json(page({payment("2026-11-01T12:00:00Z", "100", "USD")}, "p3")));
            }
            http->enqueue(row.reply);
            EXPECT_EQ(failure(), row.expected);
            // Two good pages and the failing one make 3 requests, so a failed page is not asked
            // for again.
            EXPECT_EQ(http->requestCount(), later ? 3u : 1u);
        }
    }
}

TEST_F(SquareFetch, bodiesThatAreNoObjectFailOnAnyPage) {
    auto bodies = test::unreadableBodies();
    // This array holds an object that looks like a payment, yet the top level has to be an object,
    // so it is refused instead of being read as the list.
    bodies.emplace_back("an array", R"([{"status":"COMPLETED"}])");
    bodies.emplace_back("true", "true");
    for (const bool later : {false, true}) {
        for (const auto& [name, body] : bodies) {
            SCOPED_TRACE(std::string(name) + (later ? " on the second page" : " on the first page"));
            reset();
            if (later) {
                http->enqueue(Reply::json(page({payment("2026-11-02T12:00:00Z", "100", "USD")}, "p2")));
            }
            http->enqueue(Reply::json(body));
            EXPECT_EQ(failure(), ProviderError::parseFailed("Square", "the response was not a JSON object"));
        }
    }
}

TEST_F(SquareFetch, keyChecksAndTransportErrors) {
    // A token of nothing but white space is treated like an absent one.
    for (const std::optional<std::string>& token :
         {std::optional<std::string>(), std::optional<std::string>(" \n\t")}) {
        context.secret = token;
        EXPECT_EQ(failure(), ProviderError::missingCredentials("Square", "Paste a Square production access token."));
    }
    EXPECT_EQ(http->requestCount(), 0u);

    context.secret = "EAAA";
    // The first page succeeds and hands over a cursor, so the connection fails on the second. The
    // transport's own error must come out, not a summary of the first page.
    http->enqueue(Reply::json(page({}, "p2")));
    http->enqueue(Reply::error(HTTPAPIError::transport("connection reset")));
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

TEST_F(SquareFetch, figuresTooLargeToAddAreRefused) {
    // Yen have no minor unit, so each amount stays finite; two of them do not, in the net or only in
    // the tips.
    const std::string huge = payment("2026-11-02T12:00:00Z", "1.7e308", "JPY");
    // The net here is only 200, so this row fails solely because the tips are checked as well.
    const std::string tipped =
        payment("2026-11-02T12:00:00Z", "100", "JPY", "COMPLETED", R"(,"tip_money":{"amount":1.7e308})");
    for (const std::string& row : {huge, tipped}) {
        SCOPED_TRACE(row);
        reset();
        // The same row is sent twice because one alone stays finite and would be accepted.
        http->enqueue(Reply::json(page({row, row})));
        EXPECT_EQ(failure(), ProviderError::parseFailed("Square", "the figures were too large to read"));
    }
}

// The summary of rows given oldest first, on a calendar in UTC.
class SquareSummary : public ::testing::Test {
protected:
    // The calendar is passed in directly, so these tests need no zone override, and a day boundary
    // is midnight UTC.
    const Calendar calendar = test::calendarIn("UTC");
    const Date now = dateAt("2026-09-18T12:00:00Z");

    // The last row is the newest and decides the reported currency. `truncated` stands for a read
    // that stopped before the end of the list.
    SpendSummary summarize(const std::vector<std::string>& payments, bool truncated = false) const {
        return SquareStrategy::summarize(test::jsonRows(payments), 30, now, calendar, truncated);
    }
};

TEST_F(SquareSummary, currenciesAndTheirMinorUnits) {
    struct Row {
        const char* name;
        std::vector<std::string> payments;
        const char* currency;
        // In the currency's main unit, after its decimals are applied: 1500 is 1500 yen but 1.5
        // dinars, and 250 is 2.5 dollars.
        double window;
        // Counts payments in the reported currency only, and the word stays plural even for one.
        const char* topLabel;
        // What follows the fixed opening of the source text; empty when no other currency was left
        // out.
        std::string sourceTail;
    };
    // All rows that need a valid time share this one, so their order in the list, and not their
    // time, says which is newest.
    const std::string today = "2026-09-18T09:00:00Z";
    // A payment without a total still counts, with amount 0, which is why the euro row has 3
    // payments for 10 + 5. Left-out codes are listed alphabetically: USD comes before GBP in the
    // input but after it in the text. A payment from January has no day in the window, yet it adds
    // to the total and to the count.
    const Row rows[] = {
        {"yen keep their amount", {payment(today, "1500", "JPY")}, "JPY", 1500, "1 payments", ""},
        {"dinars have three decimals", {payment(today, "1500", "KWD")}, "KWD", 1.5, "1 payments", ""},
        {"a payment without a code takes the one before it",
         {payment(today, "1000", "EUR"), payment(today, "500", ""),
          R"({"status":"COMPLETED","created_at":")" + today + R"("})"},
         "EUR",
         15,
         "3 payments",
         ""},
        {"dollars when no payment names a currency", {payment(today, "250", "")}, "USD", 2.5, "1 payments", ""},
        {"an empty code changes nothing",
         {payment(today, "1000", "CAD"), payment(today, "100", "")},
         "CAD",
         11,
         "2 payments",
         ""},
        {"the newest currency is reported, dollars among the others named",
         {payment(today, "1000", "USD"), payment(today, "1000", "GBP"), payment(today, "500", "EUR")},
         "EUR",
         5,
         "1 payments",
         ". Amounts in GBP, USD" + excludedNote},
        {"codes in another case are the same currency",
         {payment(today, "1000", "usd"), payment(today, "500", "USD")},
         "USD",
         15,
         "2 payments",
         ""},
        {"a currency that nets to nothing is not named",
         {payment(today, "700", "EUR", "COMPLETED", R"(,"refunded_money":{"amount":700})"),
          payment(today, "100", "USD")},
         "USD",
         1,
         "1 payments",
         ""},
        {"only COMPLETED counts, exactly",
         {payment(today, "100", "USD", "Completed"), payment(today, "100", "USD", "PENDING"),
          payment(today, "100", "USD", "CANCELED")},
         "USD",
         0,
         "0 payments",
         ""},
        {"a payment whose time does not read changes no currency",
         {payment(today, "100", "USD"), payment("yesterday", "100", "EUR")},
         "USD",
         1,
         "1 payments",
         ""},
        {"a payment before the window still counts",
         {payment("2026-01-02T09:00:00Z", "100", "USD"), payment(today, "100", "USD")},
         "USD",
         2,
         "2 payments",
         ""},
        {"mistyped amounts count 0",
         {R"({"status":"COMPLETED","created_at":")" + today +
          R"(","total_money":"15.00","refunded_money":{"amount":"n/a"},"tip_money":[200]})"},
         "USD",
         0,
         "1 payments",
         ""},
        {"a number beyond a double is no amount", {payment(today, R"("1e999")", "USD")}, "USD", 0, "1 payments", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SpendSummary summary = summarize(row.payments);
        EXPECT_EQ(summary.currencyCode, row.currency);
        // Amounts come from dividing by powers of ten, so the total is compared with a small
        // tolerance for rounding.
        EXPECT_DOUBLE_EQ(summary.windowValue, row.window);
        EXPECT_EQ(summary.topLabel, row.topLabel);
        EXPECT_EQ(summary.source, "Square's payments list, completed payments net of refunds" + row.sourceTail);
    }
}

TEST_F(SquareSummary, perDayFiguresAndTheRefundText) {
    // The tip of "200" is given as text and must read as 2 dollars. The second payment falls one
    // second before midnight UTC, so it belongs to the 17th, at index 28.
    const SpendSummary summary =
        summarize({payment("2026-09-18T09:00:00Z", "1500", "USD", "COMPLETED",
                           R"(,"refunded_money":{"amount":500},"tip_money":{"amount":"200"})"),
                   payment("2026-09-17T23:59:59Z", "999", "USD", "COMPLETED", R"(,"refunded_money":{"amount":1})")});
    EXPECT_EQ(
        summary.daily.back().metrics,
        (std::map<std::string, double>{{"payments", 1}, {"gross", 15}, {"tips", 2}, {"refunds", -5}, {"net", 10}}));
    EXPECT_EQ(summary.daily.back().value, 10);
    // 9.99 less 0.01, which has no exact form in binary, so this one is compared with a tolerance
    // and the whole-dollar figures are not.
    EXPECT_DOUBLE_EQ(summary.daily[28].value, 9.98);
    EXPECT_EQ(summary.todayValue, 10);
    // The sign is always the dollar's; the figure is printed to two places without the locale.
    const std::string expected = "Square's payments list, completed payments net of refunds, $5.01 refunded";
    EXPECT_EQ(summary.source, expected);
    // The locale has to be installed on the machine. Without it only the part below is skipped;
    // the checks above have already run.
    if (const auto reason = test::CommaLocale::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    // A locale with a decimal comma would print 5,01 if the formatting followed it. The payments
    // are in euros here, so the dollar sign is checked at the same time: 5.00 + 0.01 refunded is
    // still "$5.01".
    test::CommaLocale::run([&] {
        EXPECT_EQ(
            summarize(
                {payment("2026-09-18T09:00:00Z", "1500", "EUR", "COMPLETED", R"(,"refunded_money":{"amount":500})"),
                 payment("2026-09-18T09:00:00Z", "1", "EUR", "COMPLETED", R"(,"refunded_money":{"amount":1})")})
                .source,
            "Square's payments list, completed payments net of refunds, $5.01 refunded");
    });
}

TEST_F(SquareSummary, noCompletedPayments) {
    // No rows at all but a truncated read: the days and metrics must still be filled in, the
    // currency falls back to dollars, and the result is marked as an estimate.
    const SpendSummary summary = summarize({}, true);
    ASSERT_EQ(summary.daily.size(), 30u);
    for (const DailySpend& day : summary.daily) {
        EXPECT_EQ(day.value, 0);
        // The five are payments, gross, tips, refunds and net. The average exists only among the
        // window's metrics.
        EXPECT_EQ(day.metrics->size(), 5u);
    }
    EXPECT_EQ(summary.todayValue, 0);
    EXPECT_EQ(summary.windowValue, 0);
    EXPECT_EQ(summary.topLabel, "0 payments");
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_TRUE(summary.reportsToday);
    EXPECT_TRUE(summary.isEstimate);
    // The ratio over no payments is 0, not a division by zero.
    EXPECT_EQ(test::metricValues(*summary.metrics).at("average_payment"), 0);
}

} // namespace
} // namespace tw
