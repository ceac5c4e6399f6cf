// Shopify: the two GraphQL requests byte for byte, the snapshot they give, the shop host that decides
// where the token goes, and every way the sales request and the orders request can fail.
#include "Concurrency/Task.hpp"
#include "Foundation/TimeZone.hpp"
#include "Providers/Shopify/ShopifyDescriptor.hpp"
#include "Providers/Shopify/ShopifyStrategy.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

const std::string provider = "Shopify";
const std::string graphQLAddress = "https://myshop.myshopify.com/admin/api/2026-07/graphql.json";

// The two request bodies exactly as sent: {"query": …} with the line breaks and quotes escaped.
const std::string salesBody =
    R"({"query":"{ shop { currencyCode }\n  shopifyqlQuery(query: \"FROM sales SHOW orders, gross_sales, )"
    R"(discounts, sales_reversals, net_sales, shipping_charges, taxes, total_sales GROUP BY day SINCE -29d )"
    R"(UNTIL today ORDER BY day\") {\n    tableData { columns { name dataType } rows }\n    parseErrors\n  } }"})";
const std::string ordersBody =
    R"({"query":"{ orders(first: 6, sortKey: CREATED_AT, reverse: true) {\n    nodes { id name createdAt )"
    R"(displayFinancialStatus subtotalLineItemsQuantity\n      currentTotalPriceSet { shopMoney { amount )"
    R"(currencyCode } } } } }"})";

// A small report that succeeds: one row on the fixture's local today, with net sales of 4. It
// names no shop currency and has no gross sales, so tests that use it look only at net sales, days
// and the feed.
const std::string oneRow =
    R"({"data":{"shopifyqlQuery":{"tableData":{"rows":[{"day":"2026-03-09","net_sales":4,"orders":1}]}}}})";

// New York, just after the spring change, late on the 9th local time (the 10th in UTC).
class ShopifyFetch : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the zone is in force before anything
    // below it. As a member it also lasts through the test body, which needs it because the series
    // is laid out on local days.
    const TimeZone::ScopedOverride zone{"America/New_York"};
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    Date now = dateAt("2026-03-10T03:00:00Z");
    // This initialiser reads http and now, so both must stay declared above it. A test that
    // replaces either one later must also update the copy held in context.
    FetchContext context = [this] {
        // The token carries blanks and a line break on purpose; the request must send it as plain
        // shpat_token. The second value names another shop, and the override set below has to win
        // over it.
        FetchContext c = test::providerContext(ShopifyDescriptor::descriptor(), http, now, "  shpat_token\n",
                                               "https://ignored.myshopify.com");
        c.overrides = {{"shop", " https://MyShop.myshopify.com/ "}};
        c.allowedHosts = {"myshopify.com", "myshop.myshopify.com"};
        return c;
    }();

    // The context is read at the moment of the call, so a test may change its fields first. A new
    // strategy is made for each fetch, and nothing carries over between calls except the queued
    // replies and the recorded requests in http.
    UsageSnapshot fetch() const { return ShopifyStrategy().fetch(context); }
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
    // Replies are handed out in the order they are queued, and the strategy asks for sales before
    // orders. A test must therefore queue the sales answer first.
    void answerSales(std::string_view body) { http->enqueue(Reply::json(body)); }
    void answerOrders(Reply reply) { http->enqueue(std::move(reply)); }
};

