// Shopify's pieces on their own: the two GraphQL texts, reading report rows, rounding per currency,
// the daily series, the order feed and the advice on a pasted token.
#include "Foundation/TimeZone.hpp"
#include "Providers/Shopify/ShopifyDescriptor.hpp"
#include "Providers/Shopify/ShopifyStrategy.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/ProviderTesting.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;

// Gives the reply a 200 status and no headers, so what a test sees depends on the body alone. The
// bytes are copied in, and the text passed need not outlive the call.
HTTPResponse ok(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

// A report whose rows are given as JSON text, in a shop of the given currency.
HTTPResponse report(const std::string& rows, const std::string& currency = R"("USD")") {
    // The currency is spliced in as raw JSON, so a caller brings its own quotes: "USD" in quotes
    // is a text, while a bare 5 makes currencyCode a number. The rows are pasted the same way and
    // must be a complete JSON value, brackets included.
    return ok(R"({"data":{"shop":{"currencyCode":)" + currency + R"(},"shopifyqlQuery":{"tableData":{"rows":)" + rows +
              "}}}}");
}

TEST(ShopifyQueries, theTwoDocumentsAreWrittenExactly) {
    // Today is one of the days asked for, so 30 days start 29 days back: the number in SINCE is
    // days minus one.
    EXPECT_EQ(ShopifyStrategy::query(30),
              "{ shop { currencyCode }\n  shopifyqlQuery(query: \"FROM sales SHOW orders, gross_sales, discounts, "
              "sales_reversals, net_sales, shipping_charges, taxes, total_sales GROUP BY day SINCE -29d UNTIL today "
              "ORDER BY day\") {\n    tableData { columns { name dataType } rows }\n    parseErrors\n  } }");
    // The count is held to at least one day. Without that floor, 0 would give SINCE --1d and -5
    // would give SINCE --6d; instead all three ask for today alone.
    for (const int64_t days : {int64_t{1}, int64_t{0}, int64_t{-5}}) {
        SCOPED_TRACE(days);
        EXPECT_NE(ShopifyStrategy::query(days).find(" SINCE -0d UNTIL today "), std::string::npos);
    }
    EXPECT_EQ(ShopifyStrategy::ordersQuery(),
              "{ orders(first: 6, sortKey: CREATED_AT, reverse: true) {\n    nodes { id name createdAt "
              "displayFinancialStatus subtotalLineItemsQuantity\n      currentTotalPriceSet { shopMoney { amount "
              "currencyCode } } } } }");
    // This compares addresses, not texts: the function has to return a reference to one lasting
    // string, and returning by value would not even compile here.
    EXPECT_EQ(&ShopifyStrategy::ordersQuery(), &ShopifyStrategy::ordersQuery()) << "built once";
}

TEST(ShopifySales, moneyIsRoundedToTheCurrencysMinorUnitHalvesAwayFromZero) {
    struct Row {
        const char* currency;
        const char* rows;
        double rounded;
    };
    // Sums that are exact in binary, so that a half is really a half.
    const char* sixteenths = R"([{"net_sales":0.5,"gross_sales":0.5},{"net_sales":0.5625,"gross_sales":0.5625}])";
    // The two rows add up to 0.125, which is half a cent above 0.12 and so must become 0.13.
    const char* eighth = R"([{"net_sales":0.0625,"gross_sales":0.0625},{"net_sales":0.0625,"gross_sales":0.0625}])";
    // The sixteenths add up to 1.0625. Yen have no decimals, giving 1; dinars have three, and the
    // half in 1.0625 goes up to 1.063; dollars have two, giving 1.06. The lower-case jpy row shows
    // that the lookup ignores case: 2.5 becomes 3, where two decimals would have left it at 2.5. A
    // currency that is the number 5 is rounded like dollars.
    const Row rows[] = {
        {R"("JPY")", sixteenths, 1},     {R"("jpy")", R"([{"net_sales":2.5,"gross_sales":2.5}])", 3},
        {R"("KWD")", sixteenths, 1.063}, {R"("USD")", sixteenths, 1.06},
        {R"("EUR")", eighth, 0.13},      {"5", eighth, 0.13},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.currency);
        const ShopifyStrategy::Sales sales = ShopifyStrategy::sales(report(row.rows, row.currency));
        // Exact equality is meant: rounding has to end on the very double that the decimal literal
        // names, with no stray last digits. The rule is applied to the sum, not to each row. For
        // yen, rounding 0.5 and 0.5625 first would give 1 + 1 = 2 instead of 1.
        EXPECT_EQ(sales.netSales, row.rounded);
        EXPECT_EQ(test::metricValues(sales.metrics).at("net_sales"), row.rounded);
        EXPECT_EQ(test::metricValues(sales.metrics).at("gross_sales"), row.rounded);
        // The day entries keep what was sent.
        EXPECT_EQ(sales.daily.size(), 0u);
    }
    // Negative halves go away from zero too.
    EXPECT_EQ(ShopifyStrategy::sales(report(R"([{"total_sales":-2.5}])", R"("JPY")")).totalSales, -3);
    // The shop's currency is kept as sent; one that is not a text reads as dollars.
    EXPECT_EQ(ShopifyStrategy::sales(report(R"([{"net_sales":1}])", R"("jpy")")).currency, "jpy");
    EXPECT_EQ(ShopifyStrategy::sales(report(R"([{"net_sales":1}])", "5")).currency, "USD");
    // Here the shop object is absent altogether. One empty row is enough for the report to count
    // as having rows, whereas an empty list would be refused.
    EXPECT_EQ(ShopifyStrategy::sales(ok(R"({"data":{"shopifyqlQuery":{"tableData":{"rows":[{}]}}}})")).currency, "USD");
}

