// Whop: payment pages, the collected test on the paid time, after-fees value per local day in one
// currency, new purchases against renewals.
#include "Providers/Whop/WhopDescriptor.hpp"
#include "Providers/Whop/WhopStrategy.hpp"
#include "Support/CommaLocale.hpp"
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

// Checks how Whop payments are paged, dated and totalled. The WhopFetch tests run a complete fetch
// over scripted replies, while the paid-time and summary tests call the strategy's static
// functions directly, so a failure there has nothing to do with paging. The helpers below build
// the JSON bodies as text. In a fetch, pages are followed by cursor, payments without a readable
// paid time are dropped, and the rest are added up in a single currency over 30 local days.
const std::string excludedNote = " are not included, because converting them would need a rate this app does not fetch";

// paidAt and amount are inserted as raw JSON, so a text value must bring its own quotes, while
// null, numbers and objects can be passed as they are. An empty currency leaves the field out
// entirely, and extra must begin with its own comma.
std::string payment(const std::string& paidAt, const std::string& amount, const std::string& currency = "",
                    const std::string& extra = "") {
    return R"({"paid_at":)" + paidAt + R"(,"amount_after_fees":)" + amount +
           (currency.empty() ? "" : R"(,"currency":")" + currency + R"(")") + extra + "}";
}

// A page whose page_info is written as given.
std::string page(const std::vector<std::string>& payments, const std::string& pageInfo) {
    std::string list;
    for (const std::string& row : payments) {
        // The comma is written only once the list has content, so no payments gives "data":[] and
        // not a stray comma.
        list += (list.empty() ? "" : ",") + row;
    }
    return R"({"data":[)" + list + R"(],"page_info":)" + pageInfo + "}";
}

// Promises another page. An empty cursor still makes valid JSON, which the paging test uses as one
// of the ways a promise can be unusable.
std::string more(const std::string& cursor) {
    return R"({"has_next_page":true,"end_cursor":")" + cursor + R"("})";
}

// London, the day after the autumn change: the 25th of October has 25 hours.
class WhopFetch : public test::StrategyFetch<WhopStrategy> {
protected:
    // The key is padded on both sides, and the Authorization header expected below has it trimmed.
    // The zone and the fixed noon decide which 30 local days the window covers.
    WhopFetch()
        : StrategyFetch("Europe/London", dateAt("2026-10-26T12:00:00Z"), WhopDescriptor::descriptor(),
                        "\n apik_whop_key ") {}
};

