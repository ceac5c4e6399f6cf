// What every credit and quota provider shares: the one request with the trimmed key, the mapping of
// unsuccessful statuses, unreadable bodies, and a run through the fetcher with a stored key.
#include "Foundation/URLComponents.hpp"
#include "HostAPI/NullLogger.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/Balances/BalanceFetch.hpp"
#include "TallywickCoreTests/Providers/Balances/BalanceProviderRows.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace tw {
namespace {

using test::BalanceFetch;
using test::Reply;

// Puts every row of balanceProviderRows() through the same four tests, so what is checked here has
// to hold for all the providers in the table. The fixture turns the current row into a descriptor,
// an error name and a recorded body. Three tests hand one scripted reply to a BalanceFetch and
// look at the snapshot or ProviderError that comes back. The last one builds a UsageFetcher over
// an in-memory keychain and scripted HTTP, to cover the key lookup as well.
class BalanceProvider : public ::testing::TestWithParam<test::BalanceProviderRow> {
protected:
    const ProviderDescriptor& descriptor() const { return GetParam().descriptor(); }
    std::string name() const { return std::string(GetParam().name); }
    // The recorded good answer is also raw material for bad ones: unreadableBodiesAreParseFailures
    // cuts it in half and wraps it in an array.
    std::string body() const { return test::providerFixture(GetParam().stem, GetParam().fixture); }
};

TEST_P(BalanceProvider, sendsOneGetWithTheTrimmedKey) {
    const test::BalanceProviderRow& row = GetParam();
    BalanceFetch fetch(descriptor());
    ASSERT_TRUE(std::holds_alternative<UsageSnapshot>(fetch.run(Reply::json(body()))));
    // Exactly one request also rules out a retry or a second lookup. The assertion is fatal
    // because lastRequest() below needs a request to return.
    ASSERT_EQ(fetch.http->requestCount(), 1u);
    const test::RecordedRequest sent = fetch.http->lastRequest();
    EXPECT_EQ(sent.method(), "GET");
    EXPECT_EQ(sent.request.timeout, 15);
    EXPECT_FALSE(sent.request.body.has_value());
    EXPECT_EQ(sent.allowedHosts, descriptor().allowedHosts);

    const std::string key(BalanceFetch::key);
    // The expected headers are compared as a whole map further down, so an unexpected extra header
    // fails the test, as does a key sent in a header by a provider that should use the query.
    std::map<std::string, std::string> headers{{"Accept", "application/json"}};
    URLComponents parts(sent.request.url);
    if (row.queryItem) {
        ASSERT_TRUE(parts.queryItems.has_value());
        // This compares the decoded query and so proves the value and that it is the only item.
        // Decoding hides how the key was written, which is why the raw URL is searched as well.
        EXPECT_EQ(*parts.queryItems, (std::vector<URLQueryItem>{{row.queryItem, key}}));
        // "+" would read as a blank on the server, "/" and "=" would end the value.
        EXPECT_NE(sent.url().find("=k-123%2B%2F%3D"), std::string::npos) << sent.url();
    } else {
        EXPECT_FALSE(parts.queryItems.has_value()) << sent.url();
        // A row without a query item must name a key header, since a null one cannot be turned
        // into a string here. "Authorization" expects "Bearer " before the key, while any other
        // header expects the bare key.
        headers.emplace(row.keyHeader, row.keyHeader == std::string("Authorization") ? "Bearer " + key : key);
    }
    EXPECT_EQ(sent.request.headers, headers);
    // With the query removed, both kinds of row can be compared with the same plain address.
    parts.queryItems.reset();
    EXPECT_EQ(parts.string(), row.address);
    // The documented endpoint is the address the request is built on, on the one allowed host.
    ASSERT_EQ(descriptor().endpoints.size(), 1u);
    EXPECT_EQ(descriptor().endpoints[0].method, "GET");
    EXPECT_EQ(descriptor().endpoints[0].url, row.address);
    EXPECT_EQ(descriptor().allowedHosts, std::vector<std::string>{*sent.request.url.host()});
}

TEST_P(BalanceProvider, statusesOtherThan200AreErrors) {
    // The moment is not passed to fetch.run(), so it has to agree with the one BalanceFetch works
    // with: "120" seconds must come out as 12:02:00Z.
    const Date now = test::dateAt("2026-09-16T12:00:00Z");
    struct Case {
        const char* name;
        Reply reply;
        ProviderError expected;
    };
    // The expected errors fix the details too. The header name matches in either case, "inf" gives
    // no retry time instead of an endless wait, and the 403 text is trimmed with its line break
    // turned into a blank.
    const Case cases[] = {
        {"401", Reply::status(401, R"({"error":"Unauthorized"})"), ProviderError::invalidCredentials(name())},
        {"403 without a body", Reply::status(403),
         ProviderError::insufficientPermissions(name(), "the API refused this key")},
        {"403 with a body", Reply::status(403, "  Scope\nbilling:read required  "),
         ProviderError::insufficientPermissions(name(), "Scope billing:read required")},
        {"429 with seconds", Reply::status(429, "", {{"retry-after", "120"}}),
         ProviderError::rateLimited(name(), now.addingTimeInterval(120))},
        {"429 with a date", Reply::status(429, "", {{"Retry-After", "Wed, 16 Sep 2026 12:30:00 GMT"}}),
         ProviderError::rateLimited(name(), test::dateAt("2026-09-16T12:30:00Z"))},
        {"429 without a usable time", Reply::status(429, "", {{"Retry-After", "inf"}}),
         ProviderError::rateLimited(name(), std::nullopt)},
        // Success codes other than 200 are no success: the body is quoted, not read.
        {"202", Reply::status(202, R"({"queued":true})"), ProviderError::apiError(name(), 202, R"({"queued":true})")},
        {"204", Reply::status(204), ProviderError::apiError(name(), 204, std::nullopt)},
        // A server that echoes the request has the key blanked out of the quoted excerpt.
        {"500 quoting the request", Reply::status(500, R"({"error":"no route for /v1?key=k-123+/="})"),
         ProviderError::apiError(name(), 500, R"({"error":"no route for /v1?key=<redacted>"})")},
        {"503 without a body", Reply::status(503), ProviderError::apiError(name(), 503, std::nullopt)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new BalanceFetch for each case keeps replies and requests of one case out of the next.
        BalanceFetch fetch(descriptor());
        const auto outcome = fetch.run(c.reply);
        const auto* error = std::get_if<ProviderError>(&outcome);
        ASSERT_NE(error, nullptr) << "a snapshot from a failed reply";
        EXPECT_EQ(*error, c.expected) << error->what();
    }
}

TEST_P(BalanceProvider, unreadableBodiesAreParseFailures) {
    const std::string good = body();
    // 300 nested arrays are well-formed JSON, so only a depth limit can refuse them. Typed rows
    // show this: they expect the "not valid JSON" text, not the "unexpected type at root" of a
    // shallow array.
    std::string deep(300, '[');
    deep += std::string(300, ']');
    struct Case {
        const char* name;
        std::string body;
        // The detail of a leniently read body, and of a typed record.
        const char* lenient;
        const char* typed;
    };
    const char* notAnObject = "the response was not a JSON object";
    const char* notJSON = "The given data was not valid JSON.";
    // Typed records tell broken JSON from valid JSON of the wrong shape, while lenient reading
    // gives one text for both. 1e400 counts as broken because a double ends near 1.8e308.
    const Case cases[] = {
        {"not JSON", "<html>Bad gateway</html>", notAnObject, notJSON},
        {"truncated", good.substr(0, good.size() / 2), notAnObject, notJSON},
        {"empty", "", notAnObject, notJSON},
        {"invalid UTF-8", "{\"plan\":\"\xff\xfe\"}", notAnObject, notJSON},
        {"nested too deep", deep, notAnObject, notJSON},
        {"a number too large for a double", R"({"balance":1e400})", notAnObject, notJSON},
        {"an array at the top", "[" + good + "]", notAnObject, "unexpected type at root"},
        {"a string at the top", R"("12.5")", notAnObject, "unexpected type at root"},
        {"null", "null", notAnObject, "null value at root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BalanceFetch fetch(descriptor());
        const auto outcome = fetch.run(Reply::json(c.body));
        const auto* error = std::get_if<ProviderError>(&outcome);
        ASSERT_NE(error, nullptr) << "a snapshot from an unreadable body";
        EXPECT_EQ(*error, ProviderError::parseFailed(name(), GetParam().typed ? c.typed : c.lenient)) << error->what();
    }
}

TEST_P(BalanceProvider, runsThroughTheFetcherWithTheStoredKey) {
    auto keychain = std::make_shared<test::InMemoryKeychain>();
    auto http = std::make_shared<test::ScriptedHTTP>();
    // The environment is empty and there is no request log, which leaves the keychain item as the
    // source of the key.
    const UsageFetcher fetcher(keychain, http, std::make_shared<NullLogger>(), Environment{}, nullptr);
    AccountConfig account;
    account.id = *UUID::fromString("9B2F4C11-7D3E-4A5B-8C6D-1E2F3A4B5C6D");
    account.providerID = descriptor().id;
    account.label = "Ops";
    const Date now = test::dateAt("2026-09-16T12:00:00Z");
    // Everything is captured by reference and no argument varies, so the two fetches below differ
    // only in what the keychain holds at the time.
    const auto fetch = [&] {
        return fetcher.fetch(account, false, RefreshReason::scheduled, std::nullopt, std::nullopt, now, 30,
                             std::nullopt);
    };

    keychain->store(account.keychainReference(), "  k-123+/=\n");
    http->enqueue(Reply::json(body()));
    const FetchOutcome stored = fetch();
    ASSERT_TRUE(stored.isSuccess()) << (stored.error ? stored.error->what() : "");
    EXPECT_EQ(stored.snapshot->providerID, descriptor().id);
    EXPECT_EQ(stored.snapshot->accountID, account.id);
    // One attempt is expected, under the id of the descriptor's first strategy, marked as
    // successful and without a message.
    EXPECT_EQ(stored.attempts,
              (std::vector<FetchOutcome::Attempt>{{descriptor().strategies[0]->id(), true, std::nullopt}}));
    ASSERT_EQ(http->requestCount(), 1u);
    EXPECT_EQ(http->lastRequest().allowedHosts, descriptor().allowedHosts);

    // A blank item is no key: the fetch ends before anything is sent.
    keychain->store(account.keychainReference(), " \t\n");
    const FetchOutcome blank = fetch();
    ASSERT_NE(blank.as<ProviderError>(), nullptr);
    EXPECT_EQ(*blank.as<ProviderError>(), ProviderError::missingCredentials(name(), "Paste a " + name() + " API key."));
    // The count is still the one from the first fetch, which proves that the blank key sent
    // nothing.
    EXPECT_EQ(http->requestCount(), 1u);
}

// The stem becomes part of the test name, so GoogleTest needs it to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Providers, BalanceProvider, ::testing::ValuesIn(test::balanceProviderRows()),
                         [](const auto& info) { return std::string(info.param.stem); });

} // namespace
} // namespace tw
