// The table-driven balance family: requests, readings and errors.
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleBalanceStrategy.hpp"
#include "Providers/Shared/SimpleRequest.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/TestDates.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tw {
namespace {

// A member that reads {"balance": …, "limit": …, "used": …, "unit": …} from its own host.
SimpleBalanceSpec exampleSpec(std::function<BalanceReading(const HTTPResponse&)> parse = nullptr) {
    SimpleBalanceSpec spec;
    spec.id = ProviderID::poe;
    spec.name = "Poe";
    spec.unit = UsageUnit::credits;
    spec.field = CredentialField{"API key", "pk-…", "", std::nullopt, false, {}};
    spec.endpointDisplayURL = "https://api.example.com/balance";
    spec.endpointPurpose = "Points left";
    spec.allowedHosts = {"api.example.com"};
    spec.minimumRefresh = 300;
    spec.request = SimpleRequest::bearer(*URL::make("https://api.example.com/balance"));
    // The callback is captured by value, because the spec outlives this function's parameter.
    spec.parse = [parse](const HTTPResponse& response, const FetchContext&) {
        // An empty std::function tests false, so a spec made without an argument uses the JSON
        // reading below.
        if (parse) {
            return parse(response);
        }
        const BalanceJSON::Object object = BalanceJSON::object(response, "Poe");
        BalanceReading reading;
        // Only the balance is required, and its absence ends the fetch with a parse error. The
        // limit and used amounts may be missing.
        reading.remaining = BalanceJSON::require(BalanceJSON::number(object, "balance"), "Poe", "balance");
        reading.limit = BalanceJSON::number(object, "limit");
        reading.used = BalanceJSON::number(object, "used");
        // A missing unit compares unequal to "usd", so the reading then carries no unit of its own
        // and the snapshot shows the spec's credits.
        if (BalanceJSON::string(object, "unit") == "usd") {
            reading.unit = UsageUnit::usd;
        }
        return reading;
    };
    return spec;
}

// A context ready to fetch. Its HTTP double is shared with the test, which queues replies before
// the fetch and inspects the requests afterwards.
struct Fixture {
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    FetchContext context;

