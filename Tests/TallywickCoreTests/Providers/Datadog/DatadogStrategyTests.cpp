// Datadog: the site rule, the month-to-date request and the product ranking.
#include "Providers/Datadog/DatadogDescriptor.hpp"
#include "Providers/Datadog/DatadogStrategy.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

// Runs the Datadog strategy against a scripted HTTP client and checks both what it sends and what
// it makes of the answer. A test queues a reply, fetches through the shared context, then compares
// the snapshot or error and the recorded request. Tests that loop over rows swap in a new client,
// so a count or last request belongs to one row. Parsing is also checked on its own, by passing a
// response straight to the static cost function. The body below is the smallest one that yields a
// cost, 1, for tests that care about the request.
const char* const oneEntry = R"({"data":[{"attributes":{"total_cost":1}}]})";

class DatadogFetch : public ::testing::Test {
protected:
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    Date now = dateAt("2026-09-18T10:00:00Z");
    // Members are initialised in the order they are declared, so this must stay below the client
    // and the date it uses. The keys are padded on purpose: the headers expected later are the
    // trimmed "dd-api" and "dd-app".
    FetchContext context = test::providerContext(DatadogDescriptor::descriptor(), http, now, " dd-api\n", "\tdd-app ");

    // Both assignments are needed: the tests script and inspect http, while the fetch sends
    // through context.http. Overrides, secrets and the date in the context are left as the test
    // set them.
    void reset() {
        http = std::make_shared<test::ScriptedHTTP>();
        context.http = http;
    }
    UsageSnapshot fetch() const { return DatadogStrategy().fetch(context); }
    // Gives the fetch's ProviderError as a value to compare. The client's own HTTPAPIError is
    // another type, so the last case of the errors test uses EXPECT_THROW instead.
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
};

TEST_F(DatadogFetch, readsTheMonthSoFarOnTheDefaultSite) {
    http->enqueue(Reply::json(test::providerFixture("Datadog", "estimated_cost.json")));
    const UsageSnapshot snapshot = fetch();

    const auto request = http->lastRequest();
    EXPECT_EQ(http->requestCount(), 1u);
    EXPECT_EQ(request.method(), "GET");
    EXPECT_EQ(request.url(), "https://api.datadoghq.com/api/v2/usage/estimated_cost?start_month=2026-09");
    // The whole map is compared, so an extra header fails as surely as a missing or untrimmed key.
    EXPECT_EQ(request.request.headers,
              (std::map<std::string, std::string>{
                  {"Accept", "application/json"}, {"DD-API-KEY", "dd-api"}, {"DD-APPLICATION-KEY", "dd-app"}}));
    EXPECT_EQ(request.request.timeout, 15);
    EXPECT_EQ(request.allowedHosts, (std::vector<std::string>{"datadoghq.com", "datadoghq.eu"}));

    // Both entries with attributes add up; the organisation is the first one named.
    EXPECT_EQ(snapshot.used, 160.25);
    // The organisation name is the one part of the identity this endpoint fills.
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "Acme Parent", std::nullopt}));
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.providerID, ProviderID::datadog);
    EXPECT_EQ(snapshot.sourceLabel, "datadog.estimated-cost");
    EXPECT_EQ(snapshot.fetchedAt, now);
    EXPECT_FALSE(snapshot.limit || snapshot.remaining || snapshot.resetsAt);
    const SpendSummary& summary = *snapshot.spendSummary;
    // The host product's charge types and its total row are one cost of 60, not 120: the APM
    // product's 30 + 35 leads.
    EXPECT_EQ(summary.topLabel, "apm_host");
    EXPECT_EQ(summary.topLabelTitle, "Top product");
    EXPECT_EQ(summary.windowValue, 160.25);
    // The answer is one figure for the month with no split by day, so today's 0 means "not
    // reported". That is why reportsToday is false and the daily list is empty below.
    EXPECT_EQ(summary.todayValue, 0);
    EXPECT_EQ(summary.windowDays, 30);
    EXPECT_TRUE(summary.daily.empty());
    EXPECT_TRUE(summary.isEstimate);
    EXPECT_FALSE(summary.reportsToday || summary.isApproximate || summary.reportsTokens);
    EXPECT_EQ(summary.source, "Datadog's estimated cost for this month, which it notes can lag 72 hours");
    EXPECT_EQ(summary.currencyCode, "USD");
}

TEST_F(DatadogFetch, theMonthAskedForIsTheUTCMonth) {
    // 20:00 at seven hours behind UTC is 03:00 on 1 October in UTC, so a month taken from the
    // local date would ask for 2026-09.
    context.now = dateAt("2026-09-30T20:00:00-07:00"); // already October in UTC
    http->enqueue(Reply::json(oneEntry));
    (void)fetch();
    EXPECT_EQ(test::queryOf(http->lastRequest()), (std::vector<URLQueryItem>{{"start_month", "2026-10"}}));
}