TEST_F(ShopifyFetch, salesThenOrdersGiveTheDailySeriesWindowFiguresAndFeed) {
    answerSales(test::providerFixture("Shopify", "sales-report.json"));
    answerOrders(Reply::json(test::providerFixture("Shopify", "orders.json")));
    const UsageSnapshot snapshot = fetch();

    const std::vector<test::RecordedRequest> requests = http->requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const test::RecordedRequest& sent : requests) {
        EXPECT_EQ(sent.method(), "POST");
        EXPECT_EQ(sent.url(), graphQLAddress);
        // The whole map is compared, so an extra header fails the test as much as a missing one.
        EXPECT_EQ(sent.request.headers,
                  (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                      {"Content-Type", "application/json"},
                                                      {"X-Shopify-Access-Token", "shpat_token"}}));
        EXPECT_EQ(sent.request.timeout, 15);
        // The list of allowed hosts must travel with both requests, since each of them carries the
        // token.
        EXPECT_EQ(sent.allowedHosts, context.allowedHosts);
        EXPECT_FALSE(sent.refused);
    }
    EXPECT_EQ(requests[0].bodyText(), salesBody);
    EXPECT_EQ(requests[1].bodyText(), ordersBody);

    ASSERT_TRUE(snapshot.spendSummary.has_value());
    const SpendSummary& summary = *snapshot.spendSummary;
    // Thirty local days ending on the 9th: the rows of the 7th and the 9th (two rows, one with a time)
    // land on their days; the row without a readable day and the one without a day count only in the
    // totals.
    ASSERT_EQ(summary.daily.size(), 30u);
    // Counting back from the 9th of March: nine days in March and 21 in February make thirty, so
    // the series opens on the 8th of February.
    EXPECT_EQ(summary.daily.front().day, dateAt("2026-02-08T00:00:00-05:00"));
    // order_value is derived, not sent: gross 100 plus discounts of -10. A column sent as 0, like
    // sales_reversals, keeps its entry.
    EXPECT_EQ(summary.daily[27], (DailySpend{dateAt("2026-03-07T00:00:00-05:00"), 90, 0,
                                             std::map<std::string, double>{{"orders", 2},
                                                                           {"gross_sales", 100},
                                                                           {"discounts", -10},
                                                                           {"sales_reversals", 0},
                                                                           {"net_sales", 90},
                                                                           {"shipping_charges", 5},
                                                                           {"taxes", 7.2},
                                                                           {"total_sales", 102.2},
                                                                           {"order_value", 90}}}));
    // A day without rows has zero sales and no map. It is also the 23-hour day of the clock
    // change, which is why its midnight is at -05:00 and the next one at -04:00.
    EXPECT_EQ(summary.daily[28], (DailySpend{dateAt("2026-03-08T00:00:00-05:00"), 0, 0, std::nullopt}));
    // Day figures are not rounded, so the expected values are written as the same sums of doubles.
    // Shipping and taxes are missing because neither row of the 9th had them, and total_sales
    // comes from one row alone.
    EXPECT_EQ(summary.daily[29], (DailySpend{dateAt("2026-03-09T00:00:00-04:00"), 50.004 + 10.002, 0,
                                             std::map<std::string, double>{{"orders", 2},
                                                                           {"gross_sales", 50.004 + 10.002},
                                                                           {"discounts", 0},
                                                                           {"net_sales", 50.004 + 10.002},
                                                                           {"total_sales", 50.004},
                                                                           {"order_value", 50.004 + 10.002}}}));
    // Today's value is the last day's unrounded figure, while the window's value below is rounded
    // to the currency.
    EXPECT_EQ(summary.todayValue, 50.004 + 10.002);
    // 156.006 in all, to the cent.
    EXPECT_EQ(summary.windowValue, 156.01);
    EXPECT_EQ(summary.windowDays, 30);
    // 2 + 1 + 1 + 1 (1.9 cut off) + 0.
    EXPECT_EQ(summary.topLabel, "5 orders");
    EXPECT_EQ(summary.topLabelTitle, "Volume");
    EXPECT_EQ(summary.source, "Shopify's own sales report, net of discounts and returns");
    EXPECT_EQ(summary.currencyCode, "EUR");
    EXPECT_TRUE(summary.reportsToday);
    EXPECT_FALSE(summary.isEstimate || summary.isApproximate || summary.reportsTokens || summary.pulse);
    // The orders metric keeps its fraction, 5.9, although the label above says 5. The average uses
    // the unrounded sums, 155.006 / 5.9, and is not itself rounded; starting from the rounded
    // gross of 165.01 would give a slightly different figure.
    const std::vector<SpendMetric> metrics{
        {"orders", "Orders", 5.9, SpendMetric::Kind::count, std::nullopt},
        {"gross_sales", "Gross sales", 165.01, SpendMetric::Kind::money, std::nullopt},
        {"discounts", "Discounts", -10, SpendMetric::Kind::money, std::nullopt},
        {"sales_reversals", "Sales reversals", 0, SpendMetric::Kind::money, std::nullopt},
        {"net_sales", "Net sales", 156.01, SpendMetric::Kind::money, std::nullopt},
        {"shipping_charges", "Shipping", 5, SpendMetric::Kind::money, std::nullopt},
        {"taxes", "Taxes", 7.2, SpendMetric::Kind::money, std::nullopt},
        {"total_sales", "Total sales", 158.2, SpendMetric::Kind::money, std::nullopt},
        {"average_order_value", "Avg order value", (100 + 50.004 + 10.002 + 5 - 10) / 5.9, SpendMetric::Kind::money,
         std::vector<std::string>{"order_value", "orders"}},
    };
    ASSERT_TRUE(summary.metrics.has_value());
    // The sizes must agree before the loop indexes both lists. The position matters too: the
    // columns come in the order of the query, with the average last.
    ASSERT_EQ(summary.metrics->size(), metrics.size());
    for (std::size_t i = 0; i < metrics.size(); ++i) {
        SCOPED_TRACE(metrics[i].id);
        EXPECT_EQ((*summary.metrics)[i].id, metrics[i].id);
        EXPECT_EQ((*summary.metrics)[i].title, metrics[i].title);
        EXPECT_EQ((*summary.metrics)[i].kind, metrics[i].kind);
        EXPECT_EQ((*summary.metrics)[i].ratioOf, metrics[i].ratioOf);
        // Values are compared with a small tolerance, because the sums may be added in another
        // order than the one written above.
        EXPECT_DOUBLE_EQ((*summary.metrics)[i].value, metrics[i].value);
    }

    // Newest first as requested; a time with a fraction, no time, or no readable amount leaves an
    // order out.
    const std::vector<RecentActivity> feed{
        {"gid://shopify/Order/1006", "#1006", "3 items · Partially refunded", 42.5, "EUR",
         dateAt("2026-03-09T14:05:00Z"), RecentActivity::Kind::payment},
        {"gid://shopify/Order/1005", "#1005", "Paid", 10, "EUR", dateAt("2026-03-09T15:00:00Z"),
         RecentActivity::Kind::payment},
        {"gid://shopify/Order/1001", "#1001", "1 item", 5, "USD", dateAt("2026-03-07T08:00:00Z"),
         RecentActivity::Kind::payment},
    };
    // The feed keeps the order of the reply and is not sorted again by time: #1006 at 14:05 stands
    // before #1005 at 15:00. Each amount keeps its own order's currency, so a USD order can stand
    // in the feed of a EUR shop.
    EXPECT_EQ(summary.recent, feed);

    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::shopify);
    EXPECT_EQ(snapshot.used, 156.01);
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt);
    // The unit stays usd even for this euro shop; the currency to show is carried by the summary's
    // currencyCode and by the identity below.
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.sourceLabel, "shopify.shopifyql-sales");
    // The account is identified by the host the token was sent to, in its cleaned form and not as
    // typed.
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "myshop.myshopify.com", "EUR"}));
}