TEST_F(WhopFetch, pagesTheCollectedPaymentsAndTotalsOneCurrency) {
    http->enqueue(Reply::json(test::providerFixture("Whop", "payments_page1.json")));
    http->enqueue(Reply::json(test::providerFixture("Whop", "payments_page2.json")));
    const UsageSnapshot snapshot = fetch();

    const auto requests = http->requests();
    // The requests are indexed below, so the test has to stop here if the second page was never
    // asked for.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method(), "GET");
        EXPECT_EQ(test::addressOf(request), "https://api.whop.com/api/v1/payments");
        EXPECT_EQ(request.request.headers,
                  (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                      {"Authorization", "Bearer apik_whop_key"}}));
        EXPECT_EQ(request.request.timeout, 15);
        EXPECT_EQ(request.allowedHosts, (std::vector<std::string>{"api.whop.com"}));
    }
    // Local midnight 29 days back is in summer time (UTC+1).
    const std::vector<URLQueryItem> first{{"created_after", "2026-09-26T23:00:00Z"}, {"first", "100"}};
    EXPECT_EQ(test::queryOf(requests[0]), first);
    // Later pages repeat the date filter and the page size and add the cursor at the end. The
    // cursor ends in "=", which must come back from the query intact.
    std::vector<URLQueryItem> second = first;
    second.emplace_back("after", "Y3Vyc29yOjU=");
    EXPECT_EQ(test::queryOf(requests[1]), second);

    // Collected: the euro payment, then three in dollars (two of them inherit the code). Not
    // collected: a null paid time, and the texts "0" and "-5", which read as no time at all.
    const SpendSummary& summary = *snapshot.spendSummary;
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_EQ(summary.topLabel, "3 payments");
    // The window is the sum of its days, 7.5 + 20 + 5 = 32.5, and equally the amount after fees
    // less refunds, 34.5 - 2. The euro amount is in neither.
    EXPECT_EQ(summary.windowValue, 32.5);
    EXPECT_EQ(snapshot.used, 32.5);
    // 9.5 after fees less 2 refunded.
    EXPECT_EQ(summary.todayValue, 7.5);
    EXPECT_EQ(summary.source,
              "Whop's payments list, collected payments after Whop's fees, 2.00 refunded. Amounts in EUR" +
                  excludedNote);
    EXPECT_FALSE(summary.isEstimate);

    // Days without payments are present too, so an index is a fixed offset from the 27th of
    // September: 4 is the 1st of October, 23 the 20th and 28 the 25th.
    ASSERT_EQ(summary.daily.size(), 30u);
    // The first and last days have different UTC offsets. Stepping by 24 hours from midnight on
    // the 25th would land on 23:00 of the same day, so days have to be stepped by the calendar.
    EXPECT_EQ(summary.daily.front().day, dateAt("2026-09-27T00:00:00+01:00"));
    EXPECT_EQ(summary.daily[28].day, dateAt("2026-10-25T00:00:00+01:00"));
    EXPECT_EQ(summary.daily.back().day, dateAt("2026-10-26T00:00:00Z"));
    // Refunds are stored as a negative number, so after_fees and refunds add up to the day's
    // value. The source text shows the same refund as a positive 2.00.
    EXPECT_EQ(summary.daily.back().metrics,
              (std::map<std::string, double>{
                  {"payments", 1}, {"new_subscriptions", 1}, {"renewals", 0}, {"after_fees", 9.5}, {"refunds", -2}}));
    // A number of seconds: 23:30 UTC on the 25th, which is 23:30 GMT, still the 25th.
    EXPECT_EQ(summary.daily[28].value, 20);
    EXPECT_EQ(summary.daily[28].metrics->at("renewals"), 1);
    // Milliseconds in a text: noon on the 1st.
    EXPECT_EQ(summary.daily[4].day, dateAt("2026-10-01T00:00:00+01:00"));
    EXPECT_EQ(summary.daily[4].value, 5);
    // The euro payment of the 20th reaches no day.
    EXPECT_EQ(summary.daily[23].value, 0);

    ASSERT_TRUE(summary.metrics.has_value());
    // The average is taken before refunds: 34.5 / 3 = 11.5.
    EXPECT_EQ(test::metricValues(*summary.metrics), (std::map<std::string, double>{{"payments", 3},
                                                                                   {"new_subscriptions", 1},
                                                                                   {"renewals", 2},
                                                                                   {"after_fees", 34.5},
                                                                                   {"refunds", -2},
                                                                                   {"average_payment", 11.5}}));
    // The average has to be the last metric. It names its numerator and denominator, because
    // averages of single days cannot be added up to give the one for the window.
    EXPECT_EQ(summary.metrics->back().ratioOf, (std::vector<std::string>{"after_fees", "payments"}));
    EXPECT_EQ(summary.windowDays, 30);
    EXPECT_EQ(summary.topLabelTitle, "Volume");
    EXPECT_TRUE(summary.reportsToday);
    EXPECT_EQ(summary.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.providerID, ProviderID::whop);
    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.sourceLabel, "whop.payments");
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_FALSE(snapshot.identity || snapshot.limit || snapshot.remaining || snapshot.resetsAt);
}

TEST(WhopPaidTime, onlyAReadableMomentAfter1970IsACollection) {
    struct Row {
        const char* paidAt;
        std::optional<Date> expected;
    };
    // Numbers and numeric texts are read alike, and their size decides the unit: 1793001600 is
    // taken as seconds and 1793001600000 as milliseconds, both giving 08:00 UTC on the 26th. Zero
    // and negatives are refused, while 1 is the smallest whole number accepted. "1e999" is beyond
    // a double, and 1e300 is finite but far beyond any usable date.
    const Row rows[] = {
        {R"("2026-10-26T09:00:00Z")", dateAt("2026-10-26T09:00:00Z")},
        {R"("2026-10-26T10:00:00.5+01:00")", dateAt("2026-10-26T09:00:00.5Z")},
        {R"(" 2026-10-26T09:00:00Z ")", dateAt("2026-10-26T09:00:00Z")},
        {"1793001600", dateAt("2026-10-26T08:00:00Z")},
        {"1793001600.5", dateAt("2026-10-26T08:00:00.5Z")},
        {R"("1793001600")", dateAt("2026-10-26T08:00:00Z")},
        {R"(" 1793001600 ")", dateAt("2026-10-26T08:00:00Z")},
        {"1793001600000", dateAt("2026-10-26T08:00:00Z")},
        {R"("1793001600000")", dateAt("2026-10-26T08:00:00Z")},
        {"1", dateAt("1970-01-01T00:00:01Z")},
        // Numbers that are no collection time, given as numbers or as text alike.
        {"0", std::nullopt},
        {R"("0")", std::nullopt},
        {"-5", std::nullopt},
        {R"("-5")", std::nullopt},
        {R"("-0.5")", std::nullopt},
        {R"("1e999")", std::nullopt},
        {"1e300", std::nullopt},
        {"null", std::nullopt},
        {R"("")", std::nullopt},
        {R"("yesterday")", std::nullopt},
        {"[1793001600]", std::nullopt},
        {R"({"at":1793001600})", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.paidAt);
        // The row's text is spliced in unquoted, and the parse result is dereferenced at once, so
        // each entry has to be valid JSON, even those expected to give no time.
        EXPECT_EQ(WhopStrategy::paidAt(*JSONValue::parse(std::string(R"({"paid_at":)") + row.paidAt + "}")),
                  row.expected);
    }
    // An absent field gives the same result as null.
    EXPECT_EQ(WhopStrategy::paidAt(*JSONValue::parse("{}")), std::nullopt);
}