// A typed site is read or refused with its reason: the keys never go to the default site in place of
// one the user typed, nor anywhere the typed text merely ends like a site.
TEST_F(DatadogFetch, aTypedSiteChoosesTheHostOrStopsTheFetchWithItsReason) {
    struct Row {
        const char* site;
        // The host asked, or none when the site is refused before any request.
        std::optional<std::string> host;
    };
    const Row rows[] = {
        {"   ", "api.datadoghq.com"},
        {"https://DATADOGHQ.EU/", "api.datadoghq.eu"},
        {"HTTPS://datadoghq.eu", "api.datadoghq.eu"},
        {"http://datadoghq.eu", "api.datadoghq.eu"},
        {" us3.datadoghq.com\n", "api.us3.datadoghq.com"},
        {"app.datadoghq.eu", "api.datadoghq.eu"},
        {"https://app.us5.datadoghq.com//", "api.us5.datadoghq.com"},
        {"https://https://datadoghq.eu", "api.datadoghq.eu"},
        {"datadoghq.com", "api.datadoghq.com"},
        {"us3 datadoghq", std::nullopt},
        {"https://app.datadoghq.com/dashboard/abc-123/costs?from_ts=1", std::nullopt},
        {"example.com", std::nullopt},
        {"evildatadoghq.com", std::nullopt},
        {"datadoghq.com.evil.example", std::nullopt},
        {"ddog-gov.com", std::nullopt},
        {"evil.example/x.datadoghq.com", std::nullopt},
        {"evil.example?.datadoghq.eu", std::nullopt},
        {"evil.example#.datadoghq.com", std::nullopt},
        {"evil.example@us3.datadoghq.com", std::nullopt},
        {"evil.example:443.datadoghq.com", std::nullopt},
        {"évil.datadoghq.com", std::nullopt},
        {"datadoghq.eü", std::nullopt},
        {"\xE2\x84\xAA.datadoghq.com", std::nullopt}, // KELVIN SIGN, which Unicode lower-cases to "k"
        {"evil example.datadoghq.com", std::nullopt},
        {".datadoghq.com", std::nullopt},
        {"us3..datadoghq.com", std::nullopt},
        {"datadoghq.eu.", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.site);
        // Without a new client, the zero count expected of a refused row would include the
        // requests of the rows before it.
        reset();
        context.overrides = {{"site", row.site}};
        // The static check and the fetch must agree on each row: a complaint exactly when no host
        // is expected. Blank text draws no complaint, because it means the default site.
        EXPECT_EQ(DatadogStrategy::siteComplaint(row.site).has_value(), !row.host);
        if (!row.host) {
            const std::optional<ProviderError> error = test::fetchError(DatadogStrategy(), context);
            ASSERT_TRUE(error);
            EXPECT_TRUE(error->isMissingSetting()) << error->what();
            // The reason is the forms' own sentence about what was typed.
            EXPECT_NE(std::string(error->what()).find(*DatadogStrategy::siteComplaint(row.site)), std::string::npos);
            EXPECT_EQ(http->requestCount(), 0u);
            continue;
        }
        // The reply is queued only for accepted rows; a refused row has to stop before it would
        // need one.
        http->enqueue(Reply::json(oneEntry));
        EXPECT_EQ(fetch().used, 1);
        const auto request = http->lastRequest();
        EXPECT_FALSE(request.refused);
        EXPECT_EQ(request.request.url.host(), *row.host);
        EXPECT_EQ(test::addressOf(request), "https://" + *row.host + "/api/v2/usage/estimated_cost");
    }
    // Text with a path gets its own wording, since the user probably pasted a page's address.
    // Other refused text gets the general sentence, and both quote what was typed.
    EXPECT_EQ(DatadogStrategy::siteComplaint("https://app.datadoghq.com/dashboard/abc-123"),
              "“https://app.datadoghq.com/dashboard/abc-123” is the address of a page, not a site. Type only the "
              "site, such as us3.datadoghq.com or datadoghq.eu.");
    EXPECT_EQ(DatadogStrategy::siteComplaint("us3 datadoghq"),
              "“us3 datadoghq” is not a Datadog site. Type only the site, such as us3.datadoghq.com or datadoghq.eu.");
}