TEST_F(ShopifyFetch, theReportCoversTheDaysToFetch) {
    struct Row {
        const char* name;
        int64_t windowDays;
        std::optional<DateInterval> interval;
        const char* since;
        std::size_t seriesDays;
    };
    // The fetch covers at least thirty days and always runs up to today. The fixed window ended in
    // January, yet the report starts on its first day and goes on to the 9th of March: 7 + 28 + 9
    // = 44 days, hence SINCE -43d. Its windowDays of 3 plays no part.
    const Row rows[] = {
        {"a week still asks for thirty days", 7, std::nullopt, "SINCE -29d", 30},
        {"ninety days", 90, std::nullopt, "SINCE -89d", 90},
        {"a fixed window that began 44 days ago", 3,
         DateInterval(dateAt("2026-01-25T00:00:00-05:00"), dateAt("2026-01-27T23:59:59-05:00")), "SINCE -43d", 44},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        context.windowDays = row.windowDays;
        context.windowInterval = row.interval;
        answerSales(oneRow);
        // The orders reply is a failure because the feed does not matter here; the fetch still
        // succeeds without it.
        answerOrders(Reply::status(500));
        const UsageSnapshot snapshot = fetch();
        // The same http records the requests of all the rows, and each fetch adds two, so the
        // latest sales request is the last but one.
        const std::string sent = http->requests()[http->requestCount() - 2].bodyText();
        EXPECT_NE(sent.find(row.since), std::string::npos) << sent;
        EXPECT_EQ(snapshot.spendSummary->daily.size(), row.seriesDays);
        // The summary reports the days that were fetched, not the days asked for: a window of 7
        // comes back as 30.
        EXPECT_EQ(snapshot.spendSummary->windowDays, static_cast<int64_t>(row.seriesDays));
        EXPECT_EQ(snapshot.spendSummary->todayValue, 4);
    }
}

