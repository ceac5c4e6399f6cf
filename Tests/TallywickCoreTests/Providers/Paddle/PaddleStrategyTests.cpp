// Paddle: the transaction pages, the currency reported, the daily earnings and the sandbox switch.
#include "Providers/Paddle/PaddleDescriptor.hpp"
#include "Providers/Paddle/PaddleStrategy.hpp"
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

// One transaction; `earnings` is written as given (a JSON number, a text or anything else).
std::string transaction(const std::string& id, const std::string& currency, const std::string& earnings,
                        const std::string& billedAt = "2026-03-10T14:00:00Z") {
    // `id`, `currency` and `billedAt` are put between quotes, but `earnings` goes in bare, so a
    // caller who wants a text must pass the quotes too. Amounts are in the currency's minor unit:
    // "100" with "USD" is one dollar. Nothing is escaped, so a quote inside an argument breaks the
    // JSON.
    return R"({"id":")" + id + R"(","billed_at":")" + billedAt + R"(","details":{"totals":{"earnings":)" + earnings +
           R"(,"currencyCode":")" + currency + R"("}}})";
}

// `hasMore` is also inserted bare, which lets a case send the text "true" instead of the boolean.
// It defaults to true, so a one-page case has to pass "false" or give the strategy another reason
// to stop.
std::string page(const std::vector<std::string>& transactions, const std::string& hasMore = "true") {
    std::string data;
    for (const std::string& row : transactions) {
        // The comma goes before every row but the first, so an empty list gives a valid empty
        // array.
        data += (data.empty() ? "" : ",") + row;
    }
    return R"({"data":[)" + data + R"(],"meta":{"pagination":{"per_page":200,"has_more":)" + hasMore + "}}}";
}

// New York, two days after the spring change: the 30 days asked for start in standard time.
class PaddleFetch : public test::StrategyFetch<PaddleStrategy> {
protected:
    // The key carries a blank and a line break on purpose: the Authorization header expected below
    // has neither. `now` is 15:00 UTC, so the default billing time of `transaction`, 14:00 UTC, is
    // 10:00 in New York and falls on today.
    PaddleFetch()
        : StrategyFetch("America/New_York", dateAt("2026-03-10T11:00:00-04:00"), PaddleDescriptor::descriptor(),
                        " pdl_live_apikey_01\n") {}
};