TEST(DatadogCost, productsTotalsAndMissingFields) {
    struct Row {
        const char* name;
        const char* body;
        DatadogStrategy::Cost expected;
    };
    // The expected values are the total, the organisation and the leading product. Charges rank
    // products but add nothing to the total, so the first row expects 0 while "rum" leads with 5 +
    // 3 = 8 against 7 for "logs". Equal products keep the order of the answer, so "zeta" beats
    // "alpha". Numbers written as text count: "2.5" and 1 give 3.5, and the organisation 7 is
    // passed over because it is not text. An entry without a usable cost is worth 0 and is not an
    // error.
    const Row rows[] = {
        {"a product without a total row sums its rows",
         R"({"data":[{"attributes":{"charges":[{"product_name":"rum","charge_type":"on_demand","cost":5},
            {"product_name":"rum","cost":3},{"product_name":"logs","charge_type":"total","cost":7}]}}]})",
         {0, std::nullopt, "rum"}},
        {"equal products: the one met first",
         R"({"data":[{"attributes":{"charges":[{"product_name":"zeta","cost":2},{"product_name":"alpha","cost":2}]}}]})",
         {0, std::nullopt, "zeta"}},
        {"a charge without a cost still names its product",
         R"({"data":[{"attributes":{"charges":[{"product_name":"ci","charge_type":"total"}]}}]})",
         {0, std::nullopt, "ci"}},
        {"every entry without attributes",
         R"({"data":[{"id":"1"},{"id":"2","attributes":"x"}]})",
         {0, std::nullopt, std::nullopt}},
        {"numbers as text, the organisation from the first entry naming one",
         R"({"data":[{"attributes":{"total_cost":"2.5","org_name":7}},{"attributes":{"total_cost":1,"org_name":"B"}},
            {"attributes":{"org_name":"C"}}]})",
         {3.5, "B", std::nullopt}},
        {"mistyped fields",
         R"({"data":[{"attributes":{"total_cost":[1],"charges":{"product_name":"x"}}},
            {"attributes":{"charges":[{"product_name":["x"],"cost":1}, 4]}}]})",
         {0, std::nullopt, std::nullopt}},
        {"text beyond a double",
         R"({"data":[{"attributes":{"total_cost":"1e999"}}]})",
         {0, std::nullopt, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string body = row.body;
        EXPECT_EQ(DatadogStrategy::cost(HTTPResponse(200, {}, {body.begin(), body.end()})), row.expected);
    }
}

TEST_F(DatadogFetch, errors) {
    for (const test::StatusCase& row : test::statusCases("Datadog", now)) {
        SCOPED_TRACE(row.name);
        reset();
        http->enqueue(row.reply);
        EXPECT_EQ(failure(), row.expected);
    }

    // These two are valid JSON, but their top level is not an object, so they must end in the same
    // error as a body that cannot be parsed.
    std::vector<std::pair<std::string, std::string>> bodies = {{"an array", R"([{"attributes":{}}])"},
                                                               {"null", "null"}};
    for (const auto& entry : test::unreadableBodies()) {
        bodies.emplace_back(entry);
    }
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        reset();
        http->enqueue(Reply::json(body));
        EXPECT_EQ(failure(), ProviderError::parseFailed("Datadog", "the response was not a JSON object"));
    }

    const ProviderError noCost = ProviderError::notAvailable(
        "Datadog", "no cost was returned. This endpoint serves parent level organizations only, so a "
                   "sub-organization's keys get an empty answer.");
    // A missing, empty or mistyped list reads as no cost. In the last body one stray number spoils
    // the list: the entry worth 1 beside it is not counted.
    for (const char* body : {R"({"data":[]})", R"({"meta":{}})", R"({"data":{"attributes":{}}})",
                             R"({"data":[{"attributes":{"total_cost":1}}, 2]})"}) {
        SCOPED_TRACE(body);
        reset();
        http->enqueue(Reply::json(body));
        EXPECT_EQ(failure(), noCost);
    }

    reset();
    // Each total fits in a double, whose largest value is about 1.8e308, but their sum of 3.4e308
    // does not. The fetch must fail rather than report infinity.
    http->enqueue(
        Reply::json(R"({"data":[{"attributes":{"total_cost":1.7e308}},{"attributes":{"total_cost":1.7e308}}]})"));
    EXPECT_EQ(failure(), ProviderError::parseFailed("Datadog", "the figures were too large to read"));

    reset();
    // A failure of the client itself passes through with its own type and is not turned into a
    // ProviderError.
    http->enqueue(Reply::error(HTTPAPIError::hostNotAllowed("api.example.com")));
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

TEST_F(DatadogFetch, bothKeysAreNeededBeforeAnythingIsSent) {
    const ProviderError noAPIKey = ProviderError::missingCredentials("Datadog", "Paste a Datadog API key.");
    const ProviderError noApplicationKey =
        ProviderError::missingCredentials("Datadog", "Add an application key. Datadog's cost API needs both keys.");
    // A key of nothing but spaces or line breaks counts as missing, and the message names the key
    // that is needed.
    const std::tuple<std::optional<std::string>, std::optional<std::string>, ProviderError> rows[] = {
        {std::nullopt, "dd-app", noAPIKey},
        {"  ", "dd-app", noAPIKey},
        {"dd-api", std::nullopt, noApplicationKey},
        {"dd-api", "\n", noApplicationKey},
    };
    for (const auto& [apiKey, applicationKey, expected] : rows) {
        context.secret = apiKey;
        context.secondarySecret = applicationKey;
        EXPECT_EQ(failure(), expected);
    }
    // The client is never replaced in this test, so the zero covers all four rows.
    EXPECT_EQ(http->requestCount(), 0u);
}

} // namespace
} // namespace tw
