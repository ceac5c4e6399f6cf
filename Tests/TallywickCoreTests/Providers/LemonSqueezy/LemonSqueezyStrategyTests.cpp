// Lemon Squeezy: the paged stores list and the 30-day sums over every store it lists.
#include "Providers/LemonSqueezy/LemonSqueezyDescriptor.hpp"
#include "Providers/LemonSqueezy/LemonSqueezyStrategy.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

// Wraps a body in a 200 answer with no headers, so the static totals() can be tested on its own,
// without the scripted HTTP client or a fetch.
HTTPResponse ok(const std::string& body) {
    return HTTPResponse(200, {}, {body.begin(), body.end()});
}

// Each test queues replies on http and then runs the whole strategy through fetch() or failure().
// The members initialise in declaration order and context is built from http and now, so it must
// stay below both.
class LemonSqueezyFetch : public ::testing::Test {
protected:
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    Date now = dateAt("2026-09-17T10:00:00Z");
    // The blanks and the line break around the key are deliberate: the first test expects a plain
    // "Bearer eyJ0eXAi.key", which holds only if the strategy trims the key before sending it.
    FetchContext context = test::providerContext(LemonSqueezyDescriptor::descriptor(), http, now, "  eyJ0eXAi.key \n");

    // Starts a table row with an empty reply queue and a request count of zero. Both pointers must
    // change together; otherwise replies would be queued on one client while the strategy asks the
    // other. The key and the clock in context stay as the test left them.
    void reset() {
        http = std::make_shared<test::ScriptedHTTP>();
        context.http = http;
    }
    UsageSnapshot fetch() const { return LemonSqueezyStrategy().fetch(context); }
    // Runs a fetch that is expected to fail and hands back its ProviderError for comparison.
    // Transport errors are of another type, HTTPAPIError, and are checked with EXPECT_THROW
    // instead.
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
};

TEST_F(LemonSqueezyFetch, sumsEveryStoreOfTheOneAnswer) {
    http->enqueue(Reply::json(test::providerFixture("LemonSqueezy", "stores.json")));
    const UsageSnapshot snapshot = fetch();

    // Only one reply is queued, so a second request would mean that the page count in the answer
    // was not obeyed.
    ASSERT_EQ(http->requestCount(), 1u) << "the answer says it is the last page";
    const auto request = http->lastRequest();
    EXPECT_EQ(request.method(), "GET");
    EXPECT_EQ(test::addressOf(request), "https://api.lemonsqueezy.com/v1/stores");
    EXPECT_EQ(test::queryOf(request), (std::vector<URLQueryItem>{{"page[number]", "1"}, {"page[size]", "100"}}));
    // The service's own media type replaces the usual JSON Accept; exactly one Accept is sent.
    EXPECT_EQ(request.request.headers, (std::map<std::string, std::string>{{"Accept", "application/vnd.api+json"},
                                                                           {"Authorization", "Bearer eyJ0eXAi.key"}}));
    EXPECT_EQ(request.request.timeout, 15);
    EXPECT_EQ(request.allowedHosts, (std::vector<std::string>{"api.lemonsqueezy.com"}));

    // Three store records, one without attributes; every figure is in US dollars.
    const SpendSummary& summary = *snapshot.spendSummary;
    // The window value and the snapshot's used figure are the same sum, so a change to one must
    // reach the other.
    EXPECT_DOUBLE_EQ(summary.windowValue, 1279.56);
    EXPECT_DOUBLE_EQ(snapshot.used, 1279.56);
    // The label joins the names that could be read. The third record has no attributes and so
    // gives no name, yet it still counts in the "stores" metric below.
    EXPECT_EQ(summary.topLabel, "Shop A, Shop B");
    EXPECT_EQ(summary.topLabelTitle, "Stores");
    ASSERT_TRUE(summary.metrics.has_value());
    ASSERT_EQ(summary.metrics->size(), 3u);
    EXPECT_EQ(summary.metrics->at(0),
              (SpendMetric{"sales", "Sales (30d)", 17, SpendMetric::Kind::count, std::nullopt}));
    EXPECT_EQ(summary.metrics->at(1).id, "average_sale");
    EXPECT_EQ(summary.metrics->at(1).title, "Avg sale (30d)");
    // The average is the revenue over the sales of all stores together, 1279.56 / 17 or about
    // 75.27, not a mean of the averages per store.
    EXPECT_DOUBLE_EQ(summary.metrics->at(1).value, 1279.56 / 17);
    EXPECT_EQ(summary.metrics->at(2), (SpendMetric{"stores", "Stores", 3, SpendMetric::Kind::count, std::nullopt}));

    // The store records give 30-day sums with no split by day. Today's value is therefore a zero
    // that reportsToday marks as not reported, and the daily series stays empty rather than being
    // filled with zeros.
    EXPECT_EQ(summary.todayValue, 0);
    EXPECT_TRUE(summary.daily.empty());
    EXPECT_FALSE(summary.reportsToday);
    EXPECT_EQ(summary.windowDays, 30);
    EXPECT_EQ(summary.source, "Lemon Squeezy's store records");
    EXPECT_EQ(summary.currencyCode, "USD");
    EXPECT_FALSE(summary.isEstimate || summary.isApproximate || summary.reportsTokens);
    // The identity reuses the joined store names, so it must be equal to topLabel.
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "Shop A, Shop B", std::nullopt}));
    EXPECT_EQ(snapshot.providerID, ProviderID::lemonSqueezy);
    EXPECT_EQ(snapshot.accountID, context.accountID);
    EXPECT_EQ(snapshot.sourceLabel, "lemon-squeezy.stores");
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt);
}

