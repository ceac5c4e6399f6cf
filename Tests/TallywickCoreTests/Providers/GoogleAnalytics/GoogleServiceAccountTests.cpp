// The service account: reading pasted key files, repairing their PEM, the signed assertion, the
// token exchange with its own status order, and the token cache on a fixed clock.
#include "Foundation/Text.hpp"
#include "Providers/GoogleAnalytics/GoogleAnalyticsDescriptor.hpp"
#include "Providers/GoogleAnalytics/GoogleServiceAccount.hpp"
#include "Support/ProviderErrorPrinter.hpp"
#include "Support/TestDates.hpp"
#include "Support/TestRSAKeys.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"
#include "TallywickCoreTests/Providers/GoogleAnalytics/GoogleTesting.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;
using test::Reply;
using namespace test::google;

const std::string provider = "Google Analytics";

// A small stand-in body, so the repaired layout is easy to state in full.
const std::string body130(130, 'A');
const std::string repaired130 = "-----BEGIN PRIVATE KEY-----\n" + std::string(64, 'A') + "\n" + std::string(64, 'A') +
                                "\nAA\n-----END PRIVATE KEY-----";

TEST(GoogleServiceAccountPEM, repairsWhatPastingDoesToABlock) {
    struct Case {
        const char* name;
        std::string pem;
        std::optional<std::string> expected;
    };
    const std::string a64(64, 'A');
    const Case cases[] = {
        {"already in shape", repaired130, repaired130},
        {"newlines left as \\n escapes",
         "-----BEGIN PRIVATE KEY-----\\n" + a64 + "\\n" + a64 + "\\nAA\\n-----END PRIVATE KEY-----\\n", repaired130},
        {"the body on one line", "-----BEGIN PRIVATE KEY-----" + body130 + "-----END PRIVATE KEY-----", repaired130},
        {"wrapped at another width, with CR LF, tabs and blanks",
         "-----BEGIN PRIVATE KEY-----\r\n" + std::string(76, 'A') + "\r\n\t" + std::string(50, 'A') + "  \r\n" +
             "AAAA\r\n-----END PRIVATE KEY-----\r\n",
         repaired130},
        {"text around the block", "key: -----BEGIN PRIVATE KEY-----\n" + body130 + "\n-----END PRIVATE KEY----- (end)",
         repaired130},
        {"the closing label differs", "-----BEGIN PRIVATE KEY-----\n" + body130 + "\n-----END RSA PRIVATE KEY-----",
         repaired130},
        {"no line feed after the last line", "-----BEGIN RSA PRIVATE KEY-----\nAB\n-----END RSA PRIVATE KEY-----",
         "-----BEGIN RSA PRIVATE KEY-----\nAB\n-----END RSA PRIVATE KEY-----"},
        {"no begin boundary", "-----BEGIN\n" + body130 + "\n-----END PRIVATE KEY-----", std::nullopt},
        {"no hyphens after the label", "-----BEGIN PRIVATE KEY\n" + body130 + "\nEND PRIVATE KEY", std::nullopt},
        {"no end boundary", "-----BEGIN PRIVATE KEY-----\n" + body130 + "\n-----ENDPRIVATE KEY-----", std::nullopt},
        {"only white space inside", "-----BEGIN PRIVATE KEY-----\n \t\r\n\u2003\n-----END PRIVATE KEY-----",
         std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GoogleServiceAccount::normalizePEM(c.pem), c.expected);
    }
}