TEST(ShopifySales, eachColumnIsReadFromNumbersAndNumericTextsOnly) {
    // In the first row only "2" and "123.45" are readable; true, an object, null, a list and
    // "12,5" with its comma are passed over without refusing the report. In the second row the
    // exponent form "-1e2" reads as -100.
    const ShopifyStrategy::Sales sales = ShopifyStrategy::sales(report(R"([
        {"day":"2026-03-09","orders":"2","gross_sales":"123.45","discounts":true,"net_sales":{"v":1},
         "shipping_charges":null,"taxes":"12,5","total_sales":[1]},
        {"day":"","orders":1,"gross_sales":100,"discounts":-10,"sales_reversals":"-1e2"}])"));
    ASSERT_EQ(sales.daily.size(), 1u) << "a row with an empty day is in no series entry";
    // A column that could not be read is absent from the day's map rather than zero. order_value
    // is added by the strategy as gross sales plus discounts; with no readable discount it equals
    // the gross, 123.45.
    EXPECT_EQ(sales.daily[0], (ShopifyStrategy::Sales::Day{
                                  "2026-03-09", 0, {{"orders", 2}, {"gross_sales", 123.45}, {"order_value", 123.45}}}));
    // The row with the empty day still counts in the totals: 2 + 1 orders.
    EXPECT_EQ(sales.orders, 3);
    // No row had a readable net_sales, so the plain field falls back to 0, while the metrics below
    // have no net_sales entry at all.
    EXPECT_EQ(sales.netSales, 0);
    // A boolean is no figure, and the average divides gross plus discounts by the orders.
    EXPECT_EQ(test::metricValues(sales.metrics), (std::map<std::string, double>{{"orders", 3},
                                                                                {"gross_sales", 223.45},
                                                                                {"discounts", -10},
                                                                                {"sales_reversals", -100},
                                                                                {"average_order_value", 213.45 / 3}}));
    // The average is appended after the plain columns, which is why back() finds it. ratioOf names
    // the two keys of the day maps whose sums it divides, so they must match the keys written
    // there.
    EXPECT_EQ(sales.metrics.back().ratioOf, (std::vector<std::string>{"order_value", "orders"}));
}