// Checks how one answer is reduced to totals and which metrics follow from them. "sales" is there
// in each row, "average_sale" needs at least one sale because it divides by the count, and
// "stores" appears from two stores up.
TEST(LemonSqueezyTotals, whatEachStoreAdds) {
    // The expected label is a plain pointer (null: absent): GCC 12 at -O3 takes optional strings in
    // a table like this for uninitialised.
    struct Expected {
        double revenue;
        int64_t sales;
        // Counts the records in the data array, including those whose attributes are missing or
        // cannot be read.
        int64_t stores;
        const char* label;
    };
    struct Row {
        const char* name;
        const char* body;
        Expected totals;
        std::vector<std::string> metricIDs;
    };
    // Figures are read leniently, one by one. The text "7" gives 7 and 7.9 is cut to 7, so that
    // row sums to 14. The count 1e300 fits no int64_t and is skipped, which leaves 2 sales, but
    // its store is still counted. Revenue arrives in cents: 123456 becomes 1234.56.
    const Row rows[] = {
        {"no stores", R"({"data":[]})", {0, 0, 0, nullptr}, {"sales"}},
        {"one store",
         R"({"data":[{"attributes":{"name":"Shop A","thirty_day_revenue":123456,"thirty_day_sales":10}}]})",
         {1234.56, 10, 1, "Shop A"},
         {"sales", "average_sale"}},
        {"sales as text count, a fraction is dropped",
         R"({"data":[{"attributes":{"thirty_day_sales":"7"}},{"attributes":{"thirty_day_sales":7.9}}]})",
         {0, 14, 2, nullptr},
         {"sales", "average_sale", "stores"}},
        {"mistyped figures and names count as absent",
         R"({"data":[{"attributes":{"name":5,"thirty_day_revenue":"lots","thirty_day_sales":[3]}},
                     {"attributes":"Shop B"}]})",
         {0, 0, 2, nullptr},
         {"sales", "stores"}},
        {"an empty name is still a name", R"({"data":[{"attributes":{"name":""}}]})", {0, 0, 1, ""}, {"sales"}},
        {"a sales count beyond a whole number is left out",
         R"({"data":[{"attributes":{"thirty_day_sales":1e300}},{"attributes":{"thirty_day_sales":2}}]})",
         {0, 2, 2, nullptr},
         {"sales", "average_sale", "stores"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LemonSqueezyStrategy::Totals totals = LemonSqueezyStrategy::totals(ok(row.body));
        LemonSqueezyStrategy::Totals expected{row.totals.revenue, row.totals.sales, row.totals.stores, std::nullopt};
        // A std::string must not be built from a null pointer, so the label is set only when there
        // is one. An empty string passes this check and stays different from an absent label,
        // which the empty name row relies on.
        if (row.totals.label != nullptr) {
            expected.label = row.totals.label;
        }
        EXPECT_EQ(totals, expected);
        std::vector<std::string> ids;
        // The ids are collected in the order metrics() returns them, so the comparison fixes their
        // order as well as their presence.
        for (const SpendMetric& metric : totals.metrics()) {
            ids.push_back(metric.id);
        }
        EXPECT_EQ(ids, row.metricIDs);
    }

    // Counts that would pass the largest whole number stop there.
    const auto near = std::to_string(std::numeric_limits<int64_t>::max() / 2 + 1);
    // Half the largest int64_t plus one is 2^62. Two such counts make 2^63, one more than the type
    // can hold. They are sent in quotes, so the reading of text counts is covered too.
    const std::string body = R"({"data":[{"attributes":{"thirty_day_sales":")" + near +
                             R"("}},{"attributes":{"thirty_day_sales":")" + near + R"("}}]})";
    // Signed overflow is undefined behaviour in C++, so the addition has to stop at the maximum
    // instead of wrapping to a negative count.
    EXPECT_EQ(LemonSqueezyStrategy::totals(ok(body)).sales, std::numeric_limits<int64_t>::max());
}

