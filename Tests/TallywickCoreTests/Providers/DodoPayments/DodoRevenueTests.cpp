// Dodo Payments' extra lists: one page request, the active-subscription pages, the feed entry of each
// kind of object, monthly values and recurring revenue with its movement.
#include "Foundation/TimeZone.hpp"
#include "Providers/DodoPayments/DodoPaymentsDescriptor.hpp"
#include "Providers/DodoPayments/DodoRevenue.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"
#include "TallywickCoreTests/Providers/RevenueLedgerTesting.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;
using Kind = RecentActivity::Kind;
using Monthly = detail::RecurringRevenue::Monthly;

// Parses one JSON object for a fixture. The expectation is non-fatal, so mistyped text is reported
// with its content and the test goes on with a default JSONValue instead of dereferencing an empty
// optional.
JSONValue object(const std::string& text) {
    const std::optional<JSONValue> parsed = JSONValue::parse(text);
    EXPECT_TRUE(parsed && parsed->isObject()) << text;
    return parsed.value_or(JSONValue());
}

// The array counterpart of object(). One element that is no object makes arrayOfObjects() come
// back empty, which fails the expectation and leaves the test with an empty list.
std::vector<JSONValue> objects(const std::string& array) {
    const std::optional<JSONValue> parsed = JSONValue::parse(array);
    EXPECT_TRUE(parsed && parsed->arrayOfObjects()) << array;
    return parsed ? parsed->arrayOfObjects().value_or(std::vector<JSONValue>{}) : std::vector<JSONValue>{};
}

// Builds a reply body with `count` objects: 2 gives ids sub0 and sub1, and 0 gives an empty items
// array. Numbering restarts on each call, so pages queued one after another repeat the same ids.
// The paging test still expects their sizes to add up, so the list must not be deduplicated by id.
std::string itemsPage(std::size_t count, const std::string& prefix = "sub") {
    std::string items;
    for (std::size_t i = 0; i < count; ++i) {
        items += std::string(i > 0 ? "," : "") + R"({"subscription_id":")" + prefix + std::to_string(i) + R"("})";
    }
    return R"({"items":[)" + items + "]}";
}

// Shares a scripted HTTP client and a fetch context among the tests that send requests. GoogleTest
// builds a new fixture for each test, but the row loops stay inside one test and so call reset()
// themselves.
class DodoLists : public ::testing::Test {
protected:
    // Declared first so that the UTC override is in force before the context is built and is
    // lifted only after the other members are gone.
    const TimeZone::ScopedOverride zone{"UTC"};
    // Must stay above `context`, whose initializer reads it; members are initialized in the order
    // they are declared.
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    FetchContext context =
        test::providerContext(DodoPaymentsDescriptor::descriptor(), http, dateAt("2026-04-10T12:00:00Z"), "key");

    // Gives a row its own client, with no replies or recorded requests left from the row before.
    // Both assignments are needed: with only `http` replaced, the context would keep sending to
    // the old client while the test queued replies on the new one.
    void reset() {
        http = std::make_shared<test::ScriptedHTTP>();
        context.http = http;
    }
};

