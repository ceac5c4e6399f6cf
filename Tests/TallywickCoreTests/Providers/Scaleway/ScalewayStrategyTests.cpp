// Scaleway: the one consumption page, units plus nanos, and the account's currency.
#include "Providers/Scaleway/ScalewayDescriptor.hpp"
#include "Providers/Scaleway/ScalewayStrategy.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tw {
namespace {

using test::Reply;

// Runs ScalewayStrategy against a scripted HTTP client and checks the request, the snapshot and
// the errors. The fixture shares one client, one fixed clock and one context between its helpers,
// so a test queues its reply first and then calls fetch or failure, which both read that context.
// The consumption table goes around the client and hands bodies straight to the parser, comparing
// amount, currency and top product. The last test changes the two credentials in the context and
// expects bad ones to stop the fetch before a request.
class ScalewayFetch : public ::testing::Test {
protected:
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    Date now = test::dateAt("2026-09-18T09:30:00Z");
    // Both credentials carry stray whitespace on purpose: the first test expects them trimmed in
    // the X-Auth-Token header and in organization_id.
    FetchContext context = test::providerContext(ScalewayDescriptor::descriptor(), http, now, " scw-secret\n",
                                                 "\n11111111-2222-3333-4444-555555555555 ");

    // The client must be replaced in both places. If context.http kept the old pointer, replies
    // would be queued on a client the strategy does not use.
    void reset() {
        http = std::make_shared<test::ScriptedHTTP>();
        context.http = http;
    }
    UsageSnapshot fetch() const { return ScalewayStrategy().fetch(context); }
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
};

// Status 200 with no headers takes the body directly to the parser, so the status handling of
// fetch plays no part in the table below.
ScalewayStrategy::Consumption consumptionOf(const std::string& body) {
    return ScalewayStrategy::consumption(HTTPResponse(200, {}, {body.begin(), body.end()}));
}

TEST_F(ScalewayFetch, onePageOfTheOpenPeriodInTheAccountsCurrency) {
    http->enqueue(Reply::json(test::providerFixture("Scaleway", "consumptions.json")));
    const UsageSnapshot snapshot = fetch();

    const auto request = http->lastRequest();
    // Exactly one request is expected, so following further pages would fail here.
    EXPECT_EQ(http->requestCount(), 1u);
    EXPECT_EQ(request.method(), "GET");
    EXPECT_EQ(test::addressOf(request), "https://api.scaleway.com/billing/v2beta1/consumptions");
    EXPECT_EQ(
        test::queryOf(request),
        (std::vector<URLQueryItem>{{"organization_id", "11111111-2222-3333-4444-555555555555"}, {"page_size", "100"}}));
    EXPECT_EQ(request.request.headers,
              (std::map<std::string, std::string>{{"Accept", "application/json"}, {"X-Auth-Token", "scw-secret"}}));
    EXPECT_EQ(request.request.timeout, 15);

    // 12 + 0.5 ("12" as text), 3 (unreadable nanos), 0.5 (nanos alone), 1 (no product); the line with
    // only a currency is skipped, so its "USD" does not count.
    EXPECT_EQ(snapshot.used, 17);
    // The unit stays usd although the amount is in euros. The real currency is carried by the
    // identity and by the summary's currencyCode.
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, std::nullopt, "EUR"}));
    EXPECT_EQ(snapshot.sourceLabel, "scaleway.consumptions");
    EXPECT_EQ(snapshot.providerID, ProviderID::scaleway);
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt);
    const SpendSummary& summary = *snapshot.spendSummary;
    EXPECT_EQ(summary.windowValue, 17);
    // This 0 stands for no daily figure, not for a day without spend: reportsToday is false and
    // daily is empty.
    EXPECT_EQ(summary.todayValue, 0);
    EXPECT_EQ(summary.windowDays, 30);
    EXPECT_EQ(summary.topLabel, "Instances");
    EXPECT_EQ(summary.topLabelTitle, "Top product");
    EXPECT_TRUE(summary.daily.empty());
    EXPECT_FALSE(summary.reportsToday);
    EXPECT_EQ(summary.currencyCode, "EUR");
    EXPECT_EQ(summary.source, "Scaleway's consumption for the open billing period");
}

