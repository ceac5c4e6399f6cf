// Plivo cash credits: Basic credentials, the Auth ID checks and its encoded path segment, plan texts.
#include "Providers/Plivo/PlivoDescriptor.hpp"
#include "Providers/Plivo/PlivoStrategy.hpp"
#include "TallywickCoreTests/Providers/OwnBalances/OwnBalanceHarness.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::Reply;

const std::string provider = "Plivo";

test::ProviderFixture fixture(std::optional<std::string> authID = " MA1234\n",
                              std::optional<std::string> token = "\ts3cret ") {
    return test::ProviderFixture({"api.plivo.com"}, std::move(authID), std::move(token));
}

HTTPResponse reply(std::string_view body) {
    return HTTPResponse(200, {}, std::vector<uint8_t>(body.begin(), body.end()));
}

TEST(PlivoStrategy, readsCashCreditsWithBasicCredentials) {
    auto f = fixture();
    f.http->enqueue(Reply::json(test::providerFixture("Plivo/account.json")));
    const UsageSnapshot snapshot = PlivoStrategy().fetch(f.context);

    const test::RecordedRequest sent = f.http->lastRequest();
    EXPECT_EQ(sent.method(), "GET");
    EXPECT_EQ(sent.url(), "https://api.plivo.com/v1/Account/MA1234/");
    // "MA1234:s3cret", both trimmed, in standard padded Base64.
    EXPECT_EQ(sent.request.headers,
              (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                  {"Authorization", "Basic TUExMjM0OnMzY3JldA=="}}));
    EXPECT_FALSE(sent.request.body.has_value());
    EXPECT_EQ(sent.request.timeout, 15);

    EXPECT_EQ(snapshot.providerID, ProviderID::plivo);
    EXPECT_EQ(snapshot.used, 0);
    EXPECT_EQ(snapshot.limit, std::nullopt);
    EXPECT_EQ(snapshot.remaining, 23.0439);
    EXPECT_EQ(snapshot.unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.resetsAt, std::nullopt);
    EXPECT_EQ(snapshot.sourceLabel, "plivo.cash-credits");
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, "Acme Messaging", "Prepaid, auto recharge on"}));
}

TEST(PlivoStrategy, credentialChecksComeFirstAndInOrder) {
    const ProviderError noID = ProviderError::missingCredentials(provider, "Paste the Auth ID.");
    const ProviderError noToken =
        ProviderError::missingCredentials(provider, "Add the auth token that goes with this Auth ID.");
    const ProviderError badForm = ProviderError::missingCredentials(
        provider, "That does not look like a Plivo Auth ID. It starts with MA or SA.");
    struct Row {
        const char* name;
        std::optional<std::string> authID;
        std::optional<std::string> token;
        ProviderError expected;
    };
    const Row rows[] = {
        {"neither value", std::nullopt, std::nullopt, noID},
        {"a blank id", " \n", "tok", noID},
        {"no token", "MA1", std::nullopt, noToken},
        {"a blank token", "MA1", "\t", noToken},
        {"a bad id without a token names the token", "MA/1", std::nullopt, noToken},
        {"a blank inside", "MA 12", "tok", badForm},
        {"a hyphen", "MA-12", "tok", badForm},
        {"a slash and dots", "../MA", "tok", badForm},
        {"a colon would split the credentials", "MA:1", "tok", badForm},
        {"a query mark", "MA?x=1", "tok", badForm},
        {"a percent sign", "MA%2F", "tok", badForm},
        {"a symbol", "MA\xE2\x82\xAC", "tok", badForm},
        {"not UTF-8", "MA\xff", "tok", badForm},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = fixture(row.authID, row.token);
        EXPECT_EQ(test::fetchError(PlivoStrategy(), f.context), row.expected);
        EXPECT_EQ(f.http->requestCount(), 0u);
    }
}