TEST(ShopifySales, noAverageWithoutGrossSalesOrOrders) {
    struct Row {
        const char* rows;
        bool average;
    };
    // An average needs gross sales and an order count above zero; a missing discount does not
    // prevent it. The first row gives (100 - 10) / 4 = 22.5. The rows with 0 and -1 orders guard
    // against dividing by zero and against a negative average.
    const Row rows[] = {
        {R"([{"gross_sales":100,"orders":4,"discounts":-10}])", true},
        {R"([{"gross_sales":100,"orders":0}])", false},
        {R"([{"gross_sales":100,"orders":-1}])", false},
        {R"([{"gross_sales":100}])", false},
        {R"([{"orders":4}])", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rows);
        const std::map<std::string, double> values =
            test::metricValues(ShopifyStrategy::sales(report(row.rows)).metrics);
        // The entry must be absent, not zero, when there is nothing to divide.
        EXPECT_EQ(values.contains("average_order_value"), row.average);
        if (row.average) {
            EXPECT_EQ(values.at("average_order_value"), 22.5);
        }
    }
}

TEST(ShopifySales, errorsOfAnotherShapeAreIgnored) {
    // None of these is a list holding an object, so none is taken as a GraphQL refusal and the
    // rows beside it are still read. Even an object with a message is ignored when it is not
    // inside a list.
    for (const char* errors : {R"("oops")", "[]", R"([1,"two"])", R"({"message":"x"})"}) {
        SCOPED_TRACE(errors);
        const std::string body = std::string(R"({"errors":)") + errors +
                                 R"(,"data":{"shopifyqlQuery":{"tableData":{"rows":[{"net_sales":7}]}}}})";
        EXPECT_EQ(ShopifyStrategy::sales(ok(body)).netSales, 7);
    }
    // Parse errors of another shape do not refuse the statement either.
    EXPECT_EQ(ShopifyStrategy::sales(
                  ok(R"({"data":{"shopifyqlQuery":{"parseErrors":"none","tableData":{"rows":[{"net_sales":7}]}}}})"))
                  .netSales,
              7);
}

TEST(ShopifySeries, daysThatReadLandOnTheirLocalDay) {
    const Calendar calendar = test::calendarIn("Europe/London");
    // The 29th of March 2026 is London's 23-hour day.
    const Date now = dateAt("2026-03-30T09:00:00+01:00");
    using Day = ShopifyStrategy::Sales::Day;
    // The amounts are powers of two, so a sum tells which entries went into it: 3 can only be 1 +
    // 2. The entry of the 1st lies before the three-day window and the one with slashes is not a
    // readable day, so their 8 and 16 must not turn up anywhere.
    const std::vector<Day> days{
        {"2026-03-29", 1, {{"orders", 1}}},
        {"2026-03-29T23:30:00+01:00", 2, {{"orders", 1}, {"net_sales", 2}}},
        {"2026-03-30", 4, {}},
        {"2026-03-01", 8, {{"orders", 8}}},
        {"30/03/2026", 16, {{"orders", 16}}},
    };
    const std::vector<DailySpend> series = ShopifyStrategy::series(days, 3, now, calendar);
    // The 28th is filled in with zero and no map, because no entry fell on it. The 30th had an
    // entry with no columns and gets an empty map instead. The last two midnights are only 23
    // hours apart, so the days must be stepped by calendar and not by adding 24 hours.
    EXPECT_EQ(series, (std::vector<DailySpend>{
                          {dateAt("2026-03-28T00:00:00Z"), 0, 0, std::nullopt},
                          {dateAt("2026-03-29T00:00:00Z"), 3, 0,
                           std::map<std::string, double>{{"orders", 2}, {"net_sales", 2}}},
                          {dateAt("2026-03-30T00:00:00+01:00"), 4, 0, std::map<std::string, double>{}},
                      }));
    EXPECT_EQ(ShopifyStrategy::series(days, 0, now, calendar).size(), 1u) << "at least today";
    // With no entries the result is an empty series, not thirty zero days; the next check shows
    // the same when no entry has a readable day.
    EXPECT_TRUE(ShopifyStrategy::series({}, 30, now, calendar).empty());
    EXPECT_TRUE(ShopifyStrategy::series({{"9 March", 1, {}}, {"", 2, {}}}, 30, now, calendar).empty());
}