TEST(ScalewayConsumption, unitsNanosAndTheCurrencyRule) {
    struct Row {
        const char* name;
        const char* body;
        // Holds the amount, the currency code and the top product in that order; an empty third
        // value means no product was named.
        ScalewayStrategy::Consumption expected;
    };
    // An amount is units plus nanos divided by 1e9, so "12" and 500000000 give 12.5. It is rounded
    // to the currency's minor units: 1234.5 JPY becomes 1235, and 0.005 EUR becomes 0.01. EUR
    // stands in when no line names a currency. A field that cannot be read adds 0, but one
    // non-object in the list voids the whole list, so 2 followed by the bare 7 gives 0 and not 2.
    const Row rows[] = {
        {"text units, numeric nanos, lower-case code",
         R"({"consumptions":[{"value":{"units":"12","nanos":500000000,"currency_code":"eur"}}]})",
         {12.5, "EUR", {}}},
        {"nanos without units", R"({"consumptions":[{"value":{"nanos":500000000}}]})", {0.5, "EUR", {}}},
        {"units with unreadable nanos", R"({"consumptions":[{"value":{"units":3,"nanos":"x"}}]})", {3, "EUR", {}}},
        {"null units still count as given",
         R"({"consumptions":[{"value":{"units":null}, "product_name":"A"}]})",
         {0, "EUR", "A"}},
        {"the last named currency decides, nothing converted",
         R"({"consumptions":[{"value":{"units":2,"currency_code":"EUR"}},{"value":{"units":1,"currency_code":"usd"}}]})",
         {3, "USD", {}}},
        {"no minor units",
         R"({"consumptions":[{"value":{"units":1234,"nanos":500000000,"currency_code":"JPY"}}]})",
         {1235, "JPY", {}}},
        {"half a cent rounds away from zero",
         R"({"consumptions":[{"value":{"nanos":5000000,"currency_code":"EUR"}}]})",
         {0.01, "EUR", {}}},
        {"a credit line", R"({"consumptions":[{"value":{"units":-5,"nanos":-250000000}}]})", {-5.25, "EUR", {}}},
        {"equal products: the one met first",
         R"({"consumptions":[{"value":{"units":2},"product_name":"Block"},{"value":{"units":2},"product_name":"Apps"}]})",
         {4, "EUR", "Block"}},
        {"an empty list", R"({"consumptions":[]})", {0, "EUR", {}}},
        {"no list", R"({"total_count":0})", {0, "EUR", {}}},
        {"a list holding a non-object", R"({"consumptions":[{"value":{"units":2}}, 7]})", {0, "EUR", {}}},
        {"mistyped fields",
         R"({"consumptions":[{"value":{"units":[1],"nanos":{"n":1},"currency_code":5},"product_name":9}]})",
         {0, "EUR", {}}},
        {"text beyond a double", R"({"consumptions":[{"value":{"units":"1e999"}}]})", {0, "EUR", {}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(consumptionOf(row.body), row.expected);
    }

    // These two are valid JSON without being objects, so they must fail like unparsable text. An
    // object that merely lacks the list is different: the table above reads it as 0.
    std::vector<std::pair<std::string, std::string>> bodies = {{"an array", "[]"}, {"a string", R"("17.00")"}};
    for (const auto& [name, body] : test::unreadableBodies()) {
        bodies.emplace_back(name, body);
    }
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test::providerErrorOf([&] { (void)consumptionOf(body); }),
                  ProviderError::parseFailed("Scaleway", "the response was not a JSON object"));
    }
}

TEST_F(ScalewayFetch, statusesHugeNumbersAndTransport) {
    for (const test::StatusCase& row : test::statusCases("Scaleway", now)) {
        SCOPED_TRACE(row.name);
        // A fresh client per row keeps a reply left over from one case from answering the next.
        reset();
        http->enqueue(row.reply);
        EXPECT_EQ(failure(), row.expected);
    }

    reset();
    // Each figure fits in a double, whose limit is about 1.8e308, but their sum does not. The
    // fetch must fail here and not report an infinite spend.
    http->enqueue(Reply::json(R"({"consumptions":[{"value":{"units":1.7e308}},{"value":{"units":1.7e308}}]})"));
    EXPECT_EQ(failure(), ProviderError::parseFailed("Scaleway", "the figures were too large to read"));

    reset();
    http->enqueue(Reply::error(HTTPAPIError::cancelled()));
    // A cancelled transfer leaves fetch as HTTPAPIError, not turned into a ProviderError, so
    // failure() is not used here.
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

TEST_F(ScalewayFetch, bothValuesAreNeededBeforeAnythingIsSent) {
    struct Row {
        std::optional<std::string> key;
        std::optional<std::string> organization;
        ProviderError expected;
    };
    const ProviderError noKey = ProviderError::missingCredentials("Scaleway", "Paste a Scaleway secret key.");
    const ProviderError noOrganization = ProviderError::missingCredentials(
        "Scaleway", "Add the Organization ID. Scaleway's consumption endpoint requires it.");
    // The second row lacks both values and still expects noKey, which fixes the order: key first,
    // organization second. Text of whitespace alone counts as missing for either value.
    const Row rows[] = {
        {std::nullopt, "org", noKey},
        {" \n", std::nullopt, noKey},
        {"scw", std::nullopt, noOrganization},
        {"scw", " \t", noOrganization},
    };
    for (const Row& row : rows) {
        context.secret = row.key;
        context.secondarySecret = row.organization;
        EXPECT_EQ(failure(), row.expected);
    }
    // The client is not reset between rows, so this count covers the four rejections together. It
    // has to stand before the successful fetch below.
    EXPECT_EQ(http->requestCount(), 0u);

    // An identifier with characters of the query's own syntax stays one value.
    context.secret = "scw";
    context.secondarySecret = "a&b=c d+e";
    http->enqueue(Reply::json(R"({"consumptions":[]})"));
    (void)fetch();
    // Index 0 relies on organization_id being the first query item. With a bare & the value would
    // end after "a" and a second item named b would begin.
    EXPECT_EQ(test::queryOf(http->lastRequest())[0], (URLQueryItem{"organization_id", "a&b=c d+e"}));
}

} // namespace
} // namespace tw
