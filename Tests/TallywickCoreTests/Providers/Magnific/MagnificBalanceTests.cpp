// Magnific's balance over MCP: which stored grant is used, when it is renewed, what a failed renewal
// means for the account, the snapshot of the tool's answer and the usage summary beside it.
#include "Config/AccountConfig.hpp"
#include "Providers/Magnific/MagnificBalanceStrategy.hpp"
#include "Providers/Magnific/MagnificDescriptor.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/MCP/MCPError.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"
#include "TallywickCoreTests/Providers/Magnific/MagnificTesting.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;

// Each test starts from a grant without an expiry whose token access-0 the fake server accepts. A
// test changes the grant or scripts the token endpoint, calls fetch() or failure(), then reads the
// outcome back from the request history, the keychain and the logger. Members are built in the
// order they are declared, and that order matters: mcp needs http, context needs http and now, and
// secondaryItem needs the account id in context.
class MagnificBalance : public ::testing::Test {
protected:
    // The usage figures are grouped by day, so the zone is pinned. In June London is one hour
    // ahead of UTC, which puts the fixed time below at 13:00 on 1 June, the date the usage answer
    // carries.
    const TimeZone::ScopedOverride zone{"Europe/London"};
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    std::shared_ptr<test::InMemoryKeychain> keychain = std::make_shared<test::InMemoryKeychain>();
    std::shared_ptr<test::CapturingLogger> logger = std::make_shared<test::CapturingLogger>();
    // The fake answers through this very http object, so the two have to be replaced together, as
    // reset() does.
    std::unique_ptr<test::FakeMagnificMCP> mcp = std::make_unique<test::FakeMagnificMCP>(*http);
    Date now = dateAt("2025-06-01T12:00:00Z");
    FetchContext context = test::providerContext(MagnificDescriptor::descriptor(), http, now, std::nullopt);
    std::string secondaryItem = AccountConfig::secondaryKeychainReference(context.accountID);

    // Runs before each test and again from reset(), so whatever is set here is also the starting
    // point of each table row that resets.
    void SetUp() override {
        context.keychain = keychain;
        context.logger = logger;
        mcp->accept("access-0");
        store(test::magnificGrant());
    }
    // The grant as the sign-in left it: in the context and in the keychain.
    void store(const MagnificGrant& grant) {
        // Context and keychain get the same text. A fetch reads the grant from one and writes a
        // renewal to the other, so a test can compare the two to see whether the stored item was
        // touched.
        context.secondarySecret = test::grantText(grant);
        keychain->store(secondaryItem, *context.secondarySecret);
    }
    // Gives a table row a fresh start, since the framework calls SetUp once per test and not once
    // per row. The new http drops scripted answers and the request history. The fake must be
    // rebuilt after it and context.http pointed at it, or the fetch would go on talking to the old
    // one.
    void reset() {
        http = std::make_shared<test::ScriptedHTTP>();
        mcp = std::make_unique<test::FakeMagnificMCP>(*http);
        context.http = http;
        keychain = std::make_shared<test::InMemoryKeychain>();
        context.keychain = keychain;
        // The logger object stays the same and is emptied instead, so after a reset its messages
        // are those of the current row.
        logger->clear();
        SetUp();
    }
    UsageSnapshot fetch() const { return MagnificBalanceStrategy().fetch(context); }
    // Runs a whole fetch and hands back the ProviderError it threw. Each call is a new fetch with
    // its own requests, and a different exception type, such as MCPError or HTTPAPIError, needs a
    // try block in the test instead.
    ProviderError failure() const {
        return test::providerErrorOf([&] { (void)fetch(); });
    }
    // Counts exact matches with the token endpoint since http was last replaced, so MCP and usage
    // requests do not disturb the number of renewals.
    std::size_t tokenRequests() const {
        std::size_t count = 0;
        for (const auto& request : http->requests()) {
            count += request.url() == test::magnificToken ? 1 : 0;
        }
        return count;
    }
    // Reads the keychain and not the context, because a renewal shows up in the stored item. Empty
    // when nothing is stored; text that is no grant makes the decoder throw.
    std::optional<MagnificGrant> storedGrant() const {
        const std::optional<std::string> text = keychain->stored(secondaryItem);
        return text ? std::optional(JSONDecoder{}.decode<MagnificGrant>(*text)) : std::nullopt;
    }
};