TEST(GoogleServiceAccountKeyFile, readsTheEMailAndRepairedKeyOfPastedFiles) {
    const std::string pem = examplePEM();
    const std::optional<std::string> repaired = GoogleServiceAccount::normalizePEM(pem);
    ASSERT_TRUE(repaired.has_value());
    // The file as downloaded, one whose key value was broken by hard line breaks, one with Windows
    // line endings and one wrapped in blanks and tabs all read the same.
    const std::string file = keyFile(pem);
    std::string broken = file;
    broken.insert(broken.find("MIIE") + 10, "\r\n");
    broken.insert(broken.find("MIIE") + 30, "\n");
    std::string windows;
    for (const char c : file) {
        windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    for (const std::string& text : {file, broken, windows, " \t" + file + "\t \n"}) {
        const std::optional<GoogleServiceAccount> account = GoogleServiceAccount::make(text);
        ASSERT_TRUE(account.has_value());
        EXPECT_EQ(account->clientEmail, clientEmail);
        EXPECT_EQ(account->privateKeyPEM, *repaired);
    }
}

TEST(GoogleServiceAccountKeyFile, refusesTextsThatAreNoUsableKeyFile) {
    const std::string pem = examplePEM();
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty e-mail", keyFile(pem, "")},
        {"e-mail not a string",
         R"({"client_email": 12, "private_key": "-----BEGIN PRIVATE KEY-----AB-----END PRIVATE KEY-----"})"},
        {"no private key", R"({"client_email": "a@b.c"})"},
        {"private key not a string", R"({"client_email": "a@b.c", "private_key": ["x"]})"},
        {"private key without a PEM block", R"({"client_email": "a@b.c", "private_key": "MIIEvQIBADANBg"})"},
        {"a JSON array", "[" + keyFile(pem) + "]"},
        {"a truncated file", keyFile(pem).substr(0, 200)},
        {"not JSON", "client_email=a@b.c"},
        {"nothing", ""},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(GoogleServiceAccount::make(text).has_value());
    }
}

TEST(GoogleServiceAccountAssertion, isACompactSortedJWTSignedWithTheKey) {
    const GoogleServiceAccount account = *GoogleServiceAccount::make(keyFile(examplePEM()));
    // The fraction of the second is cut off.
    const std::string assertion = account.assertion(Date::fromTimeIntervalSince1970(1790000000.9));
    const std::vector<std::string> parts = assertionParts(assertion);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(base64URLDecoded(parts[0]), R"({"alg":"RS256","typ":"JWT"})");
    EXPECT_EQ(base64URLDecoded(parts[1]),
              R"({"aud":"https://oauth2.googleapis.com/token","exp":1790003600,"iat":1790000000,)"
              R"("iss":"reader@tallywick-test.iam.gserviceaccount.com",)"
              R"("scope":"https://www.googleapis.com/auth/analytics.readonly"})");
    for (const std::string& part : parts) {
        EXPECT_EQ(part.find_first_of("+/="), std::string::npos) << part;
    }
    EXPECT_TRUE(test::verifiesRS256(examplePEM(), parts[0] + "." + parts[1], base64URLDecoded(parts[2])));
    // Every exchange signs afresh: a later time gives another assertion.
    EXPECT_NE(account.assertion(Date::fromTimeIntervalSince1970(1790000001)), assertion);
}

class GoogleTokenExchange : public ::testing::Test {
protected:
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    Date now = dateAt("2026-09-28T10:00:00Z");
    FetchContext context = test::providerContext(GoogleAnalyticsDescriptor::descriptor(), http, now, std::nullopt);
    GoogleServiceAccount account = *GoogleServiceAccount::make(keyFile(examplePEM()));

    void SetUp() override { GoogleServiceAccount::discardToken(context.accountID); }
    void TearDown() override { GoogleServiceAccount::discardToken(context.accountID); }

    std::string tokenAt(Date at) {
        FetchContext later = context;
        later.now = at;
        return account.accessToken(later, provider);
    }
    ProviderError failure() {
        return test::providerErrorOf([&] { (void)account.accessToken(context, provider); });
    }
};

TEST_F(GoogleTokenExchange, postsOneSignedAssertionAndServesTheTokenFromTheCache) {
    http->enqueue(tokenReply("ya29.first"));
    EXPECT_EQ(tokenAt(now), "ya29.first");
    const test::RecordedRequest request = http->lastRequest();
    EXPECT_EQ(request.method(), "POST");
    EXPECT_EQ(request.url(), tokenAddress);
    EXPECT_EQ(request.request.headers,
              (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                  {"Content-Type", "application/x-www-form-urlencoded"}}));
    EXPECT_EQ(request.request.timeout, 20);
    EXPECT_EQ(request.allowedHosts, GoogleAnalyticsDescriptor::descriptor().allowedHosts);
    const std::string body = request.bodyText();
    ASSERT_TRUE(body.starts_with(grantPrefix));
    EXPECT_EQ(body.substr(std::string(grantPrefix).size()), account.assertion(now));

    // Ten minutes later, and up to 300 s before the stated lifetime ends, nothing is sent.
    EXPECT_EQ(tokenAt(now.addingTimeInterval(600)), "ya29.first");
    EXPECT_EQ(tokenAt(now.addingTimeInterval(3298.9)), "ya29.first");
    EXPECT_EQ(http->requestCount(), 1u);
    http->enqueue(tokenReply("ya29.second"));
    EXPECT_EQ(tokenAt(now.addingTimeInterval(3299)), "ya29.second");
    EXPECT_EQ(http->requestCount(), 2u);
}