// Pins how page() builds its query: page_size comes first, and page_number=0 is added right behind
// it only when the caller named no page. A page number from the caller stays where the caller put
// it.
TEST_F(DodoLists, onePageAsksForAHundredFromPageZero) {
    struct Row {
        const char* name;
        std::vector<URLQueryItem> items;
        std::vector<URLQueryItem> sent;
    };
    // The order inside `sent` counts, since the vectors are compared element by element. In the
    // last row the value holds + and &, and it must be read back as one item; a bare & would split
    // x=1 off as a parameter of its own.
    const Row rows[] = {
        {"no page asked for",
         {{"status", "failed"}},
         {{"page_size", "100"}, {"page_number", "0"}, {"status", "failed"}}},
        {"a page asked for",
         {{"status", "active"}, {"page_number", "4"}},
         {{"page_size", "100"}, {"status", "active"}, {"page_number", "4"}}},
        {"a value that needs escaping",
         {{"created_at_gte", "2026-03-12T00:00:00+01:00&x=1"}},
         {{"page_size", "100"}, {"page_number", "0"}, {"created_at_gte", "2026-03-12T00:00:00+01:00&x=1"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        http->enqueue(Reply::json(itemsPage(2)));
        const auto page = DodoRevenue::page("test.dodopayments.com", "/payments", row.items, "key", context);
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(page->size(), 2u);
        const auto request = http->lastRequest();
        EXPECT_EQ(test::addressOf(request), "https://test.dodopayments.com/payments");
        EXPECT_EQ(test::queryOf(request), row.sent);
        EXPECT_EQ(request.header("Authorization"), "Bearer key");
        EXPECT_EQ(request.request.timeout, 15);
    }
}

// Separates an empty list from an absent one. A readable object without usable items gives 0
// entries, while a refused, broken or lost reply gives no list at all.
TEST_F(DodoLists, aPageThatCannotBeReadIsAbsent) {
    struct Row {
        const char* name;
        Reply reply;
        std::optional<std::size_t> items;
    };
    // Two rows are easy to misjudge. The mixed array holds one good object but counts as 0,
    // because a single element of another type voids the whole list. Status 203 is absent even
    // though its body is the same as in the first row, so not every 2xx is accepted.
    const Row rows[] = {
        {"items", Reply::json(itemsPage(3)), 3},
        {"no items", Reply::json(R"({"total":0})"), 0},
        {"items of another shape", Reply::json(R"({"items":[{"a":1},"b"]})"), 0},
        {"refused", Reply::status(401), std::nullopt},
        {"rate limited", Reply::status(429, "", {{"Retry-After", "60"}}), std::nullopt},
        {"another 2xx", Reply::json(itemsPage(3), 203), std::nullopt},
        {"a list at the top", Reply::json("[{}]"), std::nullopt},
        {"truncated", Reply::json(R"({"items":[{"subscription_id":)"), std::nullopt},
        {"lost", Reply::error(HTTPAPIError::transport("reset")), std::nullopt},
        {"too slow", Reply::error(HTTPAPIError::timedOut()), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        http->enqueue(row.reply);
        const auto page = DodoRevenue::page("live.dodopayments.com", "/refunds", {}, "key", context);
        // Fatal on purpose: past this point a present page implies a present `row.items`, so the
        // dereference below is valid.
        ASSERT_EQ(page.has_value(), row.items.has_value());
        if (page) {
            EXPECT_EQ(page->size(), *row.items);
        }
    }
    // A host off the allow-list is refused before any traffic, and the list is simply absent.
    reset();
    EXPECT_FALSE(DodoRevenue::page("example.com", "/refunds", {}, "key", context).has_value());
    // Cancellation is not a failure to read: it ends the fetch.
    reset();
    http->enqueue(Reply::error(HTTPAPIError::cancelled()));
    // The call has to throw here, unlike the transport error and the timeout above, which end as
    // an absent list. Code that catches HTTPAPIError on the way must therefore let the cancelled
    // one through.
    const auto cancelled = test::thrownBy<HTTPAPIError>(
        [&] { (void)DodoRevenue::page("live.dodopayments.com", "/refunds", {}, "key", context); });
    ASSERT_TRUE(cancelled.has_value());
    EXPECT_TRUE(cancelled->isCancelled());
}

// activeSubscriptions() asks for page after page until one holds fewer than 100 items, one fails,
// or ten have been read. A failure after the first page keeps what was already gathered; a failure
// on the first leaves nothing to return, so the result is absent.
TEST_F(DodoLists, activeSubscriptionsPageUpToTen) {
    struct Row {
        const char* name;
        std::vector<std::size_t> pages; // items per page; 0 with `failAt` marks the failing page
        std::size_t failAt;             // 1-based; 0 for none
        std::optional<std::size_t> read;
        std::size_t requests;
    };
    // Eleven full pages are queued but only ten are requested, giving 10 * 100 = 1000. The page of
    // 150 shows that the test for going on is "at least 100", not "exactly 100": 150 + 20 = 170
    // after two requests.
    const Row rows[] = {
        {"eleven full pages", std::vector<std::size_t>(11, 100), 0, 1000, 10},
        {"a short second page", {100, 30}, 0, 130, 2},
        {"an overfull page still continues", {150, 20}, 0, 170, 2},
        {"the second page fails", {100, 100}, 2, 100, 2},
        {"the first page fails", {100}, 1, std::nullopt, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        for (std::size_t i = 0; i < row.pages.size(); ++i) {
            // `failAt` alone picks the failing page, and the item count at that position is not
            // used. With {100, 100} and failAt 2, the second request gets a 500 and 100 items
            // remain.
            http->enqueue(i + 1 == row.failAt ? Reply::status(500) : Reply::json(itemsPage(row.pages[i])));
        }
        const auto list = DodoRevenue::activeSubscriptions("live.dodopayments.com", "key", context);
        ASSERT_EQ(list.has_value(), row.read.has_value());
        if (list) {
            EXPECT_EQ(list->size(), *row.read);
        }
        const auto requests = http->requests();
        ASSERT_EQ(requests.size(), row.requests);
        for (std::size_t i = 0; i < requests.size(); ++i) {
            EXPECT_EQ(test::addressOf(requests[i]), "https://live.dodopayments.com/subscriptions");
            // Pages count from 0, so the request index is the page number. It follows status
            // because the caller supplies it, which keeps page() from inserting its own default
            // after page_size.
            EXPECT_EQ(test::queryOf(requests[i]),
                      (std::vector<URLQueryItem>{
                          {"page_size", "100"}, {"status", "active"}, {"page_number", std::to_string(i)}}));
        }
    }
}

// Amounts arrive in minor units and are divided by the currency's exponent: JPY and VND have no
// decimals, KWD and BHD have three, the others here two. So 1500 is 15 in USD but 1.5 in KWD.
// Letter case is ignored, and a currency that is null or a number falls back to two decimals.
TEST(DodoRevenue, amountsByTheCurrencyExponent) {
    struct Row {
        const char* amount;
        const char* currency;
        double expected;
    };
    // Both columns are raw JSON, so text values carry their own quotes. Numeric text is read as a
    // number and true as 1, while null, words and "1e400", which is beyond the range of a double,
    // all give 0.
    const Row rows[] = {
        {"1500", R"("usd")", 15},   {"1500", R"("USD")", 15},      {R"("1500")", R"("eur")", 15},
        {"1000", R"("JPY")", 1000}, {"1500", R"("kwd")", 1.5},     {"1500", "null", 15},
        {"1500", "840", 15},        {"null", R"("usd")", 0},       {R"("ten")", R"("usd")", 0},
        {"true", R"("jpy")", 1},    {R"("1e400")", R"("vnd")", 0}, {"-250", R"("bhd")", -0.25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.amount) + " " + row.currency);
        const JSONValue values = object(std::string(R"({"a":)") + row.amount + R"(,"c":)" + row.currency + "}");
        EXPECT_DOUBLE_EQ(DodoRevenue::amount(&values.json()["a"], &values.json()["c"]), row.expected);
    }
    // A field missing from the object arrives as a null pointer and counts as 0 too.
    EXPECT_EQ(DodoRevenue::amount(nullptr, nullptr), 0);
}

// The price is scaled to a month and divided by the count. Every two weeks at 10 is 10 * 52 / 12 /
// 2 = 21.67, and daily at 1 is 365 / 12 = 30.42. Without a numeric price there is no value at all,
// unlike amount(), which gives 0.
TEST(DodoRevenue, monthlyValueOfASubscription) {
    struct Row {
        const char* name;
        std::string fields;
        std::optional<Monthly> expected;
    };
    // A count of 0 acts as 1. An unknown interval is taken as a month but its count still applies,
    // so 9 / 3 = 3. A missing currency means USD, and the result is in capitals. The overflow row
    // needs yen: in a two-decimal currency 1.7e308 would shrink to 1.7e306, and 30.4 times that
    // still fits a double.
    const Row rows[] = {
        {"yearly",
         R"("recurring_pre_tax_amount":12000,"currency":"USD","payment_frequency_interval":"Year",)"
         R"("payment_frequency_count":1)",
         Monthly{10, "USD"}},
        {"every two weeks",
         R"("recurring_pre_tax_amount":1000,"payment_frequency_interval":"Week",)"
         R"("payment_frequency_count":2)",
         Monthly{21.666666666666664, "USD"}},
        {"daily", R"("recurring_pre_tax_amount":"100","payment_frequency_interval":"day")",
         Monthly{30.416666666666668, "USD"}},
        {"a count of 0",
         R"("recurring_pre_tax_amount":900,"payment_frequency_interval":"Month",)"
         R"("payment_frequency_count":0)",
         Monthly{9, "USD"}},
        {"an unknown interval",
         R"("recurring_pre_tax_amount":900,"payment_frequency_interval":"Quarter",)"
         R"("payment_frequency_count":3)",
         Monthly{3, "USD"}},
        {"an interval that is no text", R"("recurring_pre_tax_amount":900,"payment_frequency_interval":12)",
         Monthly{9, "USD"}},
        {"yen", R"("recurring_pre_tax_amount":980,"currency":"jpy")", Monthly{980, "JPY"}},
        {"dinars", R"("recurring_pre_tax_amount":2500,"currency":"Kwd")", Monthly{2.5, "KWD"}},
        {"no price", R"("currency":"USD","payment_frequency_interval":"Month")", std::nullopt},
        {"a price that is no number", R"("recurring_pre_tax_amount":"free")", std::nullopt},
        {"a price that overflows a month",
         R"("recurring_pre_tax_amount":1.7e308,"currency":"jpy",)"
         R"("payment_frequency_interval":"day")",
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto value = DodoRevenue::monthlyValue(object("{" + row.fields + "}"));
        ASSERT_EQ(value.has_value(), row.expected.has_value());
        if (value) {
            // Compared with a tolerance of a few units in the last place, because the week and day
            // factors are not exact in binary.
            EXPECT_DOUBLE_EQ(value->amount, row.expected->amount);
            EXPECT_EQ(value->currency, row.expected->currency);
        }
    }
}

TEST(DodoRevenue, recurringRevenueCountsOnlyTheCurrencyAskedFor) {
    const auto subscriptions = objects(R"([
        {"subscription_id":"a","recurring_pre_tax_amount":2900,"currency":"USD"},
        {"subscription_id":"b","recurring_pre_tax_amount":12000,"payment_frequency_interval":"year"},
        {"subscription_id":"c","recurring_pre_tax_amount":980,"currency":"JPY"},
        {"subscription_id":"d","currency":"USD"},
        {"subscription_id":"e","recurring_pre_tax_amount":500,"currency":"usd"}])");
    // 29 from a, 12000 / 100 / 12 = 10 from b, which has no currency and so counts as USD, and 5
    // from e make 44. Subscription d has no price, so it is missing from the count as well as from
    // the sum.
    EXPECT_EQ(DodoRevenue::mrr(subscriptions, "USD"), (detail::RecurringRevenue{44, 3}));
    EXPECT_EQ(DodoRevenue::mrr(subscriptions, "JPY"), (detail::RecurringRevenue{980, 1}));
    EXPECT_EQ(DodoRevenue::mrr({}, "USD"), (detail::RecurringRevenue{0, 0}));
}

// Each subscription with a monthly value in the asked currency adds it on the day it was created
// and, if cancelled, loses it on the day it was cancelled. Days are keyed by their first instant
// in the given calendar.
TEST(DodoRevenue, movementSinceTheWindowStart) {
    // Santiago skips the midnight of 6 September 2026: that day starts at 01:00.
    const Calendar calendar = test::calendarIn("America/Santiago");
    const Date since = dateAt("2026-08-08T00:00:00-04:00");
    DodoRevenue::Lists lists;
    // Only "new" counts: "old" was created one second before the window, "yen" is in another
    // currency and "free" has no price.
    lists.active = objects(R"([
        {"subscription_id":"new","recurring_pre_tax_amount":4900,"created_at":"2026-09-06T09:00:00-03:00"},
        {"subscription_id":"old","recurring_pre_tax_amount":4900,"created_at":"2026-08-07T23:59:59-04:00"},
        {"subscription_id":"yen","recurring_pre_tax_amount":980,"currency":"JPY","created_at":"2026-09-06T09:00:00-03:00"},
        {"subscription_id":"free","created_at":"2026-09-06T09:00:00-03:00"}])");
    // "both" touches two days, because its creation falls exactly on the window start, which is
    // included, and its cancellation on 6 September. "early" lies outside the window at both ends,
    // and "undated" has no readable date to be placed on.
    lists.cancelled = objects(R"([
        {"subscription_id":"both","recurring_pre_tax_amount":1900,"created_at":"2026-08-08T00:00:00-04:00",
         "cancelled_at":"2026-09-06T01:30:00-03:00"},
        {"subscription_id":"early","recurring_pre_tax_amount":1900,"created_at":"2026-01-01T00:00:00Z",
         "cancelled_at":"2026-08-07T12:00:00-04:00"},
        {"subscription_id":"undated","recurring_pre_tax_amount":1900,"cancelled_at":"someday"}])");
    const detail::RecurringRevenue::Movement movement = DodoRevenue::mrrMovement(lists, "USD", since, calendar);
    // Each pair is gained, then lost. On 6 September 49 comes from "new" and 19 goes with "both";
    // the two are kept apart, not netted to 30.
    EXPECT_EQ(movement, (detail::RecurringRevenue::Movement{
                            {dateAt("2026-08-08T00:00:00-04:00"), {19, 0}},
                            {dateAt("2026-09-06T01:00:00-03:00"), {49, 19}},
                        }));
    // Absent lists count as empty.
    EXPECT_TRUE(DodoRevenue::mrrMovement(DodoRevenue::Lists{}, "USD", since, calendar).empty());
}

// Runs all five sources through activity() at once, because payments and failed payments take
// their product name from the subscription lists. Objects without the id or date their entry needs
// are dropped, and the rest are sorted newest first.
TEST(DodoRevenue, theFeedOfEachSource) {
    const Date since = dateAt("2026-03-12T00:00:00Z");
    const Date at = dateAt("2026-04-01T10:00:00Z");
    DodoRevenue::Lists lists;
    // The same id twice: the later object wins, its missing price and name included.
    lists.active = objects(R"([
        {"subscription_id":"sub_a","product_name":"Pro","recurring_pre_tax_amount":2900},
        {"subscription_id":"sub_b","product_name":"Old name","recurring_pre_tax_amount":1000},
        {"subscription_id":7,"product_name":"Not an id"}])");
    // sub_b has no cancellation date and yields no entry, yet it still replaces the active sub_b
    // in the lookup. sub_d and sub_e sit one second before and exactly on the window start, so
    // only sub_e is kept.
    lists.cancelled = objects(R"([
        {"subscription_id":"sub_b"},
        {"subscription_id":"sub_c","product_name":"Starter","recurring_pre_tax_amount":1900,"currency":"EUR",
         "cancelled_at":"2026-04-01T10:00:00Z"},
        {"subscription_id":"sub_d","cancelled_at":"2026-03-11T23:59:59Z"},
        {"subscription_id":"sub_e","cancelled_at":"2026-03-12T00:00:00Z"}])");
    lists.failed = objects(R"([
        {"payment_id":"f1","total_amount":2900,"created_at":"2026-04-01T10:00:00Z","subscription_id":"sub_a"},
        {"payment_id":"f2","total_amount":500,"created_at":"2026-03-20T10:00:00Z"},
        {"total_amount":500,"created_at":"2026-03-20T10:00:00Z"}])");
    // Only a JSON true makes a refund partial, so "yes" on r2 gives a plain refund. r3 has no date
    // and is dropped.
    lists.refunds = objects(R"([
        {"refund_id":"r1","amount":1500,"is_partial":true,"created_at":"2026-04-01T10:00:00Z"},
        {"refund_id":"r2","amount":"800","is_partial":"yes","reason":"Duplicate","currency":"eur",
         "created_at":"2026-03-20T09:00:00Z"},
        {"refund_id":"r3","amount":800}])");
    // The status of d3 checks that "dispute_" is removed in a single pass. Taking out both
    // occurrences joins "disp" and "ute_" into a new "dispute_", which must stay, leaving
    // "lost_dispute_".
    lists.disputes = objects(R"([
        {"dispute_id":"d1","amount":2000,"dispute_status":"dispute_won","created_at":"2026-04-01T10:00:00Z"},
        {"dispute_id":"d2","amount":2000,"created_at":"2026-03-20T08:00:00Z"},
        {"dispute_id":"d3","amount":1000,"dispute_status":"dispute_lost_dispdispute_ute_","currency":"KWD",
         "created_at":"2026-03-20T07:00:00Z"}])");
    // The charge type is matched with its case, so p2 with "Renewal" is a new subscription and p1
    // a renewal. p3 points at sub_b, whose winning object has neither name nor price, hence the
    // generic title and no monthly change.
    const auto payments = objects(R"([
        {"payment_id":"p1","total_amount":2900,"created_at":"2026-04-01T10:00:00Z","subscription_id":"sub_a",
         "charge_type":"renewal"},
        {"payment_id":"p2","total_amount":2900,"created_at":"2026-04-01T10:00:00Z","subscription_id":"sub_a",
         "charge_type":"Renewal"},
        {"payment_id":"p3","created_at":"2026-04-01T10:00:00Z","subscription_id":"sub_b","currency":"usd"},
        {"payment_id":"p4","total_amount":1000,"created_at":"2026-04-01T10:00:00Z","subscription_id":"",
         "currency":"jpy"},
        {"payment_id":"p5","total_amount":1000,"created_at":"not a date"},
        {"total_amount":1000,"created_at":"2026-04-01T10:00:00Z"}])");

    const std::vector<RecentActivity> feed = DodoRevenue::activity(payments, lists, since);
    // The trailing number is the change in monthly value: +29 for the new subscription p2, -19 for
    // the cancelled sub_c, and left out where no price is known. Refunds and disputes carry
    // negative amounts, while a cancellation itself moves 0.
    const std::vector<RecentActivity> expected{
        // Equal times keep the order of production: payments, failed payments, refunds, disputes, cancellations.
        RecentActivity("p1", "Renewal", "Pro", 29, "USD", at, Kind::renewal),
        RecentActivity("p2", "New subscription", "Pro", 29, "USD", at, Kind::newSubscription, 29),
        RecentActivity("p3", "New subscription", "Subscription", 0, "USD", at, Kind::newSubscription),
        RecentActivity("p4", "Payment", "One-time payment", 1000, "JPY", at, Kind::payment),
        RecentActivity("failed-f1", "Payment failed", "Pro", 29, "USD", at, Kind::paymentFailed),
        RecentActivity("r1", "Partial refund", "Refunded", -15, "USD", at, Kind::refund),
        RecentActivity("d1", "Dispute won", "Chargeback", -20, "USD", at, Kind::dispute),
        RecentActivity("cancel-sub_c", "Subscription canceled", "Starter", 0, "EUR", at, Kind::canceled, -19),
        RecentActivity("failed-f2", "Payment failed", "Card declined", 5, "USD", dateAt("2026-03-20T10:00:00Z"),
                       Kind::paymentFailed),
        RecentActivity("r2", "Refund", "Duplicate", -8, "EUR", dateAt("2026-03-20T09:00:00Z"), Kind::refund),
        RecentActivity("d2", "Dispute opened", "Chargeback", -20, "USD", dateAt("2026-03-20T08:00:00Z"), Kind::dispute),
        RecentActivity("d3", "Dispute lost_dispute_", "Chargeback", -1, "KWD", dateAt("2026-03-20T07:00:00Z"),
                       Kind::dispute),
        RecentActivity("cancel-sub_e", "Subscription canceled", "Subscription", 0, "USD", since, Kind::canceled),
    };
    // Comparing whole vectors checks order and length too, so an object that should have been
    // dropped fails the test as surely as a wrong field.
    EXPECT_EQ(feed, expected);
}

} // namespace
} // namespace tw