// The secondary secret is used if it decodes as a grant, otherwise the primary one is tried, and
// text that does not decode is skipped without an error. With "not json" second and a grant first
// the result is access-1; with an API key alone there is no grant.
TEST_F(MagnificBalance, theSecondGrantWinsAndWhatIsNoGrantIsPassedOver) {
    const std::string second = test::grantText(test::magnificGrant("access-2"));
    const std::string first = test::grantText(test::magnificGrant("access-1"));
    const struct {
        const char* name;
        std::optional<std::string> secondary;
        std::optional<std::string> primary;
        // The access token of the grant that should be chosen; absent when neither secret is a
        // grant.
        std::optional<std::string> token;
    } cases[] = {
        {"both read", second, first, "access-2"},
        {"the second is no grant", "not json", first, "access-1"},
        {"the second is empty", "", first, "access-1"},
        {"only the second", second, std::nullopt, "access-2"},
        {"the first is an API key", std::nullopt, "mg_key", std::nullopt},
        {"blanks around the JSON are JSON's own", " " + second + "\n", std::nullopt, "access-2"},
        {"neither", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set directly and not through store(), so the keychain still holds the access-0 grant.
        // The row with neither secret finds nothing all the same, which shows that the choice
        // rests on the context alone.
        context.secondarySecret = c.secondary;
        context.secret = c.primary;
        const std::optional<MagnificGrant> grant = MagnificBalanceStrategy::storedGrant(context);
        EXPECT_EQ(grant ? std::optional(grant->accessToken) : std::nullopt, c.token);
    }

    context.secondarySecret.reset();
    context.secret = "mg_key";
    // An API key alone gives notAvailable, not invalidCredentials: no sign-in was refused, there
    // simply was none, and the next strategy can use the key.
    EXPECT_EQ(failure(), ProviderError::notAvailable("Magnific", "not signed in, so no balance is available"));
    EXPECT_TRUE(MagnificBalanceStrategy().shouldFallback(failure())) << "the analytics strategy runs next";
    // Covers both failure() calls above: without a grant the fetch ends before it contacts the
    // token endpoint or the MCP server.
    EXPECT_EQ(http->requestCount(), 0u);
}

// A token is renewed ahead of use once now has reached its expiry less 60 seconds. With 61 s left
// that moment is still one second away, with 60 s left it has just come. A grant without an expiry
// is used as it is.
TEST_F(MagnificBalance, aTokenIsRenewedFromSixtySecondsBeforeItsExpiry) {
    const struct {
        const char* name;
        // Seconds from now to the expiry, negative for one that has passed; absent for a grant
        // without an expiry.
        std::optional<double> expiresIn;
        bool renewed;
    } cases[] = {
        {"61 s left", 61, false},
        {"60 s left", 60, true},
        {"expired an hour ago", -3600, true},
        {"no lifetime", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        const std::optional<Date> expiry =
            c.expiresIn ? std::optional(now.addingTimeInterval(*c.expiresIn)) : std::nullopt;
        store(test::magnificGrant("access-0", expiry));
        // The answer is scripted for each row, even where no renewal is due. An unwanted renewal
        // would therefore succeed, and it is the request count below that gives it away.
        http->enqueueFor(std::string(test::magnificToken), test::tokenAnswer("access-1"));
        // Both tokens are accepted, so the balance arrives either way and the list of tokens used
        // tells the rows apart.
        mcp->accept("access-1");

        const UsageSnapshot snapshot = fetch();
        EXPECT_EQ(snapshot.remaining, 300);
        EXPECT_EQ(tokenRequests(), c.renewed ? 1u : 0u);
        // Comparing the whole list also fixes the number of tool calls at one: the renewed token
        // is used in the same fetch, and the old one is not tried first.
        EXPECT_EQ(mcp->toolCallTokens(), (std::vector<std::string>{c.renewed ? "access-1" : "access-0"}));
        EXPECT_EQ(logger->contains("refreshed the OAuth grant for Ops"), c.renewed);
    }

    // The refresh asked for the stored grant's client and refresh token, with its resource.
    reset();
    // An expiry equal to now lies inside the 60 seconds, so the renewal comes before any MCP
    // message and is the first request in the history.
    store(test::magnificGrant("access-0", now));
    http->enqueueFor(std::string(test::magnificToken), test::tokenAnswer("access-1"));
    mcp->accept("access-1");
    (void)fetch();
    // The whole body is compared, which fixes the order of the parameters and the percent-encoding
    // of the resource as well. There is no client_secret because this grant has none.
    EXPECT_EQ(http->requests().front().bodyText(),
              "client_id=client-1&grant_type=refresh_token&refresh_token=refresh-0&resource=https%3A%2F%2Fmcp."
              "magnific.ai%2Fmcp");
}

// The renewed grant is the old one with the answer laid over it. A missing refresh token leaves
// refresh-0 in place, but a missing lifetime clears the expiry: the old time belonged to the old
// token, and keeping it would make the new one look expired at once and bring a renewal with each
// fetch.
TEST_F(MagnificBalance, aRenewedGrantKeepsWhatTheAnswerLeftOut) {
    const struct {
        const char* name;
        Reply answer;
        // The refresh token expected in the keychain afterwards: the answer's own, or the old
        // refresh-0 when the answer has none.
        std::optional<std::string> refreshToken;
        // 3600 seconds after now when the answer gives a lifetime, otherwise absent.
        std::optional<Date> expiresAt;
    } cases[] = {
        {"a complete answer", test::tokenAnswer("access-1"), "refresh-access-1", now.addingTimeInterval(3600)},
        {"no new refresh token", test::tokenAnswer("access-1", false), "refresh-0", now.addingTimeInterval(3600)},
        {"no lifetime", test::tokenAnswer("access-1", true, false), "refresh-access-1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        MagnificGrant old = test::magnificGrant("access-0", now);
        // The token answer never carries the client secret, so it must survive from the old grant,
        // or the next renewal would go out without it.
        old.clientSecret = "secret-1";
        store(old);
        http->enqueueFor(std::string(test::magnificToken), c.answer);
        mcp->accept("access-1");
        (void)fetch();

        // Starting from a copy of the old grant means that the client id, the secret, the
        // endpoints, the issuer and the resource are all checked as unchanged.
        MagnificGrant expected = old;
        expected.accessToken = "access-1";
        expected.refreshToken = c.refreshToken;
        expected.expiresAt = c.expiresAt;
        EXPECT_EQ(storedGrant(), expected);
        // A grant with a client secret sends it in the form body of the renewal.
        EXPECT_NE(http->requests().front().bodyText().find("client_secret=secret-1"), std::string::npos);
    }
    for (const std::string& message : logger->messages()) {
        EXPECT_EQ(message.find("access-1"), std::string::npos) << message;
        // The hyphen matters: it matches tokens such as refresh-0 and refresh-access-1 but not the
        // ordinary log text "refreshed the OAuth grant".
        EXPECT_EQ(message.find("refresh-"), std::string::npos) << message;
    }
}

// A token can be refused although nothing in the grant says it has expired. The fetch then renews
// once and repeats the call with the new token; a second refusal is thrown as it came, so a server
// that refuses each token cannot keep the fetch in a loop.
TEST_F(MagnificBalance, aRefusedTokenIsRenewedOnceThenTheRefusalStands) {
    // Without an expiry the token is tried as it is; the server's refusal brings the one renewal.
    http->enqueueFor(std::string(test::magnificToken), test::tokenAnswer("access-1"));
    // Overrides the acceptance of access-0 from SetUp.
    mcp->refuse("access-0");
    mcp->accept("access-1");
    EXPECT_EQ(fetch().remaining, 300);
    EXPECT_EQ(tokenRequests(), 1u);
    EXPECT_EQ(storedGrant()->accessToken, "access-1");

    // Refused again after the renewal: the refusal reaches the fetcher, which may try the usage API.
    reset();
    // After the reset access-1 is not accepted either, so the call fails both before and after the
    // renewal.
    mcp->refuse("access-0");
    http->enqueueFor(std::string(test::magnificToken), test::tokenAnswer("access-1"));
    try {
        (void)fetch();
        ADD_FAILURE() << "the fetch succeeded";
    } catch (const MCPError& error) {
        // The refusal is an MCPError and not a ProviderError, so failure() would not do here. It
        // allows a fallback, unlike a renewal that the token endpoint refuses.
        EXPECT_TRUE(error.isUnauthorized());
        EXPECT_TRUE(MagnificBalanceStrategy().shouldFallback(error));
    }
    EXPECT_EQ(tokenRequests(), 1u) << "nothing is retried beyond the one renewal";
}

// A new sign-in is asked for when renewing cannot work at all: no usable refresh token, no usable
// endpoint, or a 400 or 401 naming invalid_grant or invalid_client. Status and error code must
// both fit, so a 403 with invalid_grant and a bare 401 stay plain API errors. Those, rate limits,
// outages and unreadable answers leave the account signed in and let the next strategy run.
TEST_F(MagnificBalance, onlyADefiniteRefusalAsksForANewSignIn) {
    const ProviderError refused = ProviderError::invalidCredentials("Magnific");
    const struct {
        const char* name;
        std::optional<Reply> answer; // absent: nothing may be sent
        // Applied to the grant before it is stored. Rows decided by the answer leave it empty, and
        // since calling an empty std::function throws, it is tested first.
        std::function<void(MagnificGrant&)> change;
        ProviderError expected;
    } cases[] = {
        {"no refresh token", std::nullopt, [](MagnificGrant& g) { g.refreshToken.reset(); }, refused},
        {"an empty refresh token", std::nullopt, [](MagnificGrant& g) { g.refreshToken = ""; }, refused},
        {"a token endpoint that is no URL", std::nullopt, [](MagnificGrant& g) { g.tokenEndpoint = "not a url"; },
         refused},
        {"400 invalid_grant", Reply::status(400, R"({"error":"invalid_grant"})"), {}, refused},
        {"401 invalid_client", Reply::status(401, R"({"error":"invalid_client"})"), {}, refused},
        {"400 invalid_request",
         Reply::status(400, R"({"error":"invalid_request"})"),
         {},
         ProviderError::apiError("Magnific", 400, R"({"error":"invalid_request"})")},
        {"401 without an OAuth error", Reply::status(401), {}, ProviderError::apiError("Magnific", 401, std::nullopt)},
        {"403 invalid_grant is not a refusal of the grant",
         Reply::status(403, R"({"error":"invalid_grant"})"),
         {},
         ProviderError::apiError("Magnific", 403, R"({"error":"invalid_grant"})")},
        {"429 with a retry time",
         Reply::status(429, "", {{"Retry-After", "120"}}),
         {},
         ProviderError::rateLimited("Magnific", now.addingTimeInterval(120))},
        {"429 without", Reply::status(429), {}, ProviderError::rateLimited("Magnific", std::nullopt)},
        {"503",
         Reply::status(503, "down for maintenance"),
         {},
         ProviderError::apiError("Magnific", 503, "down for maintenance")},
        {"an unreadable 200",
         Reply::json(R"({"token":"x"})"),
         {},
         ProviderError::parseFailed("Magnific", "token response was not readable JSON")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // Expired as of now, so each row has to go through the renewal before anything else.
        MagnificGrant grant = test::magnificGrant("access-0", now);
        if (c.change) {
            c.change(grant);
        }
        store(grant);
        if (c.answer) {
            http->enqueueFor(grant.tokenEndpoint, *c.answer);
        }
        const ProviderError error = failure();
        EXPECT_EQ(error, c.expected);
        // Among these errors the refused sign-in is the one that stops the chain; the others pass
        // on to the analytics.
        EXPECT_EQ(MagnificBalanceStrategy().shouldFallback(error), !error.isInvalidCredentials());
        EXPECT_EQ(http->requestCount(), c.answer ? 1u : 0u) << "no MCP call after a failed renewal";
        // Even a refused grant stays where it is. After a 503 or a 429 the same refresh token is
        // needed for the next attempt, so a failed renewal must not erase or overwrite it.
        EXPECT_EQ(keychain->stored(secondaryItem), context.secondarySecret) << "the stored grant is kept";
    }
}

// Errors from the transport itself keep their type and value instead of being turned into a
// ProviderError. Callers can thus still tell a cancelled request from a timeout or a lost
// connection.
TEST_F(MagnificBalance, aRenewalThatCannotBeSentPassesThrough) {
    for (const HTTPAPIError& sent :
         {HTTPAPIError::timedOut(), HTTPAPIError::cancelled(), HTTPAPIError::transport("connection reset")}) {
        SCOPED_TRACE(sent.what());
        reset();
        store(test::magnificGrant("access-0", now));
        http->enqueueFor(std::string(test::magnificToken), Reply::error(sent));
        try {
            (void)fetch();
            ADD_FAILURE() << "the fetch succeeded";
        } catch (const HTTPAPIError& error) {
            EXPECT_EQ(error, sent);
        }
    }
}

// Used credits are the spent figure if there is one, otherwise totalPlan less available and never
// below zero: 1000 - 300 gives 700, while 1000 - 1200 gives 0. Figures written as text count as
// numbers, so "2000.5" less "1250" gives 750.5. Without totalPlan there is no limit and the used
// figure is 0.
TEST_F(MagnificBalance, theAnswerBecomesBalanceLimitAndPlan) {
    const struct {
        const char* name;
        // The JSON library turns a braced list of pairs that each begin with a string into an
        // object, which is why the rows nest so many braces.
        nlohmann::json content;
        double used;
        std::optional<double> limit;
        // The available figure as given, not cut down to the limit: 1200 left of a plan of 1000
        // stays 1200.
        double remaining;
        // The product name comes before the tier, and a tier is capitalised word by word, so "pro
        // TEAM" reads "Pro Team". A boolean true for isUnlimitedMode adds "Unlimited" after a
        // middle dot, or stands alone when there is no name.
        std::optional<std::string> plan;
    } cases[] = {
        {"no spent figure: the plan less what is left",
         {{"credits", {{"available", 300}, {"totalPlan", 1000}}}},
         700,
         1000,
         300,
         std::nullopt},
        {"spent as given",
         {{"credits", {{"available", 300}, {"totalPlan", 1000}, {"spent", 650}}}},
         650,
         1000,
         300,
         std::nullopt},
        {"more left than the plan holds",
         {{"credits", {{"available", 1200}, {"totalPlan", 1000}}}},
         0,
         1000,
         1200,
         std::nullopt},
        {"figures as text",
         {{"credits", {{"available", "1250"}, {"totalPlan", "2000.5"}}}},
         750.5,
         2000.5,
         1250,
         std::nullopt},
        {"only what is left", {{"credits", {{"available", 5}}}}, 0, std::nullopt, 5, std::nullopt},
        {"a product name and unlimited mode",
         {{"credits", {{"available", 1}}}, {"plan", {{"productName", "Studio"}, {"isUnlimitedMode", true}}}},
         0,
         std::nullopt,
         1,
         "Studio \u00B7 Unlimited"},
        {"a tier alone, capitalised",
         {{"credits", {{"available", 1}}}, {"plan", {{"tier", "pro TEAM"}}}},
         0,
         std::nullopt,
         1,
         "Pro Team"},
        {"the product name before the tier",
         {{"credits", {{"available", 1}}}, {"plan", {{"productName", "Studio"}, {"tier", "pro"}}}},
         0,
         std::nullopt,
         1,
         "Studio"},
        {"unlimited mode alone",
         {{"credits", {{"available", 1}}}, {"plan", {{"isUnlimitedMode", true}}}},
         0,
         std::nullopt,
         1,
         "Unlimited"},
        {"unlimited mode as text is not true",
         {{"credits", {{"available", 1}}}, {"plan", {{"tier", "pro"}, {"isUnlimitedMode", "true"}}}},
         0,
         std::nullopt,
         1,
         "Pro"},
        {"a plan with nothing in it",
         {{"credits", {{"available", 1}}}, {"plan", nlohmann::json::object()}},
         0,
         std::nullopt,
         1,
         std::nullopt},
        {"a plan that is text", {{"credits", {{"available", 1}}}, {"plan", "pro"}}, 0, std::nullopt, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Called directly, so no request is involved and the label must come back exactly as it
        // was passed.
        const UsageSnapshot snapshot = MagnificBalanceStrategy::snapshot(c.content, context, "label");
        EXPECT_EQ(snapshot.used, c.used);
        EXPECT_EQ(snapshot.limit, c.limit);
        EXPECT_EQ(snapshot.remaining, c.remaining);
        // Without a plan text the whole identity is absent, not present with three empty members.
        EXPECT_EQ(snapshot.identity,
                  c.plan ? std::optional(AccountIdentity{std::nullopt, std::nullopt, c.plan}) : std::nullopt);
        EXPECT_EQ(snapshot.unit, UsageUnit::credits);
        EXPECT_EQ(snapshot.sourceLabel, "label");
    }

    // The credits object and its available figure are the two things an answer must have. A plan
    // of the wrong type is merely ignored above, whereas a wrong type here fails the parse with a
    // detail that says which of the two was missing.
    const struct {
        const char* name;
        nlohmann::json content;
        const char* detail;
    } unreadable[] = {
        {"no credits", {{"balance", 5}}, "account_balance returned no credits object"},
        {"credits that are a number", {{"credits", 42}, {"plan", "pro"}}, "account_balance returned no credits object"},
        {"no available figure", {{"credits", {{"totalPlan", 10}}}}, "credits.available was missing or not a number"},
        {"a null available figure",
         {{"credits", {{"available", nullptr}}}},
         "credits.available was missing or not a number"},
        {"an available figure that is no number",
         {{"credits", {{"available", "lots"}}}},
         "credits.available was missing or not a number"},
    };
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::providerErrorOf([&] { (void)MagnificBalanceStrategy::snapshot(c.content, context, "l"); }),
                  ProviderError::parseFailed("Magnific", c.detail));
    }

    // Through the fetch: the strategy's own label and the account's id.
    const UsageSnapshot fetched = fetch();
    EXPECT_EQ(fetched.sourceLabel, "magnific.mcp-account-balance");
    EXPECT_EQ(fetched.accountID, context.accountID);
    EXPECT_EQ(fetched.providerID, ProviderID::magnific);
    // The time comes from the context and not from the system clock, which is what makes an exact
    // comparison possible.
    EXPECT_EQ(fetched.fetchedAt, now);
    EXPECT_EQ(fetched.spendSummary, std::nullopt);
}

// An error from the tool call becomes insufficientPermissions, which does not fall back. The first
// two rows get the advice about the plan in place of the server's message; the last two keep the
// server's message, even an empty one.
TEST_F(MagnificBalance, aJSONRPCErrorAsksForAPlanWithMCPAccess) {
    const std::string plan = "your Magnific plan does not include MCP access, so the balance is unavailable. The API "
                             "key still reports consumption.";
    const struct {
        // The first three codes lie in the range that JSON-RPC reserves for its own errors, 403
        // outside it.
        int64_t code;
        const char* message;
        std::string detail;
    } cases[] = {
        {-32001, "forbidden", plan},
        {-32600, "This tool needs a PREMIUM subscription", plan},
        {-32603, "internal error", "internal error"},
        {403, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Takes the place of the previous row's error, so the rows need no reset.
        mcp->rpcError(c.code, c.message);
        const ProviderError error = failure();
        EXPECT_EQ(error, ProviderError::insufficientPermissions("Magnific", c.detail));
        EXPECT_FALSE(MagnificBalanceStrategy().shouldFallback(error));
    }
}

// With an API key beside the grant, one fetch asks both sources: the balance over MCP and the
// daily usage over the API. The summary is an extra, so its failure leaves the balance intact,
// with cancellation as the exception.
TEST_F(MagnificBalance, theUsageSummaryJoinsWhenAKeyIsStored) {
    context.secret = "mg_key";
    http->enqueueFor(std::string(test::magnificUsage),
                     Reply::json(R"({"data":[{"date":"2025-06-01","consumptions":[{"tool":"a","user_credits":9}]}]})"));
    const UsageSnapshot withSummary = fetch();
    ASSERT_TRUE(withSummary.spendSummary);
    // The one entry is dated 1 June, which is today for the fixed time in the fixture's zone.
    EXPECT_EQ(withSummary.spendSummary->todayValue, 9);
    EXPECT_EQ(withSummary.used, 700) << "the balance's figures stay";
    EXPECT_EQ(withSummary.remaining, 300);

    // A failing usage request costs only the summary.
    for (const Reply& answer : {Reply::status(403), Reply::status(500), Reply::json("[]")}) {
        // Each answer is queued for one usage request, so each fetch in the loop meets its own
        // failure. The last is a 200 whose body is an array where an object is expected.
        http->enqueueFor(std::string(test::magnificUsage), answer);
        const UsageSnapshot without = fetch();
        EXPECT_EQ(without.spendSummary, std::nullopt);
        EXPECT_EQ(without.remaining, 300);
    }

    // The key is looked at as stored: a blank key is still asked for, and fails without a request.
    const std::size_t before = http->requestCount();
    context.secret = "   ";
    EXPECT_EQ(fetch().spendSummary, std::nullopt);
    EXPECT_EQ(http->requestCount(), before + 2) << "the two MCP messages only";

    // A cancelled usage request stops the fetch rather than passing for a missing summary.
    context.secret = "mg_key";
    http->enqueueFor(std::string(test::magnificUsage), Reply::error(HTTPAPIError::cancelled()));
    // Without this the caller would get a result from a fetch it had already called off.
    EXPECT_THROW((void)fetch(), HTTPAPIError);
}

} // namespace
} // namespace tw