TEST_F(ShopifyFetch, shopTextsThatNameAnotherHostSendNothingAnywhere) {
    struct Row {
        const char* typed;
        const char* named;
    };
    const Row rows[] = {
        // Each sentence quotes the shop as the user typed it: an address names the shop, it is no secret.
        {"evil.example#.myshopify.com", "evil.example#.myshopify.com"},
        {"evil.example/.myshopify.com", "evil.example/.myshopify.com"},
        {"https://evil.example?.myshopify.com", "https://evil.example?.myshopify.com"},
        {"user:pw@shop.myshopify.com", "user:pw@shop.myshopify.com"},
        {"evil.example\\.myshopify.com", "evil.example\\.myshopify.com"},
        {"shöp.myshopify.com", "shöp.myshopify.com"},
        {"shop.myshopify.com.", "shop.myshopify.com."},
        {"a..myshopify.com", "a..myshopify.com"},
        {"shop .myshopify.com", "shop .myshopify.com"},
        {" -shop-.myshopify.com%2f ", "-shop-.myshopify.com%2f"},
        // The scheme is removed only as typed in lower case, so an upper-case one stays and is refused.
        {"HTTPS://MyShop.myshopify.com", "HTTPS://MyShop.myshopify.com"},
        {"shop.example.com", "shop.example.com"},
        {"myshopify.com", "myshopify.com"},
        {"shop.myshopify.com:443", "shop.myshopify.com:443"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        context.overrides["shop"] = row.typed;
        EXPECT_EQ(failure(), ProviderError::missingSetting(provider, "“" + std::string(row.named) + "”" +
                                                                         " is not a myshopify.com address. Use the "
                                                                         "one under Settings, Domains in Shopify "
                                                                         "admin. Change Shop domain in Settings, "
                                                                         "Accounts, Edit."));
    }
    // One check after the loop covers all the rows, since they share the same http: no refused
    // shop led to a request, so the token was not sent.
    EXPECT_EQ(http->requestCount(), 0u);
}

TEST_F(ShopifyFetch, tokenFirstThenTheShopHost) {
    struct Row {
        const char* name;
        std::optional<std::string> token;
        std::optional<std::string> shopOverride;
        std::optional<std::string> secondValue;
        ProviderError expected;
    };
    const ProviderError noToken =
        ProviderError::missingCredentials(provider, "Paste a Shopify Admin API access token.");
    const ProviderError noShop = ProviderError::missingSetting(
        provider,
        "the shop's domain is not set. Add its myshopify.com address as Shop domain in Settings, Accounts, Edit.");
    // The token is checked before the shop, so with both missing the user hears about the token.
    // An override that is present but empty still hides the second value. Texts that hold only
    // slashes, blanks or a scheme leave no host behind and count as a missing shop, not as a wrong
    // address.
    const Row rows[] = {
        {"no token", std::nullopt, "shop.myshopify.com", std::nullopt, noToken},
        {"a blank token, before a missing shop", " \n\t", std::nullopt, std::nullopt, noToken},
        {"neither override nor second value", "shpat_t", std::nullopt, std::nullopt, noShop},
        {"an empty override wins over the second value", "shpat_t", "", "shop.myshopify.com", noShop},
        {"slashes and blanks only", "shpat_t", " // ", std::nullopt, noShop},
        {"a scheme only", "shpat_t", "https://", std::nullopt, noShop},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        context.secret = row.token;
        context.secondarySecret = row.secondValue;
        context.overrides.clear();
        // The key is left out when the row has no override, because an absent key and an empty
        // text behave differently: only the absent one lets the second value be used.
        if (row.shopOverride) {
            context.overrides["shop"] = *row.shopOverride;
        }
        EXPECT_EQ(failure(), row.expected);
    }
    EXPECT_EQ(http->requestCount(), 0u);
}

TEST_F(ShopifyFetch, unsuccessfulSalesStatusesEndTheFetchBeforeTheOrders) {
    for (const test::StatusCase& row : test::statusCases(provider, now)) {
        SCOPED_TRACE(row.name);
        // A new http for each row makes the count below belong to that row alone. The context
        // holds its own pointer, so it has to be given the new object too.
        http = std::make_shared<test::ScriptedHTTP>();
        context.http = http;
        http->enqueue(row.reply);
        EXPECT_EQ(failure(), row.expected);
        // One request means that the orders were not asked for once the sales request had failed.
        EXPECT_EQ(http->requestCount(), 1u);
    }
}

TEST_F(ShopifyFetch, aReplyThatEchoesTheTokenHeaderDoesNotQuoteIt) {
    const std::string echo = "Refused: X-Shopify-Access-Token: shpat_token (scope read_reports missing)";
    http->enqueue(Reply::status(403, echo));
    // Only the token is replaced; the header's name and the rest of the message stay, so the user
    // can still read which scope is missing. The 502 below shows that the hiding does not depend
    // on the kind of error.
    EXPECT_EQ(failure(), ProviderError::insufficientPermissions(
                             provider, "Refused: X-Shopify-Access-Token: <redacted> (scope read_reports missing)"));
    http->enqueue(Reply::status(502, echo));
    EXPECT_EQ(failure().detail(), "Refused: X-Shopify-Access-Token: <redacted> (scope read_reports missing)");
}

// An error answer's JSON body is read for its message; a body without one is quoted as it came.
TEST_F(ShopifyFetch, anErrorAnswerSaysTheMessageOfItsJSONBody) {
    struct Row {
        const char* body;
        const char* detail;
    };
    // A message is looked for in several shapes: errors as a text, as a list of objects, as an
    // object of fields, where the field name is put before its text, and as a top-level message. A
    // code alone is no message, so that body is quoted whole, as is one that is not JSON.
    const Row rows[] = {
        {R"({"errors":"Not Found"})", "Not Found"},
        {R"({"errors":[{"message":"Access denied for shopifyqlQuery field."}]})",
         "Access denied for shopifyqlQuery field."},
        {R"({"errors":{"shop":["is unavailable"]}})", "shop is unavailable"},
        {R"({"code":404,"message":"No such API version"})", "No such API version"},
        {R"({"code":404})", R"({"code":404})"},
        {"Bad gateway", "Bad gateway"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        http->enqueue(Reply::status(404, row.body));
        EXPECT_EQ(failure(), ProviderError::apiError(provider, 404, std::string(row.detail)));
    }
}

TEST_F(ShopifyFetch, salesBodiesThatFail) {
    struct Row {
        std::string name;
        std::string body;
        ProviderError expected;
    };
    const ProviderError notAnObject = ProviderError::parseFailed(provider, "the response was not a JSON object");
    const ProviderError noRows = ProviderError::parseFailed(provider, "the sales report came back with no rows");
    // These replies all have status 200, so it is the body that decides. The errors row drops the
    // opening brace of oneRow with substr(1) to join both parts into one object, and the first
    // message is the one quoted. Parse errors refuse the report even with rows beside them, and a
    // single row that is not an object spoils the whole list.
    std::vector<Row> rows{
        {"a list at the top", "[" + oneRow + "]", notAnObject},
        {"GraphQL errors win over data",
         R"({"errors":[{"message":"Access denied for shopifyqlQuery field."},{"message":"second"}],)" +
             oneRow.substr(1),
         ProviderError::apiError(provider, 200, "Access denied for shopifyqlQuery field.")},
        {"an error without a message", R"({"errors":[{"extensions":{"code":"THROTTLED"}}]})",
         ProviderError::apiError(provider, 200, "the query was rejected")},
        {"a refused statement",
         R"({"data":{"shopifyqlQuery":{"parseErrors":["Unknown column"],"tableData":{"rows":[{"net_sales":1}]}}}})",
         ProviderError::parseFailed(provider, "Shopify rejected the sales query")},
        {"no rows", R"({"data":{"shopifyqlQuery":{"tableData":{"rows":[]}}}})", noRows},
        {"rows of another type", R"({"data":{"shopifyqlQuery":{"tableData":{"rows":{"day":"2026-03-09"}}}}})", noRows},
        {"rows that are not all objects", R"({"data":{"shopifyqlQuery":{"tableData":{"rows":[{"net_sales":1},[2]]}}}})",
         noRows},
        {"no report", R"({"data":{"shop":{"currencyCode":"USD"}}})", noRows},
        {"data of another type", R"({"data":[1]})", noRows},
        {"an empty object", "{}", noRows},
    };
    // The shared bodies that do not read as a JSON object are added to the same table, all with
    // the same expected error.
    for (const auto& [name, body] : test::unreadableBodies()) {
        rows.push_back({name, body, notAnObject});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        answerSales(row.body);
        EXPECT_EQ(failure(), row.expected);
    }
    // The http is shared by all rows, so the count equals the number of rows only if each fetch
    // stopped after its sales request.
    EXPECT_EQ(http->requestCount(), rows.size()) << "no orders request after a failed report";
}

TEST_F(ShopifyFetch, aFailingOrdersReadLeavesOnlyTheFeedOut) {
    struct Row {
        const char* name;
        Reply reply;
    };
    // The orders are an extra, so no failure in this table may cost the user the sales figures. A
    // 201 is treated as a failure even with a good body, and one node that is not an object
    // discards the whole feed, not just that node.
    const Row rows[] = {
        {"a 500", Reply::status(500, R"({"errors":"Internal"})")},
        {"a 401", Reply::status(401)},
        {"another 2xx", Reply::json(test::providerFixture("Shopify", "orders.json"), 201)},
        {"a transport failure", Reply::error(HTTPAPIError::transport("connection reset"))},
        {"a time-out", Reply::error(HTTPAPIError::timedOut())},
        {"not JSON", Reply::json("<html>")},
        {"no nodes", Reply::json(R"({"data":{"orders":{}}})")},
        {"nodes that are not all objects", Reply::json(R"({"data":{"orders":{"nodes":[{"id":"1"},2]}}})")},
        {"GraphQL errors", Reply::json(R"({"errors":[{"message":"no read_orders"}],"data":null})")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        answerSales(oneRow);
        answerOrders(row.reply);
        const UsageSnapshot snapshot = fetch();
        // The feed must be missing here, which is different from the empty feed checked at the
        // end.
        EXPECT_FALSE(snapshot.spendSummary->recent.has_value());
        EXPECT_EQ(snapshot.used, 4);
    }
    // An empty list is a feed with no entries, not a missing feed.
    answerSales(oneRow);
    answerOrders(Reply::json(R"({"data":{"orders":{"nodes":[]}}})"));
    EXPECT_EQ(fetch().spendSummary->recent, std::vector<RecentActivity>{});
}

TEST_F(ShopifyFetch, aCancelledOrdersReadEndsTheFetchAsCancelled) {
    // Cancelling is the exception to the rule that a failed orders read is swallowed. If it were
    // swallowed too, a stopped fetch would return a snapshot as though it had finished.
    answerSales(oneRow);
    answerOrders(Reply::error(HTTPAPIError::cancelled()));
    EXPECT_THROW((void)fetch(), HTTPAPIError);

    // A read that was stopped but answered anyway, or failed some other way once stopped.
    for (const int status : {200, 500}) {
        SCOPED_TRACE(status);
        // A stop source cannot be reset once stop is requested, so each status gets its own. The
        // handler captures it by reference, which works because the reply is used up inside this
        // pass of the loop.
        std::stop_source stop;
        answerSales(oneRow);
        answerOrders(Reply::handler([&stop, status](const HTTPRequest&) {
            stop.request_stop();
            return HTTPResponse(status, {}, {});
        }));
        // Neither reply is a cancellation in itself: alone, the 500 or the empty 200 would just
        // leave the feed out. The strategy therefore has to look at the stop token after the
        // orders read, whatever came back.
        EXPECT_THROW(withCancellationScope(stop.get_token(), [&] { return fetch(); }), CancellationError);
    }
}

TEST_F(ShopifyFetch, serviceErrorsOfTheSalesRequestPassUnchanged) {
    // On the sales request these errors are not turned into a ProviderError, and the type and text
    // must arrive as they were thrown. That differs from the orders request, where a transport
    // failure or a time-out is absorbed.
    for (const HTTPAPIError& error :
         {HTTPAPIError::transport("connection reset"), HTTPAPIError::timedOut(), HTTPAPIError::cancelled(),
          HTTPAPIError::hostNotAllowed("myshop.myshopify.com")}) {
        SCOPED_TRACE(error.what());
        http->enqueue(Reply::error(error));
        try {
            (void)fetch();
            // Reached only if nothing was thrown. Without this line, a fetch that wrongly
            // succeeded would pass the test unnoticed.
            ADD_FAILURE() << "the fetch succeeded";
        } catch (const HTTPAPIError& thrown) {
            EXPECT_STREQ(thrown.what(), error.what());
        }
    }
}

TEST_F(ShopifyFetch, figuresThatOverflowAreRefused) {
    // Each gross figure fits in a double, but their sum of 3.4e308 does not and becomes infinite.
    // Net sales are just 2 and the orders stay finite at 2e300, so one figure out of range is
    // enough to refuse the whole report. The second gross is a text, to show that both forms reach
    // the same check.
    answerSales(R"({"data":{"shopifyqlQuery":{"tableData":{"rows":[
        {"day":"2026-03-09","net_sales":1,"gross_sales":1.7e308,"orders":1e300},
        {"day":"2026-03-09","net_sales":1,"gross_sales":"1.7e308","orders":1e300}]}}}})");
    answerOrders(Reply::status(500));
    EXPECT_EQ(failure(), ProviderError::parseFailed(provider, "the figures were too large to read"));
}

} // namespace
} // namespace tw