TEST_F(PaddleFetch, pagesTheCompletedTransactionsAndReportsTheLeadingCurrency) {
    // Replies are handed out in the order they are queued, so the page with the cursor has to come
    // first.
    http->enqueue(Reply::json(test::providerFixture("Paddle", "transactions_page1.json")));
    http->enqueue(Reply::json(test::providerFixture("Paddle", "transactions_page2.json")));
    const UsageSnapshot snapshot = fetch();

    const auto requests = http->requests();
    // An ASSERT, because the lines below index both requests and would read past the end if paging
    // had stopped early.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method(), "GET");
        EXPECT_EQ(test::addressOf(request), "https://api.paddle.com/transactions");
        EXPECT_EQ(request.request.headers,
                  (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                      {"Authorization", "Bearer pdl_live_apikey_01"}}));
        EXPECT_EQ(request.request.timeout, 15);
        EXPECT_EQ(request.allowedHosts, (std::vector<std::string>{"api.paddle.com", "sandbox-api.paddle.com"}));
    }
    // Local midnight 29 days back is still standard time (UTC-5).
    const std::vector<URLQueryItem> first{
        {"status", "completed"}, {"billed_at[GTE]", "2026-02-09T05:00:00Z"}, {"per_page", "200"}};
    EXPECT_EQ(test::queryOf(requests[0]), first);
    std::vector<URLQueryItem> second = first;
    // The second request repeats the whole filter and only adds the cursor. Dropping the status or
    // the start date on later pages would let other transactions into the sums.
    second.emplace_back("after", "txn_01hv8k4r");
    EXPECT_EQ(test::queryOf(requests[1]), second);
    // The items compared above have plain brackets in their names; in the address itself they must
    // be percent-encoded, so the raw text is searched as well.
    EXPECT_NE(requests[0].url().find("billed_at%5BGTE%5D="), std::string::npos) << requests[0].url();

    // Three transactions in dollars ("usd" counted with "USD"), two in euros, one without totals.
    const SpendSummary& summary = *snapshot.spendSummary;
    EXPECT_EQ(summary.currencyCode, "USD");
    // The label counts the transactions of both currencies, 3 + 2, although the amounts below are
    // in dollars only. The one without totals is left out.
    EXPECT_EQ(summary.topLabel, "5 transactions");
    EXPECT_EQ(summary.topLabelTitle, "Volume");
    // The transaction without a billing time counts in the window but on no day.
    EXPECT_DOUBLE_EQ(summary.windowValue, 20);
    // `used` repeats the window value, so it too includes the 3.3 dollars that have no day: 10 +
    // 6.7 + 3.3 = 20.
    EXPECT_DOUBLE_EQ(snapshot.used, 20);
    EXPECT_DOUBLE_EQ(summary.todayValue, 6.7);
    EXPECT_EQ(summary.windowDays, 30);

    ASSERT_EQ(summary.daily.size(), 30u);
    // Days have to be stepped by the calendar and not by 24 hours. 8 March has only 23 hours in
    // New York, so 24 hours after its midnight is 01:00 on the 9th, and each later day would start
    // an hour late.
    EXPECT_EQ(summary.daily.front().day, dateAt("2026-02-09T00:00:00-05:00"));
    EXPECT_EQ(summary.daily[27].day, dateAt("2026-03-08T00:00:00-05:00"));
    EXPECT_EQ(summary.daily[28].day, dateAt("2026-03-09T00:00:00-04:00"));
    EXPECT_EQ(summary.daily.back().day, dateAt("2026-03-10T00:00:00-04:00"));
    // 23:30 on the 7th in New York (04:30 UTC on the 8th) belongs to the 7th.
    EXPECT_EQ(summary.daily[26].metrics,
              (std::map<std::string, double>{
                  {"transactions", 1}, {"subtotal", 12}, {"discount", 0}, {"tax", 0}, {"fee", -2}, {"earnings", 10}}));
    // A day's value is its earnings, not its subtotal.
    EXPECT_EQ(summary.daily[26].value, 10);
    // Deductions are stored as negative numbers, so the figures of a day add up to its earnings:
    // 10 - 1 - 1.5 - 0.8 = 6.7.
    EXPECT_EQ(
        summary.daily.back().metrics,
        (std::map<std::string, double>{
            {"transactions", 1}, {"subtotal", 10}, {"discount", -1}, {"tax", -1.5}, {"fee", -0.8}, {"earnings", 6.7}}));
    // The euro transaction of the 8th reaches no day; quiet days carry every key at 0.
    EXPECT_EQ(summary.daily[27].value, 0);
    // The full set of keys is expected even on a day without sales, so a reader of the series can
    // look up a key without checking that it exists.
    EXPECT_EQ(summary.daily[27].metrics,
              (std::map<std::string, double>{
                  {"transactions", 0}, {"subtotal", 0}, {"discount", 0}, {"tax", 0}, {"fee", 0}, {"earnings", 0}}));

    ASSERT_TRUE(summary.metrics.has_value());
    // Collected by id so the checks don't depend on the order of the metrics. A map hides a
    // repeated id, which is why the size of the original list is checked too.
    std::map<std::string, double> metrics;
    for (const SpendMetric& metric : *summary.metrics) {
        metrics[metric.id] = metric.value;
    }
    EXPECT_EQ(summary.metrics->size(), 7u);
    EXPECT_EQ(summary.metrics->back().title, "Avg earnings per sale");
    // These totals are summed from the days, so they miss the transaction without a billing time:
    // 2 sales and 10 + 6.7 = 16.7, against 20 for the window. The average follows the same base,
    // 16.7 / 2 = 8.35.
    EXPECT_EQ(metrics["transactions"], 2);
    EXPECT_DOUBLE_EQ(metrics["subtotal"], 22);
    EXPECT_DOUBLE_EQ(metrics["fee"], -2.8);
    EXPECT_DOUBLE_EQ(metrics["earnings"], 16.7);
    EXPECT_DOUBLE_EQ(metrics["average_transaction"], 8.35);

    EXPECT_EQ(summary.source, "Paddle's transaction list, as earnings");
    EXPECT_EQ(summary.unit, UsageUnit::usd);
    EXPECT_TRUE(summary.reportsToday);
    // Joined with "or", so a single flag that is set fails the check.
    EXPECT_FALSE(summary.isEstimate || summary.isApproximate || summary.reportsTokens);
    EXPECT_FALSE(summary.recent || summary.pulse);

    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::paddle);
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.sourceLabel, "paddle.transactions");
    // The live account reports its currency as the plan; the sandbox puts its own name there
    // instead, as the mode cases show.
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, std::nullopt, "USD"}));
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt);
    EXPECT_TRUE(snapshot.extraWindows.empty());
}