TEST(PlivoStrategy, anyLetterOrNumberPassesAndStaysOneEncodedSegment) {
    struct Row {
        const char* authID;
        const char* url;
    };
    const Row rows[] = {
        {"XY12ab", "https://api.plivo.com/v1/Account/XY12ab/"},
        {"MA\xC3\xA9", "https://api.plivo.com/v1/Account/MA%C3%A9/"},
        {"MAe\xCC\x81", "https://api.plivo.com/v1/Account/MAe%CC%81/"},
        {"SA\xD9\xA1\xD9\xA2", "https://api.plivo.com/v1/Account/SA%D9%A1%D9%A2/"},
        {"MA\xC2\xBD", "https://api.plivo.com/v1/Account/MA%C2%BD/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        auto f = fixture(row.authID, "tok");
        f.http->enqueue(Reply::json(R"({"cash_credits":1})"));
        EXPECT_EQ(PlivoStrategy().fetch(f.context).remaining, 1);
        const test::RecordedRequest sent = f.http->lastRequest();
        EXPECT_EQ(sent.url(), row.url);
        EXPECT_EQ(sent.request.url.host(), "api.plivo.com");
        EXPECT_EQ(sent.request.url.pathComponents(), (std::vector<std::string>{"/", "v1", "Account", row.authID}));
    }
}

TEST(PlivoStrategy, accountRecordReadsPlanAndName) {
    using Account = PlivoStrategy::Account;
    struct Row {
        const char* body;
        Account expected;
    };
    const Row rows[] = {
        {R"({"cash_credits":"4.5","billing_mode":"prepaid","auto_recharge":true,"name":"Acme"})",
         {4.5, "Acme", "Prepaid, auto recharge on"}},
        {R"({"cash_credits":4,"billing_mode":"prepaid","auto_recharge":false})", {4, std::nullopt, "Prepaid"}},
        {R"({"cash_credits":4,"billing_mode":"prepaid"})", {4, std::nullopt, "Prepaid"}},
        {R"({"cash_credits":4,"billing_mode":"prepaid","auto_recharge":"true"})", {4, std::nullopt, "Prepaid"}},
        {R"({"cash_credits":4,"billing_mode":"prepaid","auto_recharge":1})", {4, std::nullopt, "Prepaid"}},
        {R"({"cash_credits":4,"billing_mode":"PREPAID","auto_recharge":true})", {4, std::nullopt, "Prepaid"}},
        {R"({"cash_credits":4,"billing_mode":"postpaid","auto_recharge":true})", {4, std::nullopt, "Postpaid"}},
        {R"({"cash_credits":4,"billing_mode":"pay as you go"})", {4, std::nullopt, "Pay As You Go"}},
        {R"({"cash_credits":4,"billing_mode":3,"auto_recharge":true,"name":5})", {4, std::nullopt, std::nullopt}},
        {R"({"cash_credits":-12.75})", {-12.75, std::nullopt, std::nullopt}},
        {R"({"cash_credits":1e300})", {1e300, std::nullopt, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        EXPECT_EQ(PlivoStrategy::account(reply(row.body)), row.expected);
    }

    // Without name and mode the identity is still there, empty.
    auto f = fixture();
    f.http->enqueue(Reply::json(R"({"cash_credits":2})"));
    EXPECT_EQ(PlivoStrategy().fetch(f.context).identity, AccountIdentity{});
}

TEST(PlivoStrategy, failuresGiveTheirOwnErrors) {
    struct Row {
        std::string name;
        Reply reply;
        ProviderError expected;
    };
    std::vector<Row> rows = {
        {"credits missing beside name and mode", Reply::json(R"({"name":"Acme","billing_mode":"prepaid"})"),
         ProviderError::parseFailed(provider, "cash_credits was missing or not a number")},
        {"credits as words", Reply::json(R"({"cash_credits":"lots"})"),
         ProviderError::parseFailed(provider, "cash_credits was missing or not a number")},
        {"credits null", Reply::json(R"({"cash_credits":null})"),
         ProviderError::parseFailed(provider, "cash_credits was missing or not a number")},
    };
    for (const auto& [name, body] : test::bodiesThatAreNoObject()) {
        rows.push_back(
            {name, Reply::json(body), ProviderError::parseFailed(provider, "the response was not a JSON object")});
    }
    for (test::StatusCase& row : test::unsuccessfulStatusRows(provider, fixture().context.now)) {
        rows.push_back({row.name, row.reply, row.expected});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = fixture();
        f.http->enqueue(row.reply);
        EXPECT_EQ(test::fetchError(PlivoStrategy(), f.context), row.expected);
    }

    // A token that is not UTF-8 cannot be said in a header the service would read the same way.
    auto f = fixture("MA1", "tok\xff");
    EXPECT_EQ(test::fetchError(PlivoStrategy(), f.context),
              ProviderError::parseFailed(provider, "could not build the request"));
    EXPECT_EQ(f.http->requestCount(), 0u);
}

} // namespace
} // namespace tw