// The title is singular for exactly one store; zero stores take the plural. Without a store the
// identity is still present, but its fields are empty.
TEST_F(LemonSqueezyFetch, oneStoreIsTitledStoreAndNoStoreLeavesTheIdentityEmpty) {
    struct Row {
        const char* body;
        const char* title;
        std::optional<std::string> label;
        std::vector<SpendMetric> metrics;
    };
    // Metrics are compared as whole values, so the average is written as the calculation itself:
    // 123456 cents / 100 / 10 sales, or 123.456 dollars per sale.
    const Row rows[] = {
        {R"({"data":[]})",
         "Stores",
         std::nullopt,
         {{"sales", "Sales (30d)", 0, SpendMetric::Kind::count, std::nullopt}}},
        {R"({"data":[{"attributes":{"name":"Shop A","thirty_day_revenue":123456,"thirty_day_sales":10}}]})",
         "Store",
         "Shop A",
         {{"sales", "Sales (30d)", 10, SpendMetric::Kind::count, std::nullopt},
          {"average_sale", "Avg sale (30d)", 123456.0 / 100 / 10, SpendMetric::Kind::money, std::nullopt}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        reset();
        http->enqueue(Reply::json(row.body));
        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(snapshot.spendSummary->topLabelTitle, row.title);
        EXPECT_EQ(snapshot.spendSummary->topLabel, row.label);
        EXPECT_EQ(snapshot.spendSummary->metrics, row.metrics);
        EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, row.label, std::nullopt}));
        EXPECT_TRUE(snapshot.spendSummary->daily.empty());
        EXPECT_FALSE(snapshot.spendSummary->reportsToday);
    }
}

// One page of the stores list: its stores, and what the answer says about the pages.
std::string storesPage(const std::string& stores, const std::string& paging) {
    // The stores arrive already joined by commas, and an empty string gives an empty array. The
    // comma before the paging part is left out when there is none, since a trailing comma would
    // make the JSON invalid.
    return R"({"data":[)" + stores + "]" + (paging.empty() ? "" : "," + paging) + "}";
}

// The name goes into the JSON without escaping, so pass names without quotes or backslashes.
// Revenue is given in cents: 4500 stands for 45.00 dollars.
std::string store(const std::string& name, int cents, int sales) {
    return R"({"type":"stores","attributes":{"name":")" + name + R"(","thirty_day_revenue":)" + std::to_string(cents) +
           R"(,"thirty_day_sales":)" + std::to_string(sales) + "}}";
}