// The mode is trimmed and compared without regard to case, and an empty one means live. It decides
// the host, the source text and the plan together, so sandbox figures can't pass for real
// earnings.
TEST_F(PaddleFetch, modeOverrideChoosesTheAccount) {
    struct Row {
        const char* mode;
        const char* host;
        const char* source;
        const char* plan;
    };
    const Row rows[] = {
        {" Sandbox \n", "sandbox-api.paddle.com", "Paddle sandbox, as earnings", "Sandbox"},
        {"SANDBOX", "sandbox-api.paddle.com", "Paddle sandbox, as earnings", "Sandbox"},
        {"live", "api.paddle.com", "Paddle's transaction list, as earnings", "USD"},
        {"", "api.paddle.com", "Paddle's transaction list, as earnings", "USD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        reset();
        context.overrides = {{"mode", row.mode}};
        // With no transactions the currency falls back to dollars, which is why the live rows
        // expect the plan "USD".
        http->enqueue(Reply::json(page({}, "false")));
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(*http->lastRequest().request.url.host(), row.host);
        EXPECT_EQ(snapshot.spendSummary->source, row.source);
        EXPECT_EQ(snapshot.identity->plan, row.plan);
    }
    // A mode that is neither is not read as live: the fetch stops with the forms' reason, sending nothing.
    reset();
    context.overrides = {{"mode", "sandboxes"}};
    EXPECT_EQ(failure(), ProviderError::missingSetting("Paddle", "“sandboxes” is not one of the choices for Mode. "
                                                                 "Change Mode in Settings, Accounts, Edit."));
    // The count shows that the mode is checked before a request is built, so a mistyped sandbox
    // never sends the key to the live host.
    EXPECT_EQ(http->requestCount(), 0u);
}

// Another page is asked for only if `has_more` is the boolean true inside `meta.pagination` and
// the page ends in a text id that differs from the cursor just used. If one of these is lacking,
// the fetch ends normally with what it has.
TEST_F(PaddleFetch, pagingEndsAtTheCapOrWhenThereIsNoFreshCursor) {
    struct Row {
        const char* name;
        std::vector<std::string> pages;
        std::size_t requests;
    };
    const std::string one = transaction("txn_a", "USD", "100");
    // In the last row, page one gives the cursor "txn_a" and page two ends in "txn_a" again.
    // Following it would load the same page until the cap, so the third reply is never asked for.
    const std::vector<Row> rows = {
        {"has_more false", {page({one}, "false")}, 1},
        {"has_more as text", {page({one}, R"("true")")}, 1},
        {"no meta", {R"({"data":[)" + one + "]}"}, 1},
        {"no pagination", {R"({"data":[)" + one + R"(],"meta":{"has_more":true}})"}, 1},
        {"an empty page that says there is more", {page({})}, 1},
        {"a last transaction without a text id", {page({R"({"id":42})"})}, 1},
        {"the same last id twice", {page({one}), page({one}), page({one})}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        for (const std::string& body : row.pages) {
            http->enqueue(Reply::json(body));
        }
        (void)fetch();
        // The count is per row because `reset()` at the top of each round clears the requests
        // recorded before.
        EXPECT_EQ(http->requestCount(), row.requests);
    }

    // Ten pages that all say there is more: ten requests, the later ones after the previous last id,
    // and nothing in the summary says the list was cut short.
    reset();
    // One reply more than the cap is queued. Were the cap to move or vanish, the eleventh request
    // would be answered and show up in the count.
    for (int i = 1; i <= 11; ++i) {
        http->enqueue(Reply::json(page({transaction("txn_" + std::to_string(i), "USD", "100")})));
    }
    const UsageSnapshot capped = fetch();
    const auto requests = http->requests();
    ASSERT_EQ(requests.size(), 10u);
    // The first request has only the three filter items and no cursor.
    EXPECT_EQ(test::queryOf(requests[0]).size(), 3u);
    for (std::size_t i = 1; i < requests.size(); ++i) {
        // Pages are numbered from 1 and requests from 0, so request i carries the id of page i:
        // requests[1] comes after "txn_1", the last id of the first page.
        EXPECT_EQ(test::queryOf(requests[i]).back(), (URLQueryItem{"after", "txn_" + std::to_string(i)}));
    }
    EXPECT_EQ(capped.spendSummary->topLabel, "10 transactions");
    // Ten sales of 100 cents each.
    EXPECT_DOUBLE_EQ(capped.used, 10);
    EXPECT_EQ(capped.spendSummary->source, "Paddle's transaction list, as earnings");
    EXPECT_FALSE(capped.spendSummary->isEstimate);
}

// A failure on a later page must fail the whole fetch. Returning the first page alone would show
// earnings that are too low and look complete.
TEST_F(PaddleFetch, everyStatusButOKFailsTheFetchOnAnyPage) {
    for (const bool later : {false, true}) {
        for (const test::StatusCase& row : test::statusCases("Paddle", now)) {
            SCOPED_TRACE(std::string(row.name) + (later ? " on the second page" : " on the first page"));
            reset();
            if (later) {
                // The first page says there is more, which is what makes the strategy reach the
                // failing reply.
                http->enqueue(Reply::json(page({transaction("txn_a", "USD", "100")})));
            }
            http->enqueue(row.reply);
            EXPECT_EQ(failure(), row.expected);
            // One request per page and no more: a failed page is not tried again.
            EXPECT_EQ(http->requestCount(), later ? 2u : 1u);
        }
    }
}

TEST_F(PaddleFetch, bodiesThatAreNoObjectFailOnAnyPage) {
    auto bodies = test::unreadableBodies();
    // These additions are valid JSON, so parsing succeeds and the check on the top-level type has
    // to refuse them. They get the same message as bodies that can't be parsed.
    bodies.emplace_back("an array", R"([{"id":"txn_a"}])");
    bodies.emplace_back("a string", R"("data")");
    bodies.emplace_back("null", "null");
    for (const bool later : {false, true}) {
        for (const auto& [name, body] : bodies) {
            SCOPED_TRACE(std::string(name) + (later ? " on the second page" : " on the first page"));
            reset();
            if (later) {
                http->enqueue(Reply::json(page({transaction("txn_a", "USD", "100")})));
            }
            http->enqueue(Reply::json(body));
            // On the second page the earnings already read are given up, as with a bad status.
            EXPECT_EQ(failure(), ProviderError::parseFailed("Paddle", "the response was not a JSON object"));
        }
    }
}

TEST_F(PaddleFetch, keyChecksAndTransportErrors) {
    // A missing key and one made only of blanks are treated alike, so the check has to come after
    // trimming.
    for (const std::optional<std::string>& key : {std::optional<std::string>(), std::optional<std::string>(" \n\t")}) {
        context.secret = key;
        EXPECT_EQ(failure(), ProviderError::missingCredentials("Paddle", "Paste a Paddle API key."));
    }
    // Counted once after both keys, so neither attempt sent anything.
    EXPECT_EQ(http->requestCount(), 0u);

    context.secret = "pdl_live_apikey_01";
    http->enqueue(Reply::json(page({transaction("txn_a", "USD", "100")})));
    // The timeout hits the second page. It leaves the fetch as an `HTTPAPIError` and is not turned
    // into a `ProviderError`, which lets callers tell a network failure from a provider's answer.
    http->enqueue(Reply::error(HTTPAPIError::timedOut()));
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

// Transactions are counted per currency, without regard to case, and the code with the most wins.
// On a tie the code met first wins, so the result depends on the order of the list.
TEST(PaddleEarnings, theCurrencyOfMostTransactionsWithTiesToTheFirstMet) {
    struct Row {
        const char* name;
        std::vector<std::string> codes;
        const char* currency;
        double earnings;
    };
    // In the row with five codes, GBP has 3 and EUR 2, so GBP is reported with 3 × 100 pence = 3.
    // The result is in capitals although the first code was "gbp".
    const Row rows[] = {
        {"one each, euro first", {"EUR", "USD"}, "EUR", 1},
        {"one each, dollar first", {"USD", "EUR"}, "USD", 1},
        {"a later majority wins", {"EUR", "USD", "usd"}, "USD", 2},
        {"codes count the same in any case", {"gbp", "EUR", "GBP", "eur", "Gbp"}, "GBP", 3},
        {"no transaction", {}, "USD", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<JSONValue> transactions;
        for (const std::string& code : row.codes) {
            transactions.push_back(*JSONValue::parse(transaction("txn", code, "100")));
        }
        const PaddleStrategy::Totals totals = PaddleStrategy::earnings(transactions);
        EXPECT_EQ(totals.currency, row.currency);
        EXPECT_EQ(totals.earnings, row.earnings);
        // `count` covers the transactions of every currency, while `earnings` covers only the
        // winning one: "a later majority wins" gives a count of 3 and earnings of 2.
        EXPECT_EQ(totals.count, static_cast<int64_t>(row.codes.size()));
    }
}

TEST(PaddleEarnings, whereTheCurrencyAndTheAmountComeFrom) {
    struct Row {
        const char* name;
        const char* body;
        int64_t count;
        const char* currency;
        double earnings;
    };
    // The divisor follows the currency: 500 cents are 5, 1500 yen stay 1500 and 1500 in KWD are
    // 1.5. Earnings may be a number or a numeric text. If they can't be read as a finite number,
    // the transaction isn't counted at all, which differs from one that earned 0.
    const Row rows[] = {
        {"the totals' code comes before the transaction's",
         R"({"currency_code":"EUR","details":{"totals":{"earnings":500,"currencyCode":"GBP"}}})", 1, "GBP", 5},
        {"the transaction's code when the totals name none",
         R"({"currency_code":"EUR","details":{"totals":{"earnings":500}}})", 1, "EUR", 5},
        {"a code that is not text falls through",
         R"({"currency_code":"EUR","details":{"totals":{"earnings":500,"currencyCode":978}}})", 1, "EUR", 5},
        {"an empty code names no currency",
         R"({"currency_code":"","details":{"totals":{"earnings":500,"currencyCode":""}}})", 1, "USD", 5},
        {"dollars when nothing names a currency", R"({"details":{"totals":{"earnings":"500"}}})", 1, "USD", 5},
        {"yen have no minor unit", R"({"details":{"totals":{"earnings":1500,"currencyCode":"JPY"}}})", 1, "JPY", 1500},
        {"dinars have three decimals", R"({"details":{"totals":{"earnings":1500,"currencyCode":"KWD"}}})", 1, "KWD",
         1.5},
        {"earnings that are no number", R"({"details":{"totals":{"earnings":"n/a"}}})", 0, "USD", 0},
        {"earnings beyond a double", R"({"details":{"totals":{"earnings":"1e999"}}})", 0, "USD", 0},
        {"totals that are no object", R"({"details":{"totals":[670]}})", 0, "USD", 0},
        {"details that are no object", R"({"details":"670"})", 0, "USD", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PaddleStrategy::Totals totals = PaddleStrategy::earnings({*JSONValue::parse(row.body)});
        // The whole struct is compared, so a rejected transaction must also leave the currency at
        // its default and the earnings at 0.
        EXPECT_EQ(totals, (PaddleStrategy::Totals{row.count, row.currency, row.earnings}));
    }
}

TEST(PaddleSeries, onlyTheReportedCurrencyWithAReadableTimeReachesADay) {
    const Calendar calendar = test::calendarIn("Europe/London");
    const Date now = dateAt("2026-10-26T09:00:00Z"); // the day after the autumn change
    // The second row is in another currency, and the fourth and fifth have a time that is a number
    // or no date. All three are dropped from the days, though `earnings` doesn't look at the
    // billing time.
    const std::vector<JSONValue> rows{
        *JSONValue::parse(transaction("a", "EUR", "1000", "2026-10-25T23:30:00Z")),
        *JSONValue::parse(transaction("b", "USD", "1000", "2026-10-26T08:00:00Z")),
        *JSONValue::parse(transaction("c", "eur", "250", "2026-10-24T23:30:00Z")),
        *JSONValue::parse(R"({"billed_at":1793000000,"details":{"totals":{"earnings":700,"currencyCode":"EUR"}}})"),
        *JSONValue::parse(R"({"billed_at":"yesterday","details":{"totals":{"earnings":700,"currencyCode":"EUR"}}})"),
        *JSONValue::parse(R"({"billed_at":"2026-10-26T08:00:00Z","details":{"totals":{"currencyCode":"EUR",
            "subtotal":{"amount":5},"earnings":"12.5"}}})"),
    };
    // The currency is passed as "Eur" while the rows say "EUR" and "eur": the comparison ignores
    // case on both sides. The three days end with the one that contains `now`.
    const std::vector<DailySpend> daily = PaddleStrategy::series(rows, "Eur", 3, now, calendar);
    ASSERT_EQ(daily.size(), 3u);
    EXPECT_EQ(daily[0].day, dateAt("2026-10-24T00:00:00+01:00"));
    EXPECT_EQ(daily[1].day, dateAt("2026-10-25T00:00:00+01:00"));
    EXPECT_EQ(daily[2].day, dateAt("2026-10-26T00:00:00Z"));
    // 23:30 UTC on the 24th is 00:30 summer time on the 25th; 23:30 UTC on the 25th is 23:30 GMT,
    // still the 25th.
    EXPECT_EQ(daily[0].value, 0);
    // 1000 cents from the first row and 250 from the third, both on the 25th: 10 + 2.5.
    EXPECT_EQ(daily[1].value, 12.5);
    EXPECT_EQ(daily[1].metrics->at("transactions"), 2);
    // A mistyped amount counts 0; the transaction itself still counts.
    EXPECT_EQ(daily[2].value, 0.125);
    EXPECT_EQ(daily[2].metrics->at("transactions"), 1);
    EXPECT_EQ(daily[2].metrics->at("subtotal"), 0);

    // Today is always part of the series, so callers can take its last element even for a count of
    // 0.
    EXPECT_EQ(PaddleStrategy::series({}, "USD", 0, now, calendar).size(), 1u) << "a day count below 1 gives today";
}

TEST_F(PaddleFetch, figuresTooLargeToAddAreRefused) {
    // Each amount is a finite number of yen (no minor unit), but two of them add up to infinity,
    // whether in the earnings or in a figure that only reaches the metrics.
    for (const std::string key : {"earnings", "subtotal", "fee"}) {
        SCOPED_TRACE(key);
        reset();
        // For the other keys the earnings stay at 100, so the refusal can only come from the
        // figure under test. Dollars would not do: divided by 100, two amounts of 1.7e308 add up
        // to 3.4e306, which a double still holds.
        const std::string amounts =
            key == "earnings" ? R"("earnings":1.7e308)" : R"("earnings":100,")" + key + R"(":1.7e308)";
        const std::string row =
            R"({"id":"t","billed_at":"2026-03-10T14:00:00Z","details":{"totals":{"currencyCode":"JPY",)" + amounts +
            "}}}";
        // The same row twice: 1.7e308 + 1.7e308 is beyond the largest double, about 1.8e308.
        http->enqueue(Reply::json(page({row, row}, "false")));
        EXPECT_EQ(failure(), ProviderError::parseFailed("Paddle", "the figures were too large to read"));
    }
}

} // namespace
} // namespace tw