TEST(ShopifyRecentOrders, detailsAndWhatIsLeftOut) {
    // No detail here means the order must be left out of the feed. An empty detail means that it
    // stays in, with nothing to say beside its name.
    struct Row {
        const char* name;
        const char* node;
        std::optional<std::string> detail;
    };
    const char* money = R"("currentTotalPriceSet":{"shopMoney":{"amount":"1.5","currencyCode":"CAD"}})";
    // Each fragment is added to an otherwise complete order, so a row changes just what it names.
    // Counts are cut, not rounded: 1.9 gives "1 item", and 0.5 becomes 0 and drops the item part.
    // A count too large for a 64-bit integer stops at the largest one instead of overflowing.
    const Row rows[] = {
        {"items and status", R"("subtotalLineItemsQuantity":2,"displayFinancialStatus":"PAID")", "2 items · Paid"},
        {"one item", R"("subtotalLineItemsQuantity":1.9)", "1 item"},
        {"no items", R"("subtotalLineItemsQuantity":0.5,"displayFinancialStatus":"AUTHORIZED")", "Authorized"},
        {"a status with underscores", R"("displayFinancialStatus":"PARTIALLY_PAID")", "Partially paid"},
        {"items beyond any count", R"("subtotalLineItemsQuantity":1e300)", "9223372036854775807 items"},
        {"nothing to tell", R"("displayFinancialStatus":5)", ""},
        {"no id", R"("id":null)", std::nullopt},
        {"a numeric name", R"("name":1001)", std::nullopt},
        {"a date without a zone", R"("createdAt":"2026-03-09T10:00:00")", std::nullopt},
        {"a bare day", R"("createdAt":"2026-03-09")", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A later duplicate key replaces the earlier one when the body is read.
        const std::string body = std::string(R"({"data":{"orders":{"nodes":[{"id":"o1","name":"#1","createdAt":)") +
                                 R"("2026-03-09T10:00:00+02:00",)" + money + "," + row.node + "}]}}}";
        // The outer optional says whether the list could be read, the vector what was kept.
        // Leaving out an order therefore gives an empty feed, not a missing one.
        const std::optional<std::vector<RecentActivity>> feed = ShopifyStrategy::recentOrders(ok(body));
        ASSERT_TRUE(feed.has_value());
        if (!row.detail) {
            EXPECT_TRUE(feed->empty());
            continue;
        }
        ASSERT_EQ(feed->size(), 1u);
        EXPECT_EQ(feed->front(), (RecentActivity{"o1", "#1", *row.detail, 1.5, "CAD", dateAt("2026-03-09T08:00:00Z"),
                                                 RecentActivity::Kind::payment}));
    }
}

TEST(ShopifyTokenComplaint, adviceOnWhatWasPasted) {
    struct Row {
        const char* pasted;
        std::optional<std::string> complaint;
    };
    const std::string secretKey = "That is the app's API secret key. The Admin API access token is the other value on "
                                  "that page and starts with shpat_.";
    const std::string other = "A Shopify Admin API access token usually starts with shpat_. Check you copied the "
                              "access token and not the API key or secret.";
    // Blanks around the value are ignored, and a blank value gets no complaint. The prefix must
    // match in lower case and with its underscore, so SHPAT_0123 and a bare shpat both get the
    // general advice. The shpss_ prefix is told apart because its advice can name what was pasted.
    const Row rows[] = {
        {"", std::nullopt},
        {" \n\t", std::nullopt},
        {"shpat_0123456789abcdef", std::nullopt},
        {"  shpca_0123\n", std::nullopt},
        {"shppa_0123", std::nullopt},
        {"shpss_0123", secretKey},
        {" shpss_0123 ", secretKey},
        {"SHPAT_0123", other},
        {"0123456789abcdef0123456789abcdef", other},
        {"shpat", other},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pasted);
        EXPECT_EQ(ShopifyDescriptor::tokenComplaint(row.pasted), row.complaint);
        // The descriptor's hook is optional and is dereferenced on the next line, so its presence
        // is asserted first. Both ways in must give the same advice.
        ASSERT_TRUE(ShopifyDescriptor::descriptor().credentialComplaint.has_value());
        EXPECT_EQ((*ShopifyDescriptor::descriptor().credentialComplaint)(row.pasted), row.complaint);
    }
}

} // namespace
} // namespace tw