TEST_F(WhopFetch, pagingEndsWithoutAFreshCursorAndAtTheCap) {
    struct Row {
        const char* name;
        std::vector<std::string> pages;
        std::size_t requests;
    };
    const std::string one = payment(R"("2026-10-26T09:00:00Z")", "1");
    // Another page is read only when has_next_page is the boolean true and end_cursor is a
    // non-empty text not met before. In the last row the first page gives c1 and the second gives
    // c1 again, so reading stops after two requests and the third page stays queued. Without that
    // check a repeating cursor would use up requests to the cap.
    const std::vector<Row> rows = {
        {"has_next_page false", {page({one}, R"({"has_next_page":false,"end_cursor":"c1"})")}, 1},
        {"has_next_page absent", {page({one}, R"({"end_cursor":"c1"})")}, 1},
        {"has_next_page as text", {page({one}, R"({"has_next_page":"true","end_cursor":"c1"})")}, 1},
        {"an empty cursor", {page({one}, more(""))}, 1},
        {"a cursor that is no text", {page({one}, R"({"has_next_page":true,"end_cursor":5})")}, 1},
        {"page_info that is no object", {page({one}, R"("c1")")}, 1},
        {"no page_info", {R"({"data":[]})"}, 1},
        {"a cursor seen before", {page({one}, more("c1")), page({one}, more("c1")), page({one}, more("c2"))}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs an empty queue and a request count that starts at zero.
        reset();
        for (const std::string& body : row.pages) {
            http->enqueue(Reply::json(body));
        }
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(http->requestCount(), row.requests);
        // A missing or unusable cursor counts as the end of the list, so the total is not marked
        // as partial.
        EXPECT_FALSE(snapshot.spendSummary->isEstimate);
        EXPECT_EQ(snapshot.spendSummary->source, "Whop's payments list, collected payments after Whop's fees");
    }

    // Ten pages that each promise another: ten requests, and the summary says it is partial.
    reset();
    // One page more than the cap is queued, so an eleventh request would get an answer and show up
    // in the count below.
    for (int n = 1; n <= 11; ++n) {
        http->enqueue(Reply::json(page({one}, more("c" + std::to_string(n)))));
    }
    const UsageSnapshot capped = fetch();
    const auto requests = http->requests();
    ASSERT_EQ(requests.size(), 10u);
    for (std::size_t i = 1; i < requests.size(); ++i) {
        // Request i carries the cursor from the page before it: the request at index 1 asks for
        // what follows c1.
        EXPECT_EQ(test::queryOf(requests[i]).back(), (URLQueryItem{"after", "c" + std::to_string(i)}));
    }
    EXPECT_TRUE(capped.spendSummary->isEstimate);
    // The ten payments are identical and still count as ten, so the strategy does not merge equal
    // rows.
    EXPECT_EQ(capped.spendSummary->topLabel, "10 payments");
    EXPECT_EQ(capped.spendSummary->source, "Whop's payments list, collected payments after Whop's fees. More payments "
                                           "than could be read in one refresh, so this is partial");
}

TEST_F(WhopFetch, everyStatusButOKFailsAndDropsWhatWasRead) {
    for (const bool later : {false, true}) {
        for (const test::StatusCase& row : test::statusCases("Whop", now)) {
            SCOPED_TRACE(std::string(row.name) + (later ? " on the third page" : " on the first page"));
            reset();
            if (later) {
                // Two good pages come first. The fetch must still end in the error alone, since a
                // total of the pages read so far would look like a complete but lower figure.
                http->enqueue(Reply::json(page({payment("1793001600", "1")}, more("c1"))));
                http->enqueue(Reply::json(page({payment("1793001600", "1")}, more("c2"))));
            }
            http->enqueue(row.reply);
            EXPECT_EQ(failure(), row.expected);
            // The failing reply is the last request in both cases: no retry, and no further page.
            EXPECT_EQ(http->requestCount(), later ? 3u : 1u);
        }
    }
}

TEST_F(WhopFetch, bodiesThatAreNoObjectFailOnAnyPage) {
    auto bodies = test::unreadableBodies();
    // These two are valid JSON, so they get past the parser and are refused only because the top
    // level is not an object.
    bodies.emplace_back("an array", R"([{"paid_at":"2026-10-26T09:00:00Z"}])");
    bodies.emplace_back("a number", "7");
    for (const bool later : {false, true}) {
        for (const auto& [name, body] : bodies) {
            SCOPED_TRACE(std::string(name) + (later ? " on the second page" : " on the first page"));
            reset();
            if (later) {
                // This page has no payments but promises another, and the second is still
                // requested: an empty list does not end the paging, only its page_info does.
                http->enqueue(Reply::json(page({}, more("c1"))));
            }
            http->enqueue(Reply::json(body));
            EXPECT_EQ(failure(), ProviderError::parseFailed("Whop", "the response was not a JSON object"));
        }
    }
}

TEST_F(WhopFetch, keyChecksAndTransportErrors) {
    // An absent key and one made only of whitespace get the same error, and the count after the
    // loop shows that neither run sent a request.
    for (const std::optional<std::string>& key : {std::optional<std::string>(), std::optional<std::string>(" \n\t")}) {
        context.secret = key;
        EXPECT_EQ(failure(),
                  ProviderError::missingCredentials("Whop", "Paste a Whop API key with payment read access."));
    }
    EXPECT_EQ(http->requestCount(), 0u);

    // A usable key is needed again here, or the credentials check would throw before the transport
    // error is reached.
    context.secret = "apik_whop_key";
    http->enqueue(Reply::error(HTTPAPIError::hostNotAllowed("api.whop.com")));
    // Transport errors leave the strategy with their own type and are not turned into a
    // ProviderError.
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

TEST_F(WhopFetch, figuresTooLargeToAddAreRefused) {
    // Amounts are in units of the currency; each is finite, two of them are not, whether they reach
    // the value or only the refunds.
    const std::string paid = R"("2026-10-26T09:00:00Z")";
    // The largest double is about 1.8e308, so 1.7e308 is readable but twice that is infinity. The
    // second row keeps the amounts at 1 and overflows the refunds alone, so checking only the
    // payments would miss it.
    for (const std::string& row : {payment(paid, "1.7e308"), payment(paid, "1", "", R"(,"refunded_amount":1.7e308)")}) {
        SCOPED_TRACE(row);
        reset();
        http->enqueue(Reply::json(page({row, row}, R"({"has_next_page":false})")));
        EXPECT_EQ(failure(), ProviderError::parseFailed("Whop", "the figures were too large to read"));
    }
}

class WhopSummary : public ::testing::Test {
protected:
    const Calendar calendar = test::calendarIn("UTC");
    const Date now = dateAt("2026-09-18T12:00:00Z");
    const std::string today = R"("2026-09-18T09:00:00Z")";

    // Passes parsed rows straight to the strategy for a 30-day window ending on the 18th of
    // September. The UTC calendar keeps clock changes out of these tests.
    SpendSummary summarize(const std::vector<std::string>& payments) const {
        return WhopStrategy::summarize(test::jsonRows(payments), 30, now, calendar, false);
    }
};

TEST_F(WhopSummary, currenciesAndWhatCounts) {
    struct Row {
        const char* name;
        std::vector<std::string> payments;
        const char* currency;
        double window;
        const char* topLabel;
        // Text expected after the fixed beginning of the source; empty when nothing was left out
        // or refunded.
        std::string sourceTail;
    };
    // A payment without a code takes that of the collected payment before it, or USD if none came
    // before. The reported currency is therefore known only after the last row: with 5 USD, 7 GBP
    // and 2 EUR the total is 2 and the others are named in alphabetical order, not in the order
    // met. An unreadable amount adds 0 but its payment still counts. The payment of the 2nd of
    // January counts in the window total although its day is not among the 30.
    const Row rows[] = {
        {"a lower-case code is reported upper-cased", {payment(today, "5", "usd")}, "USD", 5, "1 payments", ""},
        {"dollars when no payment names a currency", {payment(today, "5")}, "USD", 5, "1 payments", ""},
        {"a payment without a code takes the one before it",
         {payment(today, "5", "eur"), payment(today, "3")},
         "EUR",
         8,
         "2 payments",
         ""},
        {"the last currency met is reported, dollars among the others named",
         {payment(today, "5", "usd"), payment(today, "7", "gbp"), payment(today, "2", "EUR")},
         "EUR",
         2,
         "1 payments",
         ". Amounts in GBP, USD" + excludedNote},
        {"a payment not collected changes no currency",
         {payment(today, "5", "usd"), payment("null", "9", "eur")},
         "USD",
         5,
         "1 payments",
         ""},
        {"amounts are not scaled, whatever the currency",
         {payment(today, "1500", "JPY"), payment(today, "1.5")},
         "JPY",
         1501.5,
         "2 payments",
         ""},
        {"mistyped amounts count 0",
         {payment(today, R"({"value":5})", "usd", R"(,"refunded_amount":"n/a")"), payment(today, R"("2.5")")},
         "USD",
         2.5,
         "2 payments",
         ""},
        {"a payment before the window still counts",
         {payment(R"("2026-01-02")", "4"), payment(today, "1")},
         "USD",
         5,
         "2 payments",
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SpendSummary summary = summarize(row.payments);
        EXPECT_EQ(summary.currencyCode, row.currency);
        // Allows for rounding in the sum; the texts around it are compared exactly.
        EXPECT_DOUBLE_EQ(summary.windowValue, row.window);
        EXPECT_EQ(summary.topLabel, row.topLabel);
        EXPECT_EQ(summary.source, "Whop's payments list, collected payments after Whop's fees" + row.sourceTail);
    }
}

TEST_F(WhopSummary, newPurchasesRenewalsAndTheRefundText) {
    // Only the exact lower-case text "subscription_create" marks a new purchase. Another case,
    // another reason, an array or no reason at all counts as a renewal, which gives 1 new and 4
    // renewals, so the two always add up to the number of payments here.
    const SpendSummary summary =
        summarize({payment(today, "9.5", "usd", R"(,"refunded_amount":2,"billing_reason":"subscription_create")"),
                   payment(today, "4", "usd", R"(,"billing_reason":"Subscription_Create")"),
                   payment(today, "4", "usd", R"(,"billing_reason":"subscription_cycle")"),
                   payment(today, "4", "usd", R"(,"billing_reason":["subscription_create"])"),
                   payment(today, "0.125", "usd", R"(,"refunded_amount":"0.125")")});
    // After fees 9.5 + 4 + 4 + 4 + 0.125 = 21.625. The refund given as text is read as a number,
    // so refunds are 2 + 0.125, stored as negative.
    EXPECT_EQ(
        summary.daily.back().metrics,
        (std::map<std::string, double>{
            {"payments", 5}, {"new_subscriptions", 1}, {"renewals", 4}, {"after_fees", 21.625}, {"refunds", -2.125}}));
    // 21.625 - 2.125. All these amounts are exact in binary, so an exact comparison holds.
    EXPECT_EQ(summary.todayValue, 19.5);
    // "%.2f" rounds the binary value as printf does: 2.125 is exact, so its tie goes to even.
    const std::string expected = "Whop's payments list, collected payments after Whop's fees, 2.12 refunded";
    EXPECT_EQ(summary.source, expected);
    // Placed after the other checks, so a machine without such a locale skips only the last one.
    if (const auto reason = test::CommaLocale::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    // Number formatting that follows the process locale would write "2,12" here; the source text
    // must keep its point under any locale.
    test::CommaLocale::run(
        [&] { EXPECT_EQ(summarize({payment(today, "9.5", "usd", R"(,"refunded_amount":2.125)")}).source, expected); });
}

TEST_F(WhopSummary, noCollectedPayments) {
    // One payment has no paid time and the other has a text that reads as zero; neither is
    // collected, so their amounts must appear nowhere.
    const SpendSummary summary = summarize({payment("null", "5"), payment(R"("0")", "5")});
    ASSERT_EQ(summary.daily.size(), 30u);
    for (const DailySpend& day : summary.daily) {
        EXPECT_EQ(day.value, 0);
        // A day without payments still has its full set of metrics at zero, so readers can look up
        // a name without checking for it first.
        EXPECT_EQ(day.metrics->size(), 5u);
    }
    EXPECT_EQ(summary.todayValue, 0);
    EXPECT_EQ(summary.windowValue, 0);
    EXPECT_EQ(summary.topLabel, "0 payments");
    // No collected payment named a currency, so the default applies.
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_TRUE(summary.reportsToday);
}

} // namespace
} // namespace tw