// Gives a bare "meta" member without outer braces, meant as the paging argument of storesPage().
std::string lastPage(int last) {
    return R"("meta":{"page":{"lastPage":)" + std::to_string(last) + "}}";
}

// Walks through the ways the page loop ends: the stated last page is reached, the next link is
// null, a page holds no stores, or ten pages have been read. The totals must cover the pages read
// up to that point.
TEST_F(LemonSqueezyFetch, readsEveryPageOfTheStoreList) {
    // The link has no page[size], yet the second request is expected to carry it. The link
    // therefore tells the strategy that more follows; the query is still built from its own page
    // counter.
    const std::string next = R"("links":{"next":"https://api.lemonsqueezy.com/v1/stores?page%5Bnumber%5D=2"})";
    struct Row {
        const char* name;
        std::vector<std::string> pages;
        std::size_t requests;
        double revenue;
        int64_t sales;
        int64_t stores;
        std::optional<std::string> label;
    };
    // In the first row 123456 + 4500 + 44 cents make 1280.00 dollars, with 10 + 7 + 1 = 18 sales.
    // The last row queues twelve pages and announces fifty, but ten requests are made. Its label
    // repeats "S" ten times because equal names are not merged.
    const Row rows[] = {
        {"three pages by the page count",
         {storesPage(store("A", 123456, 10), lastPage(3)), storesPage(store("B", 4500, 7), lastPage(3)),
          storesPage(store("C", 44, 1), lastPage(3))},
         3,
         1280.00,
         18,
         3,
         "A, B, C"},
        {"by the next link when no count is given",
         {storesPage(store("A", 100, 1), next), storesPage(store("B", 200, 2), R"("links":{"next":null})")},
         2,
         3,
         3,
         2,
         "A, B"},
        {"an empty page ends the list",
         {storesPage(store("A", 100, 1), lastPage(4)), storesPage("", lastPage(4))},
         2,
         1,
         1,
         1,
         "A"},
        {"ten pages at most", std::vector<std::string>(12, storesPage(store("S", 100, 1), lastPage(50))), 10, 10, 10,
         10, "S, S, S, S, S, S, S, S, S, S"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        for (const std::string& page : row.pages) {
            http->enqueue(Reply::json(page));
        }
        const UsageSnapshot snapshot = fetch();
        const auto requests = http->requests();
        // A wrong number of requests ends the test here, as the sums below would then cover other
        // pages than the row describes.
        ASSERT_EQ(requests.size(), row.requests);
        for (std::size_t i = 0; i < requests.size(); ++i) {
            // Page numbers start at 1, so request i asks for page i + 1, and the page size must
            // stay the same on each request for the pages to line up.
            EXPECT_EQ(test::queryOf(requests[i]),
                      (std::vector<URLQueryItem>{{"page[number]", std::to_string(i + 1)}, {"page[size]", "100"}}));
        }
        EXPECT_DOUBLE_EQ(snapshot.spendSummary->windowValue, row.revenue);
        EXPECT_EQ(snapshot.spendSummary->metrics->front().value, static_cast<double>(row.sales));
        EXPECT_EQ(snapshot.spendSummary->topLabel, row.label);
        const auto stores = std::find_if(snapshot.spendSummary->metrics->begin(), snapshot.spendSummary->metrics->end(),
                                         [](const SpendMetric& metric) { return metric.id == "stores"; });
        // With a single store the "stores" metric is left out, so its absence reads as 1. The end
        // check must come before the iterator is dereferenced.
        EXPECT_EQ(stores == snapshot.spendSummary->metrics->end() ? 1 : stores->value, static_cast<double>(row.stores));
    }
}

TEST_F(LemonSqueezyFetch, aFailedLaterPageFailsTheFetch) {
    // A sum over the first page alone would pass for the seller's whole revenue.
    http->enqueue(Reply::json(storesPage(store("A", 100, 1), lastPage(2))));
    http->enqueue(Reply::status(500, "upstream"));
    // The error is the one a first page would give, with the body text as its detail; the dollar
    // already read from store A is dropped.
    EXPECT_EQ(failure(), ProviderError::apiError("Lemon Squeezy", 500, "upstream"));

    reset();
    http->enqueue(Reply::json(storesPage(store("A", 100, 1), lastPage(2))));
    // Here the second page comes with status 200 but holds an object where the array belongs. That
    // must fail the fetch and not pass for an empty page, which would end the list normally.
    http->enqueue(Reply::json(R"({"data":{}})"));
    EXPECT_EQ(failure(), ProviderError::parseFailed("Lemon Squeezy", "the response carried no data array"));
}

// Separates two parse failures: the top level is not a JSON object, or it is one without a usable
// data array.
TEST_F(LemonSqueezyFetch, bodiesWithoutAStoreList) {
    const ProviderError notObject = ProviderError::parseFailed("Lemon Squeezy", "the response was not a JSON object");
    const ProviderError noData = ProviderError::parseFailed("Lemon Squeezy", "the response carried no data array");
    std::vector<std::pair<std::string, ProviderError>> bodies;
    for (const auto& [name, body] : test::unreadableBodies()) {
        bodies.emplace_back(body, notObject);
    }
    bodies.emplace_back(R"([{"attributes":{}}])", notObject);
    bodies.emplace_back(R"("stores")", notObject);
    bodies.emplace_back(R"({"data":{"attributes":{"thirty_day_revenue":100}}})", noData);
    // One entry that is not an object spoils the whole array, so no partial sum is shown. This
    // differs from an object with unreadable attributes, which counts as a store without figures.
    bodies.emplace_back(R"({"data":[{"attributes":{}}, "store"]})", noData);
    bodies.emplace_back(R"({"data":null})", noData);
    // An error document sent with status 200 has no data member and so takes the same path as any
    // other object without the array.
    bodies.emplace_back(R"({"errors":[{"status":"401"}]})", noData);
    for (const auto& [body, expected] : bodies) {
        SCOPED_TRACE(body);
        reset();
        http->enqueue(Reply::json(body));
        EXPECT_EQ(failure(), expected);
    }
}

// The shared cases are built with the name the errors carry and with the same clock that context
// uses, so expected errors that hold a time can match exactly.
TEST_F(LemonSqueezyFetch, everyStatusButOKFails) {
    for (const test::StatusCase& row : test::statusCases("Lemon Squeezy", now)) {
        SCOPED_TRACE(row.name);
        reset();
        http->enqueue(row.reply);
        EXPECT_EQ(failure(), row.expected);
    }
}

// Each figure fits a double, but the sum does not. In dollars a store adds 1.7e306, and 120 of
// them make 2.04e308, above the largest double of about 1.797e308. The result would be infinity,
// so the fetch must fail instead of reporting it.
TEST_F(LemonSqueezyFetch, revenueTooLargeToAddIsRefused) {
    std::string stores;
    for (int i = 0; i < 120; ++i) {
        stores += std::string(i > 0 ? "," : "") + R"({"attributes":{"thirty_day_revenue":1.7e308}})";
    }
    http->enqueue(Reply::json(R"({"data":[)" + stores + "]}"));
    EXPECT_EQ(failure(), ProviderError::parseFailed("Lemon Squeezy", "the figures were too large to read"));
}

TEST_F(LemonSqueezyFetch, keyChecksAndTransportErrors) {
    // An absent key and one made only of blanks are treated alike. No reply is queued here because
    // the check has to fail before any request goes out.
    for (const std::optional<std::string>& key : {std::optional<std::string>(), std::optional<std::string>("\n \t")}) {
        context.secret = key;
        EXPECT_EQ(failure(), ProviderError::missingCredentials("Lemon Squeezy", "Paste a Lemon Squeezy API key."));
    }
    EXPECT_EQ(http->requestCount(), 0u);

    // The loop left a blank key in context, so a usable one is needed to get as far as the
    // transport.
    context.secret = "key";
    http->enqueue(Reply::error(HTTPAPIError::cancelled()));
    // A cancelled request must keep its own type; turned into a ProviderError it would look like a
    // fault of the service.
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

} // namespace
} // namespace tw
