// Stripe's events and subscriptions: their paging and caps, the feed entry of each event type, the
// monthly value of a subscription, and recurring revenue with its movement per day.
#include "Foundation/TimeZone.hpp"
#include "Providers/Stripe/StripeDescriptor.hpp"
#include "Providers/Stripe/StripeRevenue.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"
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

// The check is an EXPECT because ASSERT needs a function that returns void. A text that is not a
// JSON object is therefore reported with its content, and the test goes on with a default-built
// JSONValue.
JSONValue object(const std::string& text) {
    const std::optional<JSONValue> parsed = JSONValue::parse(text);
    EXPECT_TRUE(parsed && parsed->isObject()) << text;
    return parsed.value_or(JSONValue());
}

// A list page with one object whose id is `id`.
std::string page(const std::string& id, bool hasMore) {
    // The id matters as much as the flag: the next request carries the last id of the page before
    // it. After page("e1", true) the following request is expected to have "starting_after" set to
    // "e1".
    return R"({"object":"list","has_more":)" + std::string(hasMore ? "true" : "false") + R"(,"data":[{"id":")" + id +
           R"("}]})";
}

// Calls the two list readers directly, without the strategy around them. The scripted HTTP object
// is held twice, here and in the context: the tests queue replies through one pointer while the
// code under test sends its requests through the other.
class StripeLists : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the dates and the context below and destroyed
    // after them.
    const TimeZone::ScopedOverride zone{"UTC"};
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    Date now = dateAt("2026-04-10T12:00:00Z");
    // Its initializer reads `http` and `now`, so both have to stay declared above it: members are
    // initialized in the order of declaration.
    FetchContext context = test::providerContext(StripeDescriptor::descriptor(), http, now, "sk");
    // Midnight 29 days before the day of `now`, which makes a window of thirty calendar days with
    // 10 April included.
    const Date since = dateAt("2026-03-12T00:00:00Z");

    // Both pointers have to be replaced together. With `http` alone renewed, the fetch would still
    // send to the old script, and the replies queued and requests counted here would belong to an
    // object that nothing calls.
    void reset() {
        http = std::make_shared<test::ScriptedHTTP>();
        context.http = http;
    }
    // An item without a text id turns into "?" instead of being dropped, so the result keeps the
    // length of the list and a malformed item shows up in the comparison.
    std::vector<std::string> ids(const std::vector<JSONValue>& list) const {
        std::vector<std::string> all;
        for (const JSONValue& item : list) {
            all.push_back(item.string("id").value_or("?"));
        }
        return all;
    }
    // Gives one string per request sent: the cursor, or "-" for a request without one. It looks at
    // the last query item alone, so it depends on "starting_after" being appended after the other
    // parameters and on the query not being empty.
    std::vector<std::string> cursors() const {
        std::vector<std::string> all;
        for (const auto& request : http->requests()) {
            const auto query = test::queryOf(request);
            all.push_back(query.back().name == "starting_after" ? *query.back().value : "-");
        }
        return all;
    }
};

