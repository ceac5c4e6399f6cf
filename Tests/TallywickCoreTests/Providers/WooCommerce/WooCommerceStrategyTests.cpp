// WooCommerce: the two halves of the key, the store host, the window asked for, the report's first
// period and every way the one request can fail.
#include "Config/AccountConfig.hpp"
#include "Foundation/TimeZone.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Providers/WooCommerce/WooCommerceDescriptor.hpp"
#include "Providers/WooCommerce/WooCommerceStrategy.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

const std::string provider = "WooCommerce";
HTTPResponse ok(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

// The keys are there; the sentence names what is missing instead of saying no key is stored.
const std::string addressHint = "the store's address is not set. Add it as Store address in Settings, Accounts, Edit, "
                                "for example shop.example.com.";

// New York, two days after the spring change, one hour before local midnight: the UTC day is
// already the 10th while the store's day is the 9th.
class WooCommerceFetch : public ::testing::Test {
protected:
    const TimeZone::ScopedOverride zone{"America/New_York"};
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    Date now = dateAt("2026-03-10T03:00:00Z");
    FetchContext context = [this] {
        FetchContext c =
            test::providerContext(WooCommerceDescriptor::descriptor(), http, now, " ck_key\n", "\tcs_secret ");
        c.overrides = {{"store", "HTTPS://Shop.Example.COM/wp-admin/"}, {"currency", " eur "}};
        // What the fetcher admits for that store address.
        c.allowedHosts = {"shop.example.com"};
        c.windowDays = 7;
        return c;
    }();

    UsageSnapshot fetch() const { return WooCommerceStrategy().fetch(context); }
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
    void answer(std::string_view body) { http->enqueue(Reply::json(body)); }
};

TEST_F(WooCommerceFetch, oneBasicRequestOverTheWindowsLocalDaysGivesTheFirstPeriodsTotals) {
    answer(test::providerFixture("WooCommerce", "sales-report.json"));
    const UsageSnapshot snapshot = fetch();

    ASSERT_EQ(http->requestCount(), 1u);
    const test::RecordedRequest sent = http->lastRequest();
    EXPECT_EQ(sent.method(), "GET");
    // Typed with a scheme, capitals and a path: only the lower-cased host is used, over https.
    EXPECT_EQ(test::addressOf(sent), "https://shop.example.com/wp-json/wc/v3/reports/sales");
    EXPECT_EQ(test::queryOf(sent), (std::vector<URLQueryItem>{{"date_min", "2026-03-03"}, {"date_max", "2026-03-09"}}));
    // "ck_key:cs_secret" in standard Base64.
    EXPECT_EQ(sent.request.headers,
              (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                  {"Authorization", "Basic Y2tfa2V5OmNzX3NlY3JldA=="}}));
    EXPECT_FALSE(sent.request.body.has_value());
    EXPECT_EQ(sent.request.timeout, 15);
    EXPECT_EQ(sent.allowedHosts, context.allowedHosts);
    EXPECT_FALSE(sent.refused);

    ASSERT_TRUE(snapshot.spendSummary.has_value());
    const SpendSummary& summary = *snapshot.spendSummary;
    const std::vector<SpendMetric> metrics{
        {"orders", "Orders", 8, SpendMetric::Kind::count, std::nullopt},
        {"total_items", "Items sold", 13, SpendMetric::Kind::count, std::nullopt},
        {"total_sales", "Gross sales", 1250, SpendMetric::Kind::money, std::nullopt},
        {"total_discount", "Discounts", -12.5, SpendMetric::Kind::money, std::nullopt},
        {"total_shipping", "Shipping", 40, SpendMetric::Kind::money, std::nullopt},
        {"total_tax", "Taxes", 85.2, SpendMetric::Kind::money, std::nullopt},
        {"total_refunds", "Refunds", -35, SpendMetric::Kind::money, std::nullopt},
        {"net_sales", "Net sales", 1100.5, SpendMetric::Kind::money, std::nullopt},
        {"total_customers", "Customers", 6, SpendMetric::Kind::count, std::nullopt},
        {"average_order_value", "Avg order value", 1100.5 / 8, SpendMetric::Kind::money, std::nullopt},
    };
    EXPECT_EQ(summary.metrics, metrics);
    EXPECT_EQ(summary.unit, UsageUnit::usd);
    EXPECT_EQ(summary.todayValue, 0);
    EXPECT_EQ(summary.windowValue, 1100.5);
    EXPECT_EQ(summary.windowDays, 7);
    EXPECT_EQ(summary.topLabel, "8 orders");
    EXPECT_EQ(summary.topLabelTitle, "Volume");
    EXPECT_TRUE(summary.daily.empty());
    EXPECT_EQ(summary.source, "WooCommerce's own sales report, net of refunds");
    EXPECT_EQ(summary.currencyCode, "EUR");
    EXPECT_FALSE(summary.isEstimate || summary.isApproximate || summary.reportsTokens || summary.reportsToday);
    EXPECT_FALSE(summary.recent || summary.pulse);

    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.providerID, ProviderID::woocommerce);
    EXPECT_EQ(snapshot.used, 1100.5);
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt);
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_EQ(snapshot.sourceLabel, "woocommerce.sales-report");
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "shop.example.com", "EUR"}));
    EXPECT_TRUE(snapshot.extraWindows.empty());
}