    Fixture() {
        context.accountID = *UUID::fromString("6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
        context.label = "Work";
        // The blanks, tab and line break around the key are deliberate: the request must carry
        // only "pk-123".
        context.secret = " \tpk-123\n ";
        context.allowedHosts = {"api.example.com"};
        context.http = http;
        // A fixed time makes fetchedAt and the retry time of a 429 exact values to compare with.
        context.now = test::dateAt("2025-06-01T12:00:00Z");
        context.windowDays = 30;
    }
};

TEST(SimpleBalanceSpec, descriptorHasOneBalanceStrategyOnTheCostSide) {
    const ProviderDescriptor descriptor = exampleSpec().descriptor();
    EXPECT_EQ(descriptor.id, ProviderID::poe);
    EXPECT_EQ(descriptor.displayName, "Poe");
    EXPECT_EQ(descriptor.ledgerSide, LedgerSide::cost);
    EXPECT_TRUE(descriptor.credentialKind.isApiKey());
    EXPECT_EQ(descriptor.credentialKind.primaryField()->placeholder, "pk-…");
    ASSERT_EQ(descriptor.endpoints.size(), 1u);
    // The display text puts the method in front of the spec's endpoint URL.
    EXPECT_EQ(descriptor.endpoints[0].display(), "GET https://api.example.com/balance");
    EXPECT_EQ(descriptor.minimumRefreshInterval, 300);
    // The spec sets none of these three options, so the descriptor must leave them off.
    EXPECT_FALSE(descriptor.hostFromOverrideKey.has_value());
    EXPECT_FALSE(descriptor.credentialComplaint.has_value());
    EXPECT_FALSE(descriptor.reportsWindowAsRange);
    ASSERT_EQ(descriptor.strategies.size(), 1u);
    // The strategy's id is the provider's id with ".balance" after it, and the snapshot later
    // repeats it as its source label.
    EXPECT_EQ(descriptor.strategies[0]->id(), "poe.balance");
    EXPECT_EQ(descriptor.strategies[0]->displayName(), "Balance API");
}

TEST(SimpleBalanceStrategy, usedAndUnitFromTheReading) {
    struct Row {
        const char* body;
        double used;
        std::optional<double> limit;
        UsageUnit unit;
    };
    // A used amount in the reply wins: 5 stays 5 although 100 - 40 is 60. Otherwise it is the
    // limit minus the balance, held at 0 when the balance of 120 exceeds the limit of 100. Without
    // a limit there is nothing to subtract from, so it is 0.
    const Row rows[] = {
        {R"({"balance":40,"limit":100})", 60, 100, UsageUnit::credits},
        {R"({"balance":120,"limit":100})", 0, 100, UsageUnit::credits},
        {R"({"balance":"12.5"})", 0, std::nullopt, UsageUnit::credits},
        {R"({"balance":40,"limit":100,"used":5})", 5, 100, UsageUnit::credits},
        {R"({"balance":3,"unit":"usd"})", 0, std::nullopt, UsageUnit::usd},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        // A fresh fixture for each row keeps replies and recorded requests from carrying over.
        Fixture f;
        f.http->enqueue(test::Reply::json(row.body));
        const UsageSnapshot snapshot = SimpleBalanceStrategy(exampleSpec()).fetch(f.context);
        EXPECT_EQ(snapshot.used, row.used);
        EXPECT_EQ(snapshot.limit, row.limit);
        EXPECT_EQ(snapshot.unit, row.unit);
        EXPECT_EQ(snapshot.accountID, f.context.accountID);
        EXPECT_EQ(snapshot.providerID, ProviderID::poe);
        EXPECT_EQ(snapshot.fetchedAt, f.context.now);
        EXPECT_EQ(snapshot.sourceLabel, "poe.balance");
        EXPECT_FALSE(snapshot.spendSummary.has_value());
        // The key goes out trimmed, to the allowed hosts only.
        EXPECT_EQ(f.http->lastRequest().header("Authorization"), "Bearer pk-123");
        EXPECT_EQ(f.http->lastRequest().allowedHosts, f.context.allowedHosts);
    }
}

TEST(SimpleBalanceStrategy, errorsBeforeAndAfterTheRequest) {
    // Must equal the fixture's time, since the 429 row expects a retry time 60 seconds after it.
    const Date now = test::dateAt("2025-06-01T12:00:00Z");
    struct Row {
        const char* name;
        std::optional<test::Reply> reply;
        ProviderError expected;
        bool reachesParser = false;
    };
    // Statuses other than 200 are turned into errors before parsing, even a 201 with a readable
    // balance. Where the body is empty, the 403 gets a stock reason and the 204 has no excerpt.
    // The last three rows are status 200 and fail in the parser itself.
    const Row rows[] = {
        {"401", test::Reply::status(401), ProviderError::invalidCredentials("Poe")},
        {"403 blank", test::Reply::status(403),
         ProviderError::insufficientPermissions("Poe", "the API refused this key")},
        {"429", test::Reply::status(429, "", {{"Retry-After", "60"}}),
         ProviderError::rateLimited("Poe", now.addingTimeInterval(60))},
        {"201 is no success", test::Reply::status(201, R"({"balance":1})"),
         ProviderError::apiError("Poe", 201, R"({"balance":1})")},
        {"204", test::Reply::status(204), ProviderError::apiError("Poe", 204, std::nullopt)},
        {"not an object", test::Reply::json("[1]"),
         ProviderError::parseFailed("Poe", "the response was not a JSON object"), true},
        {"not JSON", test::Reply::json("{"), ProviderError::parseFailed("Poe", "the response was not a JSON object"),
         true},
        {"balance missing", test::Reply::json(R"({"limit":3})"),
         ProviderError::parseFailed("Poe", "balance was missing or not a number"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.http->enqueue(*row.reply);
        int parsed = 0;
        SimpleBalanceSpec spec = exampleSpec();
        // The original parser is copied before spec.parse is replaced. Calling spec.parse from
        // inside the wrapper would make it call itself without end.
        const auto inner = spec.parse;
        // Capturing by reference is enough, as the counter and the inner parser live until the end
        // of the loop pass in which the fetch runs.
        spec.parse = [&](const HTTPResponse& r, const FetchContext& c) {
            ++parsed;
            return inner(r, c);
        };
        try {
            (void)SimpleBalanceStrategy(spec).fetch(f.context);
            // Records a failure without leaving the test, so the parser count below is still
            // checked.
            ADD_FAILURE() << "fetched";
        } catch (const ProviderError& error) {
            EXPECT_EQ(error, row.expected) << error.what();
        }
        EXPECT_EQ(parsed, row.reachesParser ? 1 : 0) << "only status 200 reaches the parser";
    }

    // No key, or only blanks: nothing is sent.
    for (const std::optional<std::string>& key : {std::optional<std::string>(), std::optional<std::string>("   ")}) {
        Fixture f;
        // Both a missing key and one that is empty after trimming must end in the same message.
        f.context.secret = key;
        try {
            (void)SimpleBalanceStrategy(exampleSpec()).fetch(f.context);
            ADD_FAILURE() << "fetched without a key";
        } catch (const ProviderError& error) {
            EXPECT_EQ(error, ProviderError::missingCredentials("Poe", "Paste a Poe API key."));
        }
        // The count shows that the check comes before the request and not after a refused one.
        EXPECT_EQ(f.http->requestCount(), 0u);
    }

    // Errors of the HTTP client pass unchanged.
    Fixture f;
    // The fetch must throw HTTPAPIError itself, not a ProviderError wrapped around it.
    f.http->enqueue(test::Reply::error(HTTPAPIError::timedOut()));
    EXPECT_THROW((void)SimpleBalanceStrategy(exampleSpec()).fetch(f.context), HTTPAPIError);
}

TEST(SimpleRequest, buildersPlaceTheKey) {
    const URL url = *URL::make("https://api.example.com/v1/credits");
    // Each builder takes the fixed parts first and returns a function that takes the key, so a
    // spec can hold the request before any key is known.
    const HTTPRequest bearer = SimpleRequest::bearer(url)("k1");
    EXPECT_EQ(bearer.method, "GET");
    EXPECT_EQ(bearer.timeout, 15);
    EXPECT_FALSE(bearer.body.has_value());
    EXPECT_EQ(bearer.headers,
              (std::map<std::string, std::string>{{"Accept", "application/json"}, {"Authorization", "Bearer k1"}}));

    // A custom header carries the key exactly as given, with its inner space and without a
    // "Bearer" prefix.
    const HTTPRequest header = SimpleRequest::header("X-Api-Key", url)("k 2");
    EXPECT_EQ(header.headers,
              (std::map<std::string, std::string>{{"Accept", "application/json"}, {"X-Api-Key", "k 2"}}));
    EXPECT_EQ(header.url, url);
    // A builder that names "Accept" itself keeps its own value.
    EXPECT_EQ(SimpleRequest::header("Accept", url)("text/plain").headers,
              (std::map<std::string, std::string>{{"Accept", "text/plain"}}));

    // The query already in the URL is kept and the key is added after it. No header holds the key
    // in this form.
    const HTTPRequest query =
        SimpleRequest::query("https://api.example.com/v1/account?format=json", "api_key")("a+b&c");
    EXPECT_EQ(query.headers, (std::map<std::string, std::string>{{"Accept", "application/json"}}));
    const URLComponents parts(query.url);
    ASSERT_TRUE(parts.queryItems.has_value());
    EXPECT_EQ(*parts.queryItems, (std::vector<URLQueryItem>{{"format", "json"}, {"api_key", "a+b&c"}}));
    // The encoding matters: a bare "&" would end the value after "a+b", and servers that read form
    // encoding take a bare "+" as a space.
    EXPECT_EQ(query.url.absoluteString(), "https://api.example.com/v1/account?format=json&api_key=a%2Bb%26c");

    // Building and calling stand in one expression, so the test does not fix which of the two
    // throws.
    EXPECT_THROW((void)SimpleRequest::query("not a url", "key")("k"), Error);
}

TEST(BalanceJSON, walksKeyPathsLeniently) {
    const BalanceJSON::Object object =
        nlohmann::json::parse(R"({"data":{"amount":"12.5","n":3,"s":"x","list":[1]},"flag":true,"list":[{"a":1}]})");
    // The keys after the object form a path, walked one object at a time. Text that holds a number
    // is read as that number.
    EXPECT_EQ(BalanceJSON::number(object, "data", "amount"), 12.5);
    EXPECT_EQ(BalanceJSON::number(object, "data", "n"), 3);
    // A boolean is accepted as a number too, true as 1.
    EXPECT_EQ(BalanceJSON::number(object, "flag"), 1);
    EXPECT_EQ(BalanceJSON::number(object, "list", "a"), std::nullopt) << "a list is not an object";
    EXPECT_EQ(BalanceJSON::number(object, "data", "missing"), std::nullopt);
    EXPECT_EQ(BalanceJSON::number(object, "data", "s"), std::nullopt);
    // A path that ends on an object has no number.
    EXPECT_EQ(BalanceJSON::number(object, "data"), std::nullopt);
    // A null value and an absent object both give no number, so callers can pass on an optional
    // object unchecked.
    EXPECT_EQ(BalanceJSON::number(nullptr, "data"), std::nullopt);
    EXPECT_EQ(BalanceJSON::number(std::optional<BalanceJSON::Object>(), "data"), std::nullopt);

    EXPECT_EQ(BalanceJSON::string(object, "data", "s"), "x");
    EXPECT_EQ(BalanceJSON::string(object, "data", "n"), std::nullopt) << "numbers are not text";
    // Text comes back as written, so the same "12.5" serves both as a number and as text.
    EXPECT_EQ(BalanceJSON::string(object, "data", "amount"), "12.5");

    // Text that spells no finite number is treated as missing. "1e999" looks like an ordinary
    // number but is beyond the range of a double.
    const auto nonFinite = nlohmann::json::parse(R"({"a":"nan","b":"inf","c":"1e999"})");
    for (const char* key : {"a", "b", "c"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(BalanceJSON::number(nonFinite, key), std::nullopt);
    }

    // A present value passes through unchanged. An absent one becomes a parse error that names the
    // provider and the field, as the example parser relies on for its balance.
    EXPECT_EQ(BalanceJSON::require(2.0, "Poe", "balance"), 2.0);
    try {
        (void)BalanceJSON::require(std::nullopt, "Poe", "balance");
        FAIL();
    } catch (const ProviderError& error) {
        EXPECT_EQ(error, ProviderError::parseFailed("Poe", "balance was missing or not a number"));
    }
}

} // namespace
} // namespace tw