TEST_F(GoogleTokenExchange, theStatedLifetimeIsReadLenientlyAndBounded) {
    struct Case {
        const char* name;
        std::optional<const char*> expiresIn;
        // Seconds after the exchange until which the token is served; absent: never from the cache.
        std::optional<double> servedFor;
    };
    const Case cases[] = {
        {"the usual hour", "3599", 3299},
        {"a numeric text", R"("3599")", 3299},
        {"no lifetime", std::nullopt, 3300},
        {"a lifetime that is no number", R"("soon")", 3300},
        {"under the renewal margin", "200", std::nullopt},
        {"negative", "-3600", std::nullopt},
        {"a day and more", "1e300", 86100},
        {"a numeric text beyond a double", R"("1e999")", 3300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoogleServiceAccount::discardToken(context.accountID);
        http->enqueue(
            tokenReply("ya29.token", c.expiresIn ? std::optional<std::string_view>(*c.expiresIn) : std::nullopt));
        EXPECT_EQ(tokenAt(now), "ya29.token");
        const std::size_t sent = http->requestCount();
        if (c.servedFor) {
            EXPECT_EQ(tokenAt(now.addingTimeInterval(*c.servedFor - 1)), "ya29.token");
            EXPECT_EQ(http->requestCount(), sent);
        }
        http->enqueue(tokenReply("ya29.fresh"));
        EXPECT_EQ(tokenAt(now.addingTimeInterval(c.servedFor.value_or(0))), "ya29.fresh");
        EXPECT_EQ(http->requestCount(), sent + 1);
    }
}

TEST_F(GoogleTokenExchange, refusalsAndFailuresMapInTheExchangeOwnOrderAndCacheNothing) {
    struct Case {
        const char* name;
        Reply reply;
        ProviderError expected;
    };
    const std::vector<Case> cases = {
        {"400 with invalid_grant", Reply::status(400, R"({"error":"invalid_grant","error_description":"Invalid JWT"})"),
         ProviderError::invalidCredentials(provider)},
        {"400 with invalid_client", Reply::status(400, R"({"error":"invalid_client"})"),
         ProviderError::invalidCredentials(provider)},
        {"401 with invalid_grant", Reply::status(401, "invalid_grant"), ProviderError::invalidCredentials(provider)},
        {"401 without the markers", Reply::status(401, "denied"), ProviderError::invalidCredentials(provider)},
        {"429 mentioning invalid_grant is still a rate limit",
         Reply::status(429, "invalid_grant", {{"Retry-After", "90"}}),
         ProviderError::rateLimited(provider, now.addingTimeInterval(90))},
        {"400 without the markers", Reply::status(400, R"({"error":"unsupported_grant_type"})"),
         ProviderError::apiError(provider, 400, R"({"error":"unsupported_grant_type"})")},
        {"400 whose marker is not valid UTF-8", Reply::status(400, "invalid_grant\xff"),
         ProviderError::apiError(provider, 400, std::nullopt)},
        {"403 with a body", Reply::status(403, "scope not allowed"),
         ProviderError::insufficientPermissions(provider, "scope not allowed")},
        {"403 without a body", Reply::status(403),
         ProviderError::insufficientPermissions(provider, "the API refused this key")},
        {"another 2xx", Reply::json(R"({"access_token":"ya29.x"})", 201),
         ProviderError::apiError(provider, 201, R"({"access_token":"<redacted>"})")},
        {"a 5xx", Reply::status(502, "Bad Gateway"), ProviderError::apiError(provider, 502, "Bad Gateway")},
        {"200, not JSON", Reply::json("<html>"),
         ProviderError::parseFailed(provider, "the response was not a JSON object")},
        {"200, truncated", Reply::json(R"({"access_token":"ya29)"),
         ProviderError::parseFailed(provider, "the response was not a JSON object")},
        {"200, an array", Reply::json(R"([{"access_token":"ya29.x"}])"),
         ProviderError::parseFailed(provider, "the response was not a JSON object")},
        {"200, no access_token", Reply::json(R"({"expires_in":3599})"),
         ProviderError::parseFailed(provider, "the token endpoint sent no access_token")},
        {"200, a numeric access_token", Reply::json(R"({"access_token":12})"),
         ProviderError::parseFailed(provider, "the token endpoint sent no access_token")},
        {"200, an empty access_token", Reply::json(R"({"access_token":""})"),
         ProviderError::parseFailed(provider, "the token endpoint sent no access_token")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        http->enqueue(c.reply);
        EXPECT_EQ(failure(), c.expected);
        // Nothing was cached: the next call exchanges again.
        http->enqueue(tokenReply("ya29.after"));
        const std::size_t sent = http->requestCount();
        EXPECT_EQ(tokenAt(now), "ya29.after");
        EXPECT_EQ(http->requestCount(), sent + 1);
        GoogleServiceAccount::discardToken(context.accountID);
    }
}

TEST_F(GoogleTokenExchange, aKeyThatCannotSignSendsNothing) {
    const std::vector<std::pair<const char*, std::string>> keys = {
        {"1024 bits", test::rsaPrivateKeyPEM(1024)},
        {"encrypted", test::rsaPrivateKeyPEM(2048, test::PEMForm::encryptedPKCS8)},
        {"elliptic curve", test::ecPrivateKeyPEM()},
        {"a block that is no key", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----"},
    };
    for (const auto& [name, pem] : keys) {
        SCOPED_TRACE(name);
        const std::optional<GoogleServiceAccount> weak = GoogleServiceAccount::make(keyFile(pem));
        ASSERT_TRUE(weak.has_value());
        EXPECT_EQ(test::providerErrorOf([&] { (void)weak->accessToken(context, provider); }),
                  ProviderError::missingCredentials(
                      provider, "The private key in that JSON could not be read. Paste the whole key file again."));
    }
    EXPECT_EQ(http->requestCount(), 0u);
}

TEST_F(GoogleTokenExchange, sendErrorsPassThroughUnchanged) {
    for (const HTTPAPIError& error :
         {HTTPAPIError::timedOut(), HTTPAPIError::transport("connection reset"), HTTPAPIError::cancelled()}) {
        SCOPED_TRACE(error.what());
        http->enqueue(Reply::error(error));
        try {
            (void)account.accessToken(context, provider);
            ADD_FAILURE() << "no error";
        } catch (const HTTPAPIError& thrown) {
            EXPECT_EQ(thrown, error);
        }
    }
    // The token host must be on the caller's list.
    context.allowedHosts = {"analyticsdata.googleapis.com"};
    EXPECT_THROW((void)account.accessToken(context, provider), HTTPAPIError);
}

TEST_F(GoogleTokenExchange, discardingForgetsEveryEMailOfThatAccountOnly) {
    const GoogleServiceAccount other =
        *GoogleServiceAccount::make(keyFile(examplePEM(), "other@x.iam.gserviceaccount.com"));
    FetchContext neighbour = context;
    neighbour.accountID = *UUID::fromString("7A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
    http->enqueue(tokenReply("ya29.a")).enqueue(tokenReply("ya29.b")).enqueue(tokenReply("ya29.n"));
    EXPECT_EQ(account.accessToken(context, provider), "ya29.a");
    EXPECT_EQ(other.accessToken(context, provider), "ya29.b");
    EXPECT_EQ(account.accessToken(neighbour, provider), "ya29.n");

    GoogleServiceAccount::discardToken(context.accountID);
    http->enqueue(tokenReply("ya29.a2")).enqueue(tokenReply("ya29.b2"));
    EXPECT_EQ(account.accessToken(context, provider), "ya29.a2");
    EXPECT_EQ(other.accessToken(context, provider), "ya29.b2");
    EXPECT_EQ(account.accessToken(neighbour, provider), "ya29.n");
    EXPECT_EQ(http->requestCount(), 5u);
    GoogleServiceAccount::discardToken(neighbour.accountID);
}

} // namespace
} // namespace tw