TEST_F(WooCommerceFetch, theWindowIsSentAsItsFirstAndLastLocalDay) {
    struct Row {
        const char* name;
        int64_t windowDays;
        std::optional<DateInterval> interval;
        const char* from;
        const char* to;
        int64_t reportedDays;
    };
    const Row rows[] = {
        {"rolling week", 7, std::nullopt, "2026-03-03", "2026-03-09", 7},
        {"one day", 1, std::nullopt, "2026-03-09", "2026-03-09", 1},
        {"no days counts as one", 0, std::nullopt, "2026-03-09", "2026-03-09", 1},
        // Across the spring change: both ends are the local days, whatever their length.
        {"fixed window", 14, DateInterval(dateAt("2026-02-28T00:00:00-05:00"), dateAt("2026-03-13T23:59:59-04:00")),
         "2026-02-28", "2026-03-13", 14},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        context.windowDays = row.windowDays;
        context.windowInterval = row.interval;
        answer(R"([{"net_sales":1,"total_orders":1}])");
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(test::queryOf(http->lastRequest()),
                  (std::vector<URLQueryItem>{{"date_min", row.from}, {"date_max", row.to}}));
        EXPECT_EQ(snapshot.spendSummary->windowDays, row.reportedDays);
    }
}

// A WordPress in a sub-folder answers below that folder; an address without one asks exactly at
// the host's root, as before. Only the host joins the allow-list, whatever the path.
TEST_F(WooCommerceFetch, aStoreWithAPathIsReadAtItsPath) {
    struct Row {
        const char* typed;
        const char* host;
        const char* address;
    };
    const std::string report = "/wp-json/wc/v3/reports/sales";
    const Row rows[] = {
        {"shop.example.test", "shop.example.test", ""},
        {"http://shop.example.com", "shop.example.com", ""},
        {"  Shop.Example.com/  ", "shop.example.com", ""},
        {"https://shop.example.test/shop", "shop.example.test", "/shop"},
        // The folder keeps its capitals; the trailing "/", the query and the fragment go.
        {"HTTPS://Shop.Example.test/My-Shop/?x=1#top", "shop.example.test", "/My-Shop"},
        {"shop.example.test//blog/store", "shop.example.test", "/blog/store"},
        {"https://store.example.org:8443/shop/?x=1", "store.example.org", ":8443/shop"},
        // Typed escapes are decoded and written again, one segment each.
        {"https://shop.example.test/caf%C3%A9/a%2Fb", "shop.example.test", "/caf%C3%A9/a%2Fb"},
        // Pasted from the admin or the API: the site is what comes before WordPress's own folder.
        {"https://shop.example.test/shop/wp-admin/index.php", "shop.example.test", "/shop"},
        {"https://shop.example.test/wp-json/wc/v3", "shop.example.test", ""},
        // An internationalised name is asked for in its ASCII form, which is also what is admitted.
        {"https://Bücher.example:8443/laden", "xn--bcher-kva.example", ":8443/laden"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        context.overrides["store"] = row.typed;
        AccountConfig account;
        account.providerID = ProviderID::woocommerce;
        account.overrides["store"] = row.typed;
        context.allowedHosts = UsageFetcher::allowedHosts(WooCommerceDescriptor::descriptor(), account);
        EXPECT_EQ(context.allowedHosts, std::vector<std::string>{row.host});
        answer(R"([{"net_sales":1}])");
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(test::addressOf(http->lastRequest()), "https://" + std::string(row.host) + row.address + report);
        EXPECT_EQ(test::queryOf(http->lastRequest()),
                  (std::vector<URLQueryItem>{{"date_min", "2026-03-03"}, {"date_max", "2026-03-09"}}));
        EXPECT_EQ(snapshot.identity->organization, row.host);
    }
}

// A folder that would climb out of the site is no address to send the key to: the fetch stops with
// the forms' own sentence, which names the folder, rather than as a request it could not build.
TEST_F(WooCommerceFetch, aPathThatClimbsIsRefusedBeforeAnyRequestWithItsReason) {
    struct Row {
        const char* typed;
        const char* folder;
    };
    const Row rows[] = {
        {"https://shop.example.test/shop/../other", ".."},
        {"shop.example.test/%2e%2e/other", ".."},
        {"shop.example.test/%2E%2E", ".."},
        {"https://shop.example.test/./shop", "."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        context.overrides["store"] = row.typed;
        const std::string sentence = "“" + std::string(row.typed) + "” has “" + row.folder +
                                     "” in its folder, which would leave the store's own address. Type the address "
                                     "as the browser shows it, such as shop.example.com/shop.";
        EXPECT_EQ(WooCommerceStrategy::storeComplaint(row.typed), sentence);
        EXPECT_EQ(failure(), ProviderError::missingSetting(
                                 provider, sentence + " Change Store address in Settings, Accounts, Edit."));
    }
    EXPECT_EQ(http->requestCount(), 0u);
}

// What is wrong with a typed address is said of the part that is wrong.
TEST(WooCommerceStore, eachUnreadablePartOfAnAddressIsNamed) {
    struct Row {
        const char* typed;
        // Found in the sentence; nothing for an address that reads.
        std::optional<std::string> says;
    };
    const Row rows[] = {
        {"shop.example.com/my shop", "has a blank in its folder"},
        {"shop example.com", "cannot be read as a host name"},
        {"localhost", "cannot be read as a host name"},
        {"https://shop.example.com/my%20shop", std::nullopt},
        {"https://bücher.example/laden", std::nullopt},
        {"shop.example.com/wp-admin/../x", std::nullopt},
        {"  ", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        const std::optional<std::string> complaint = WooCommerceStrategy::storeComplaint(row.typed);
        ASSERT_EQ(complaint.has_value(), row.says.has_value()) << complaint.value_or("");
        if (row.says) {
            EXPECT_NE(complaint->find(*row.says), std::string::npos) << *complaint;
        }
    }
}

TEST_F(WooCommerceFetch, missingHalvesOrAddressSendNothing) {
    struct Row {
        const char* name;
        std::optional<std::string> key, secret;
        std::optional<std::string> store;
        ProviderError expected;
    };
    const ProviderError noKey = ProviderError::missingCredentials(provider, "Paste the WooCommerce consumer key.");
    const ProviderError noSecret =
        ProviderError::missingCredentials(provider, "Paste the consumer secret as well. Both halves are needed.");
    const ProviderError noStore = ProviderError::missingSetting(provider, addressHint);
    const auto unreadable = [](const std::string& typed) {
        return ProviderError::missingSetting(provider, "“" + typed +
                                                           "” cannot be read as a host name. Type the address as in "
                                                           "shop.example.com. Change Store address in Settings, "
                                                           "Accounts, Edit.");
    };
    const Row rows[] = {
        {"no key", std::nullopt, "cs_secret", "shop.example.com", noKey},
        {"blank key, the key is asked for first", " \n", std::nullopt, std::nullopt, noKey},
        {"no secret", "ck_key", std::nullopt, "shop.example.com", noSecret},
        {"blank secret", "ck_key", "\t ", "shop.example.com", noSecret},
        {"no store override", "ck_key", "cs_secret", std::nullopt, noStore},
        {"blank store", "ck_key", "cs_secret", "   ", noStore},
        {"a name without a dot", "ck_key", "cs_secret", "localhost", unreadable("localhost")},
        {"a scheme alone", "ck_key", "cs_secret", "https://", unreadable("https://")},
        {"an empty label", "ck_key", "cs_secret", "shop..example.com", unreadable("shop..example.com")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        context.secret = row.key;
        context.secondarySecret = row.secret;
        context.overrides.erase("store");
        if (row.store) {
            context.overrides["store"] = *row.store;
        }
        EXPECT_EQ(failure(), row.expected);
    }
    EXPECT_EQ(http->requestCount(), 0u);
}

TEST_F(WooCommerceFetch, aKeyThatIsNoTextSendsNothing) {
    context.secret = std::string("ck_\xff\xfe");
    EXPECT_EQ(failure(), ProviderError::parseFailed(provider, "could not build the request"));
    EXPECT_EQ(http->requestCount(), 0u);
}

TEST_F(WooCommerceFetch, currencyOverride) {
    struct Row {
        std::optional<std::string> typed;
        const char* code;
    };
    const Row rows[] = {
        {" eur ", "EUR"}, {"gbp\n", "GBP"}, {"", "USD"}, {"  ", "USD"}, {std::nullopt, "USD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed.value_or("absent"));
        context.overrides.erase("currency");
        if (row.typed) {
            context.overrides["currency"] = *row.typed;
        }
        answer(R"([{"net_sales":"5"}])");
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(snapshot.spendSummary->currencyCode, row.code);
        EXPECT_EQ(snapshot.identity->plan, row.code);
    }
    // A typed currency that is no code is not read as US dollars: the fetch stops, before any request.
    const size_t sent = http->requestCount();
    for (const char* typed : {"EURO", "€", "E1R"}) {
        SCOPED_TRACE(typed);
        context.overrides["currency"] = typed;
        EXPECT_EQ(failure(), ProviderError::missingSetting(provider, "“" + std::string(typed) +
                                                                         "” is not a three-letter currency code, such "
                                                                         "as EUR. Change Currency in Settings, "
                                                                         "Accounts, Edit."));
    }
    EXPECT_EQ(http->requestCount(), sent);
}

TEST_F(WooCommerceFetch, unsuccessfulStatusesMapTheCommonWay) {
    for (const test::StatusCase& row : test::statusCases(provider, now)) {
        SCOPED_TRACE(row.name);
        http->enqueue(row.reply);
        EXPECT_EQ(failure(), row.expected);
    }
    EXPECT_EQ(http->unusedReplies(), 0u);
}

TEST_F(WooCommerceFetch, serviceErrorsPassUnchanged) {
    for (const HTTPAPIError& error : {HTTPAPIError::transport("connection reset"), HTTPAPIError::timedOut(),
                                      HTTPAPIError::cancelled(), HTTPAPIError::hostNotAllowed("shop.example.com")}) {
        SCOPED_TRACE(error.what());
        http->enqueue(Reply::error(error));
        try {
            (void)fetch();
            ADD_FAILURE() << "the fetch succeeded";
        } catch (const HTTPAPIError& thrown) {
            EXPECT_STREQ(thrown.what(), error.what());
        }
    }
}

TEST_F(WooCommerceFetch, bodiesThatAreNoListOfPeriods) {
    std::vector<std::pair<const char*, std::string>> bodies = test::unreadableBodies();
    bodies.insert(bodies.end(), {{"an empty list", "[]"},
                                 {"an object", R"({"total_orders":3,"net_sales":"10.00"})"},
                                 {"a list of numbers", "[1, 2]"},
                                 {"a list holding one non-object", R"([{"net_sales":1}, "x"])"},
                                 {"a text", R"("[{}]")"},
                                 {"null", "null"}});
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        answer(body);
        EXPECT_EQ(failure(), ProviderError::parseFailed(provider, "the sales report was not a list of periods"));
    }
}

TEST(WooCommerceSales, figuresOfTheFirstPeriod) {
    struct Row {
        const char* name;
        const char* body;
        int64_t orders;
        double net;
        double gross;
        std::vector<std::string> metricIDs;
    };
    const int64_t most = std::numeric_limits<int64_t>::max();
    const Row rows[] = {
        {"an empty period: orders only", "[{}]", 0, 0, 0, {"orders"}},
        {"a fraction of an order is cut off",
         R"([{"total_orders":2.9,"net_sales":10}])",
         2,
         10,
         0,
         {"orders", "net_sales", "average_order_value"}},
        {"orders as a text", R"([{"total_orders":" 3"}])", 0, 0, 0, {"orders"}},
        {"mistyped figures are left out",
         R"([{"total_orders":"4","net_sales":[1],"total_sales":{"a":1},"total_tax":null}])",
         4,
         0,
         0,
         {"orders", "average_order_value"}},
        {"no average without orders",
         R"([{"total_orders":-3.7,"net_sales":"12","total_sales":"15"}])",
         -3,
         12,
         15,
         {"orders", "total_sales", "net_sales"}},
        {"an order count beyond any integer",
         R"([{"total_orders":1e300,"net_sales":1e308,"total_sales":"1e308"}])",
         most,
         1e308,
         1e308,
         {"orders", "total_sales", "net_sales", "average_order_value"}},
        {"a count too large as text",
         R"([{"total_orders":"-1e30"}])",
         std::numeric_limits<int64_t>::min(),
         0,
         0,
         {"orders"}},
        {"not finite as text", R"([{"total_orders":"inf","net_sales":"nan"}])", 0, 0, 0, {"orders"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WooCommerceStrategy::Sales sales = WooCommerceStrategy::sales(ok(row.body), "JPY");
        EXPECT_EQ(sales.orders, row.orders);
        EXPECT_EQ(sales.net, row.net);
        EXPECT_EQ(sales.gross, row.gross);
        EXPECT_EQ(sales.currency, "JPY");
        std::vector<std::string> ids;
        for (const SpendMetric& metric : sales.metrics) {
            ids.push_back(metric.id);
            EXPECT_TRUE(std::isfinite(metric.value)) << metric.id;
        }
        EXPECT_EQ(ids, row.metricIDs);
        EXPECT_EQ(sales.metrics.front().value, static_cast<double>(row.orders));
    }
}

TEST_F(WooCommerceFetch, hugeFiguresStillGiveAFiniteSnapshot) {
    answer(R"([{"total_orders":1e300,"net_sales":1e308,"total_discount":-1.7e308}])");
    const UsageSnapshot snapshot = fetch();
    EXPECT_EQ(snapshot.spendSummary->topLabel, "9223372036854775807 orders");
    EXPECT_EQ(snapshot.used, 1e308);
}

} // namespace
} // namespace tw