// The first page and the later ones are held to different rules. A failure on the first gives no
// result at all, while a failure on a later page keeps what was read and sets `truncated`, since
// older events may be missing.
TEST_F(StripeLists, eventsPageUpToFiveAndMarkWhatIsLeft) {
    struct Row {
        const char* name;
        std::vector<Reply> replies;
        // Absent differs from an empty list: absent means that the events could not be read, empty
        // would mean that there were none.
        std::optional<std::vector<std::string>> events; // absent: no events result
        bool truncated;
    };
    // An empty second page ends the reading without the mark, even though it promises more,
    // because there is no last id to continue from. In the last row six replies are queued and
    // five are read, so "e6" must not appear in the list.
    const Row rows[] = {
        {"one page", {Reply::json(page("e1", false))}, std::vector<std::string>{"e1"}, false},
        {"first page refused", {Reply::status(401)}, std::nullopt, false},
        {"first page not JSON", {Reply::json("<html>")}, std::nullopt, false},
        {"first page lost", {Reply::error(HTTPAPIError::transport("reset"))}, std::nullopt, false},
        {"second page fails",
         {Reply::json(page("e1", true)), Reply::status(500)},
         std::vector<std::string>{"e1"},
         true},
        {"second page empty, more promised",
         {Reply::json(page("e1", true)), Reply::json(R"({"data":[],"has_more":true})")},
         std::vector<std::string>{"e1"},
         false},
        // No repeated-cursor check here: the same cursor each time runs into the cap.
        {"five pages and more",
         {Reply::json(page("e1", true)), Reply::json(page("e1", true)), Reply::json(page("e1", true)),
          Reply::json(page("e1", true)), Reply::json(page("e1", true)), Reply::json(page("e6", false))},
         std::vector<std::string>{"e1", "e1", "e1", "e1", "e1"},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        for (const Reply& reply : row.replies) {
            http->enqueue(reply);
        }
        const std::optional<StripeRevenue::Events> events = StripeRevenue::fetchEvents(since, "sk", context);
        // ASSERT rather than EXPECT: the block below dereferences both optionals once it knows
        // that one of them is set, so a mismatch has to end the test here.
        ASSERT_EQ(events.has_value(), row.events.has_value());
        if (events) {
            EXPECT_EQ(ids(events->list), *row.events);
            EXPECT_EQ(events->truncated, row.truncated);
        }
        // One request per queued reply up to the cap of five. This also shows that a refused,
        // unreadable or lost page is not asked for a second time: the row with a lone 401 expects
        // exactly one request.
        EXPECT_EQ(http->requestCount(), std::min<std::size_t>(row.replies.size(), 5));
        for (const auto& request : http->requests()) {
            EXPECT_EQ(test::addressOf(request), "https://api.stripe.com/v1/events");
            EXPECT_EQ(request.header("Authorization"), "Bearer sk");
            EXPECT_EQ(request.request.timeout, 15);
        }
    }
    // Runs after the loop, when `http` still holds the requests of the last row. Its five requests
    // are the first one without a cursor and four that repeat "e1", so the order of the rows
    // matters: the capped row has to stay last.
    EXPECT_EQ(cursors(), (std::vector<std::string>{"-", "e1", "e1", "e1", "e1"}));
}

// The result is a plain list with no flag, so a caller can't tell a capped or broken-off list from
// a full one. Three pages give 3 subscriptions, eleven give 10, and a refusal on page two gives
// the 1 already read.
TEST_F(StripeLists, subscriptionsPageUpToTenWithoutAMark) {
    struct Row {
        const char* name;
        int pages;       // answered pages, each with more promised except the last
        int failingPage; // 0: none
        // The number of subscriptions expected, which equals the number of pages read because each
        // page holds one. Absent when the first page fails.
        std::optional<std::size_t> read;
    };
    for (const Row& row : {Row{"eleven available", 11, 0, 10}, Row{"three", 3, 0, 3},
                           Row{"second page forbidden", 11, 2, 1}, Row{"first page forbidden", 11, 1, std::nullopt}}) {
        SCOPED_TRACE(row.name);
        reset();
        for (int p = 1; p <= row.pages; ++p) {
            // Pages count from 1, so 0 in `failingPage` matches none of them. Replies are queued
            // past the failing page too: if the reader carried on after the 403, it would find
            // them and the request count would give it away.
            http->enqueue(p == row.failingPage ? Reply::status(403)
                                               : Reply::json(page("sub_" + std::to_string(p), p < row.pages)));
        }
        const std::optional<std::vector<JSONValue>> list = StripeRevenue::fetchSubscriptions("sk", context);
        ASSERT_EQ(list.has_value(), row.read.has_value());
        if (list) {
            EXPECT_EQ(list->size(), *row.read);
            // Since page p holds "sub_p", the last id shows which page the reading ended on, which
            // the size alone would not. For eleven pages it has to be "sub_10".
            EXPECT_EQ(ids(*list).back(), "sub_" + std::to_string(*row.read));
        }
        const auto requests = http->requests();
        // The failing request counts as well: a refusal on page two makes 2 requests for 1
        // subscription read. Without a failure the count is that of the pages, limited to ten.
        EXPECT_EQ(requests.size(), row.failingPage > 0 ? std::size_t(row.failingPage) : std::min(row.pages, 10));
        EXPECT_EQ(test::queryOf(requests[0]), (std::vector<URLQueryItem>{{"status", "active"}, {"limit", "100"}}));
        // The row whose first page is refused sends a single request, so there is no second query
        // to look at. In the others the cursor is added behind the unchanged filter and page size.
        if (requests.size() > 1) {
            EXPECT_EQ(test::queryOf(requests[1]),
                      (std::vector<URLQueryItem>{{"status", "active"}, {"limit", "100"}, {"starting_after", "sub_1"}}));
        }
    }
}

// An absent `expected` means that the event gives no entry in the feed, which is a normal outcome
// and not an error.
struct ActivityRow {
    const char* name;
    std::string event;
    std::optional<RecentActivity> expected;
};

TEST(StripeRevenue, activityOfEachEventType) {
    using Kind = RecentActivity::Kind;
    // The same moment as the 1775037600 written in the events below, so an entry with this date
    // shows that seconds since 1970 were read correctly.
    const Date at = dateAt("2026-04-01T10:00:00Z");
    // An event of `type` made at `at`, about `object`, with `extra` members of its "data".
    const auto event = [](const std::string& type, const std::string& object, const std::string& extra = "") {
        return R"({"id":"evt_1","type":")" + type + R"(","created":1775037600,"data":{"object":)" + object + extra +
               "}}";
    };
    // A bare member without braces, to be joined to others inside an object. Its 4900 cents a
    // month come out as 49, which the rows expect both as the amount and as the change in
    // recurring revenue.
    const std::string monthly49 =
        R"("items":{"data":[{"price":{"unit_amount":4900,"nickname":"Studio","recurring":{"interval":"month"}}}]})";
    const std::string trialing = R"(,"previous_attributes":{"status":"trialing"})";
    // Amounts arrive in the currency's smallest unit: 1250 EUR cents become 12.5, 1000 JPY stay
    // 1000, and 1500 KWD become 1.5. Refunds and disputes turn negative. The optional last
    // argument is the change in recurring revenue, 49 for a new subscription and -49 for a
    // cancellation, while a trial has none because nothing is paid yet.
    const ActivityRow rows[] = {
        {"a one-off charge", event("charge.succeeded", R"({"amount":4900,"invoice":null,"description":"Logo pack"})"),
         RecentActivity("evt_1", "Payment", "Logo pack", 49, "USD", at, Kind::payment)},
        {"a charge without a description", event("charge.succeeded", R"({"amount":1250,"currency":"eur"})"),
         RecentActivity("evt_1", "Payment", "One-off charge", 12.5, "EUR", at, Kind::payment)},
        {"a charge paying an invoice", event("charge.succeeded", R"({"amount":4900,"invoice":"in_1"})"), std::nullopt},
        {"a zero-decimal charge", event("charge.succeeded", R"({"amount":1000,"currency":"jpy"})"),
         RecentActivity("evt_1", "Payment", "One-off charge", 1000, "JPY", at, Kind::payment)},
        {"a three-decimal charge", event("charge.succeeded", R"({"amount":1500,"currency":"kwd"})"),
         RecentActivity("evt_1", "Payment", "One-off charge", 1.5, "KWD", at, Kind::payment)},
        {"a renewal",
         event(
             "invoice.paid",
             R"({"billing_reason":"subscription_cycle","amount_paid":2900,"lines":{"data":[{"description":"Pro"}]}})"),
         RecentActivity("evt_1", "Renewal", "Pro", 29, "USD", at, Kind::renewal)},
        {"a first invoice", event("invoice.paid", R"({"billing_reason":"subscription_create","amount_paid":2900})"),
         std::nullopt},
        {"an invoice without a reason", event("invoice.paid", R"({"amount_paid":2900})"), std::nullopt},
        {"a failed invoice with a blank line",
         event("invoice.payment_failed", R"({"amount_due":2900,"lines":{"data":[{"description":""}]}})"),
         RecentActivity("evt_1", "Payment failed", "Subscription", 29, "USD", at, Kind::paymentFailed)},
        {"a refund", event("charge.refunded", R"({"amount":2000,"amount_refunded":1500})"),
         RecentActivity("evt_1", "Refund", "Charge refunded", -15, "USD", at, Kind::refund)},
        {"a dispute", event("charge.dispute.created", R"({"amount":2000,"reason":"fraudulent"})"),
         RecentActivity("evt_1", "Dispute opened", "fraudulent", -20, "USD", at, Kind::dispute)},
        {"a dispute without a reason", event("charge.dispute.created", R"({"amount":"2000"})"),
         RecentActivity("evt_1", "Dispute opened", "Chargeback", -20, "USD", at, Kind::dispute)},
        {"a payout", event("payout.paid", R"({"amount":120000})"),
         RecentActivity("evt_1", "Payout", "Sent to your bank", 1200, "USD", at, Kind::payout)},
        {"a new subscription", event("customer.subscription.created", R"({"status":"active",)" + monthly49 + "}"),
         RecentActivity("evt_1", "New subscription", "Studio", 49, "USD", at, Kind::newSubscription, 49)},
        {"a new subscription without a price", event("customer.subscription.created", R"({"status":"incomplete"})"),
         RecentActivity("evt_1", "New subscription", "Monthly plan", 0, "USD", at, Kind::newSubscription)},
        {"a trial", event("customer.subscription.created", R"({"status":"trialing",)" + monthly49 + "}"),
         RecentActivity("evt_1", "Trial started", "Studio", 0, "USD", at, Kind::trialStarted)},
        {"a converted trial",
         event("customer.subscription.updated", R"({"status":"active",)" + monthly49 + "}", trialing),
         RecentActivity("evt_1", "Trial converted", "Studio", 49, "USD", at, Kind::trialConverted, 49)},
        {"an update that is no conversion",
         event("customer.subscription.updated", R"({"status":"past_due",)" + monthly49 + "}", trialing), std::nullopt},
        {"an update without previous attributes",
         event("customer.subscription.updated", R"({"status":"active",)" + monthly49 + "}"), std::nullopt},
        {"a cancellation", event("customer.subscription.deleted", R"({"status":"canceled",)" + monthly49 + "}"),
         RecentActivity("evt_1", "Subscription canceled", "Studio", 0, "USD", at, Kind::canceled, -49)},
        {"a cancellation in the price's currency",
         event(
             "customer.subscription.deleted",
             R"({"currency":"usd","items":{"data":[{"price":{"unit_amount":900,"currency":"eur","recurring":{}}}]}})"),
         RecentActivity("evt_1", "Subscription canceled", "Monthly plan", 0, "EUR", at, Kind::canceled, -9)},
        {"another type", event("customer.created", R"({"email":"a@b.example"})"), std::nullopt},
        {"no id", R"({"type":"payout.paid","created":1775037600,"data":{"object":{"amount":1}}})", std::nullopt},
        {"a creation time as text",
         R"({"id":"evt_1","type":"payout.paid","created":"1775037600","data":{"object":{}}})",
         RecentActivity("evt_1", "Payout", "Sent to your bank", 0, "USD", at, Kind::payout)},
        {"no creation time", R"({"id":"evt_1","type":"payout.paid","data":{"object":{"amount":1}}})", std::nullopt},
        {"an object that is a list", R"({"id":"evt_1","type":"payout.paid","created":1,"data":{"object":[]}})",
         std::nullopt},
        {"no data", R"({"id":"evt_1","type":"payout.paid","created":1})", std::nullopt},
    };
    for (const ActivityRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Compares whole optionals, so one check covers both the rows with an entry and those that
        // must yield none.
        EXPECT_EQ(StripeRevenue::activity(object(row.event)), row.expected);
    }
}

// The value of one item is its amount times the quantity, spread over the months of its interval.
// Items in another currency than the first recurring one are left out, and a result that can't be
// given as a finite number is absent, not zero.
TEST(StripeRevenue, monthlyValueOfASubscription) {
    struct Row {
        const char* name;
        // The inside of the "data" array: one item, several joined by commas, or nothing for an
        // empty array.
        std::string items;
        std::optional<detail::RecurringRevenue::Monthly> expected;
    };
    // Builds an item without a "quantity", so the rows that use it also show that a missing
    // quantity counts as one.
    const auto price = [](const std::string& fields) { return R"({"price":{)" + fields + "}}"; };
    // Traced: 12000 cents for 2 seats a year are 240 / 12 = 20 a month. A week is worth 52 / 12 of
    // itself per month and a day 365 / 12. An unknown interval counts as a month, so 600 cents
    // every 3 give 2. In the mixed row 10 USD and the 5 USD given as text add up to 15, without
    // the euros.
    const Row rows[] = {
        {"yearly, two seats",
         R"({"quantity":2,"price":{"unit_amount":12000,"recurring":{"interval":"year","interval_count":1}}})",
         detail::RecurringRevenue::Monthly{20, "USD"}},
        {"every two weeks", price(R"("unit_amount":1000,"recurring":{"interval":"week","interval_count":2})"),
         detail::RecurringRevenue::Monthly{10 * 4.333333333333333 / 2, "USD"}},
        {"daily", price(R"("unit_amount":100,"recurring":{"interval":"day"})"),
         detail::RecurringRevenue::Monthly{30.416666666666668, "USD"}},
        {"a count of 0 counts as 1", price(R"("unit_amount":4900,"recurring":{"interval":"month","interval_count":0})"),
         detail::RecurringRevenue::Monthly{49, "USD"}},
        {"an unknown interval", price(R"("unit_amount":600,"recurring":{"interval":"fortnight","interval_count":3})"),
         detail::RecurringRevenue::Monthly{2, "USD"}},
        {"an interval in capitals is no year", price(R"("unit_amount":1200,"recurring":{"interval":"YEAR"})"),
         detail::RecurringRevenue::Monthly{12, "USD"}},
        {"yen", price(R"("unit_amount":980,"currency":"jpy","recurring":{"interval":"month"})"),
         detail::RecurringRevenue::Monthly{980, "JPY"}},
        {"dinars", price(R"("unit_amount":12500,"currency":"bhd","recurring":{"interval":"month"})"),
         detail::RecurringRevenue::Monthly{12.5, "BHD"}},
        {"the first item's currency decides",
         price(R"("unit_amount":1000,"currency":"usd","recurring":{})") + "," +
             price(R"("unit_amount":5000,"currency":"eur","recurring":{})") + "," +
             price(R"("unit_amount":"500","currency":"usd","recurring":{})"),
         detail::RecurringRevenue::Monthly{15, "USD"}},
        {"a one-time item is skipped",
         price(R"("unit_amount":9900,"currency":"eur")") + "," + price(R"("unit_amount":700,"recurring":{})"),
         detail::RecurringRevenue::Monthly{7, "USD"}},
        {"no recurring price", price(R"("unit_amount":9900)"), std::nullopt},
        {"no amount", price(R"("recurring":{"interval":"month"})"), std::nullopt},
        {"no items", "", std::nullopt},
        {"a product that overflows",
         R"({"quantity":1e308,"price":{"unit_amount":1e308,"recurring":{"interval":"day"}}})", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto value = StripeRevenue::monthlyValue(object(R"({"items":{"data":[)" + row.items + "]}}"));
        ASSERT_EQ(value.has_value(), row.expected.has_value());
        if (value) {
            // Weekly and daily factors are not exact in binary, so the amounts are compared within
            // a few units in the last place instead of bit by bit.
            EXPECT_DOUBLE_EQ(value->amount, row.expected->amount);
            EXPECT_EQ(value->currency, row.expected->currency);
        }
    }
    // Here "items" itself is missing, whereas the row "no items" has it with an empty array. Both
    // must come out as no value.
    EXPECT_FALSE(StripeRevenue::monthlyValue(object("{}")).has_value());
}

// The price's nickname comes first, then a name made from its interval, then the monthly one. A
// blank nickname counts as missing, which is why the second row gives "Yearly plan".
TEST(StripeRevenue, planNames) {
    struct Row {
        // Holds the invoice text in the second table, as both loops share this row type.
        std::string subscription;
        const char* expected;
    };
    const auto withPrice = [](const std::string& price) { return R"({"items":{"data":[{"price":)" + price + "}]}}"; };
    const Row subscriptions[] = {
        {withPrice(R"({"nickname":"Studio","recurring":{"interval":"year"}})"), "Studio"},
        {withPrice(R"({"nickname":"","recurring":{"interval":"year"}})"), "Yearly plan"},
        {withPrice(R"({"recurring":{"interval":"week"}})"), "Weekly plan"},
        {withPrice(R"({"recurring":{"interval":"day"}})"), "Daily plan"},
        {withPrice(R"({"recurring":{}})"), "Monthly plan"},
        {withPrice("{}"), "Monthly plan"},
        {"{}", "Monthly plan"},
    };
    for (const Row& row : subscriptions) {
        SCOPED_TRACE(row.subscription);
        EXPECT_EQ(StripeRevenue::planNameSubscription(object(row.subscription)), row.expected);
    }
    // The description of the first line is taken and later lines such as the tax are ignored. A
    // blank text, a number or an absent line all lead to the same fallback.
    const Row invoices[] = {
        {R"({"lines":{"data":[{"description":"1 × Pro"},{"description":"Tax"}]}})", "1 × Pro"},
        {R"({"lines":{"data":[{"description":""}]}})", "Subscription"},
        {R"({"lines":{"data":[]}})", "Subscription"},
        {R"({"lines":{"data":[{"description":7}]}})", "Subscription"},
        {"{}", "Subscription"},
    };
    for (const Row& row : invoices) {
        SCOPED_TRACE(row.subscription);
        EXPECT_EQ(StripeRevenue::planNameInvoice(object(row.subscription)), row.expected);
    }
}

TEST(StripeRevenue, recurringRevenueAndItsMovement) {
    // Builds a monthly price without a quantity, so the cents given are the recurring revenue of
    // that subscription: 4900 stands for 49.
    const auto subscription = [](const char* currency, int cents) {
        return object(R"({"items":{"data":[{"price":{"unit_amount":)" + std::to_string(cents) + R"(,"currency":")" +
                      currency + R"(","recurring":{"interval":"month"}}}]}})");
    };
    // In US dollars 49 + 20 give 69 from two subscriptions, and the euro one gives 9 on its own.
    // The last has no items and therefore no monthly value, so it adds neither to the sum nor to
    // the count.
    const std::vector<JSONValue> list{subscription("usd", 4900), subscription("eur", 900), subscription("usd", 2000),
                                      object(R"({"items":{"data":[]}})")};
    EXPECT_EQ(StripeRevenue::mrr(list, "USD"), (detail::RecurringRevenue{69, 2}));
    EXPECT_EQ(StripeRevenue::mrr(list, "EUR"), (detail::RecurringRevenue{9, 1}));
    EXPECT_EQ(StripeRevenue::mrr(list, "usd"), (detail::RecurringRevenue{0, 0})) << "an exact comparison";

    // Los Angeles: 23:30 on 8 March is still the 8th locally, though the 9th in UTC.
    const Calendar calendar = test::calendarIn("America/Los_Angeles");
    using Kind = RecentActivity::Kind;
    // Entry "a" has its currency in lower case and still counts, unlike the exact comparison in
    // mrr() above. Entry "d" carries no change in recurring revenue and "e" is in another
    // currency, so neither may add to 9 March.
    const std::vector<RecentActivity> entries{
        RecentActivity("a", "New subscription", "", 49, "usd", dateAt("2026-03-08T23:30:00-07:00"),
                       Kind::newSubscription, 49),
        RecentActivity("b", "Subscription canceled", "", 0, "USD", dateAt("2026-03-08T08:00:00-07:00"), Kind::canceled,
                       -19),
        RecentActivity("c", "Trial converted", "", 10, "USD", dateAt("2026-03-09T08:00:00-07:00"), Kind::trialConverted,
                       10),
        RecentActivity("d", "Payment", "", 99, "USD", dateAt("2026-03-09T09:00:00-07:00"), Kind::payment),
        RecentActivity("e", "New subscription", "", 9, "EUR", dateAt("2026-03-09T09:00:00-07:00"),
                       Kind::newSubscription, 9),
    };
    const detail::RecurringRevenue::Movement movement = StripeRevenue::mrrMovement(entries, "USD", calendar);
    // Keys are local midnights. The clocks go forward on 8 March, so that day begins at -08:00 and
    // the next at -07:00, 23 hours later. Each pair is what was gained and what was lost, both as
    // positive numbers: the -19 of the cancellation is stored as 19.
    EXPECT_EQ(movement, (detail::RecurringRevenue::Movement{
                            {dateAt("2026-03-08T00:00:00-08:00"), {49, 19}},
                            {dateAt("2026-03-09T00:00:00-07:00"), {10, 0}},
                        }));
}

} // namespace
} // namespace tw
