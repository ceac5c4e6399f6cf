// PKCE values, the authorization URL, form bodies and the token endpoint: lengths and alphabet,
// the order bytes are drawn in, a known-answer challenge, parameter order and encoding, the expiry
// boundary, and how strictly a token answer is read.
#include "Support/MCP/MCPOAuthTokens.hpp"

#include "CryptoKit/CryptoError.hpp"
#include "Foundation/URLComponents.hpp"
#include "HostAPI/HTTPAPIError.hpp"
#include "Support/MCP/MCPOAuthError.hpp"
#include "Support/MCP/PKCE.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Support/MCP/MCPTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::expectThrows;
using test::Reply;
using test::ScriptedHTTP;
using test::url;

// Drives the PKCE and OAuth client calls with controlled inputs: counted or fixed bytes, queued
// HTTP replies and a fixed current time. The metadata built here goes into the request-building
// and token calls, and a test overrides just the endpoint it wants to vary. Authorization requests
// are checked either as exact URL text or split back into query items, with the state and verifier
// taken from the returned request. Token tests queue a reply first, then call exchange or refresh,
// and compare the recorded request, the resulting token set or the typed error. Each test makes
// its own source and HTTP double, so no state passes between tests.
MCPOAuth::ServerMetadata server(std::string authorizationEndpoint = "https://auth.example.com/authorize",
                                std::string tokenEndpoint = "https://auth.example.com/token") {
    MCPOAuth::ServerMetadata metadata;
    metadata.issuer = "https://auth.example.com";
    metadata.authorizationEndpoint = std::move(authorizationEndpoint);
    metadata.tokenEndpoint = std::move(tokenEndpoint);
    return metadata;
}

// Hands out 0, 1, 2, ... and remembers how many bytes each call asked for.
struct CountingSource {
    std::vector<std::size_t> counts;
    uint8_t next = 0;
    // The returned function captures `this`, so the CountingSource must outlive it. Copies of the
    // function still advance the same counter and add to the same list of counts.
    PKCE::ByteSource source() {
        return [this](std::size_t count) {
            counts.push_back(count);
            PKCE::Bytes bytes(count);
            // Continues where the last call stopped: a first call for 32 bytes yields 0 to 31, and
            // a following call for 24 yields 32 to 55. That makes the draws distinguishable by
            // content as well as by size.
            std::iota(bytes.begin(), bytes.end(), next);
            // The sum is a size_t, and the cast keeps its low eight bits, so the sequence wraps
            // from 255 back to 0.
            next = static_cast<uint8_t>(next + count);
            return bytes;
        };
    }
};

// Padding `=` and the `+` and `/` of ordinary base64 are refused. An empty string passes, so
// callers check lengths separately.
bool isURLSafeAlphabet(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::vector<URLQueryItem> queryItems(const URL& url) {
    // A URL without a query gives an empty list, so a comparison fails with a readable difference
    // instead of an exception from an empty optional.
    return URLComponents(url).queryItems.value_or(std::vector<URLQueryItem>{});
}

TEST(PKCE, knownAnswerAndURLSafeBase64) {
    // The example of RFC 7636, appendix B.
    const PKCE::Bytes bytes{116, 24,  223, 180, 151, 153, 224, 37,  79, 250, 96, 125, 216, 173, 187, 186,
                            22,  212, 37,  77,  105, 214, 191, 240, 91, 88,  5,  88,  83,  132, 141, 121};
    // The source ignores the count it is asked for, which works because the array holds exactly
    // the 32 bytes a verifier needs.
    const std::string verifier = PKCE::codeVerifier([&](std::size_t) { return bytes; });
    EXPECT_EQ(verifier, "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    // The challenge hashes the verifier's 43 ASCII characters, not the 32 bytes behind them.
    // Hashing the raw bytes would give another value and fail here.
    EXPECT_EQ(PKCE::codeChallenge(verifier), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");

    // Input lengths of 1, 2, 3 and 4 bytes cover each way a base64 group can end, all without
    // padding. For 0xfb the bits 11111011 split into 111110, which is 62 or `-`, and 11 filled up
    // to 110000, which is 48 or `w`.
    const struct {
        PKCE::Bytes bytes;
        const char* text;
    } cases[] = {
        {{}, ""}, {{0xfb}, "-w"}, {{0xff, 0xff}, "__8"}, {{0xfb, 0xff, 0xbf}, "-_-_"}, {{'a', 'b', 'c', 'd'}, "YWJjZA"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PKCE::urlSafeBase64(c.bytes), c.text);
    }
}

TEST(PKCE, randomBytesComeInTheAskedNumberAndDiffer) {
    for (const std::size_t count : {0u, 1u, 24u, 32u}) {
        EXPECT_EQ(PKCE::randomBytes(count).size(), count);
    }
    // Two honest draws of 32 bytes match with probability 2^-256, so equality here means the
    // generator repeats itself.
    EXPECT_NE(PKCE::randomBytes(32), PKCE::randomBytes(32));
    // A source that gives fewer bytes than asked would make a guessable verifier.
    EXPECT_THROW(PKCE::codeVerifier([](std::size_t) { return PKCE::Bytes(16); }), CryptoError);
}

TEST(MCPOAuthTokens, authorizationRequestDrawsVerifierThenState) {
    CountingSource counting;
    const auto request = MCPOAuth::authorizationRequest(server(), "cid", "http://127.0.0.1:1/callback", std::nullopt,
                                                        {}, counting.source());
    // The counts fix the order of the draws: 32 bytes for the verifier, then 24 for the state.
    // Taking the state first would record 24 and then 32.
    EXPECT_EQ(counting.counts, (std::vector<std::size_t>{32, 24}));
    PKCE::Bytes first(32), second(24);
    std::iota(first.begin(), first.end(), uint8_t{0});
    // Starts at 32 because the verifier has already used 0 to 31 of the same counter. The state
    // must therefore come from fresh bytes and not reuse any of the verifier's.
    std::iota(second.begin(), second.end(), uint8_t{32});
    EXPECT_EQ(request.codeVerifier, PKCE::urlSafeBase64(first));
    EXPECT_EQ(request.state, PKCE::urlSafeBase64(second));
    EXPECT_EQ(request.redirectURI, "http://127.0.0.1:1/callback");
}

TEST(MCPOAuthTokens, authorizationValuesHaveTheirLengthsAndAlphabet) {
    std::set<std::string> states;
    for (int round = 0; round < 50; ++round) {
        // No byte source is passed, so this runs on the default one, unlike the test above.
        const auto request =
            MCPOAuth::authorizationRequest(server(), "cid", "http://127.0.0.1:1/callback", std::nullopt, {});
        const std::string challenge = PKCE::codeChallenge(request.codeVerifier);
        for (const std::string& value : {request.codeVerifier, challenge, request.state}) {
            EXPECT_TRUE(isURLSafeAlphabet(value)) << value;
        }
        // 32 bytes are 256 bits, and at six bits a character that takes 43 characters. The
        // challenge encodes a SHA-256 digest, also 32 bytes, so it has the same length, while the
        // state's 24 bytes are 192 bits and fill exactly 32 characters.
        EXPECT_EQ(request.codeVerifier.size(), 43u);
        EXPECT_EQ(challenge.size(), 43u);
        EXPECT_EQ(request.state.size(), 32u);
        states.insert(request.state);
    }
    // The set drops duplicates, so its size reaches 50 only if every round produced a different
    // state.
    EXPECT_EQ(states.size(), 50u) << "states repeat";
}

TEST(MCPOAuthTokens, authorizationURLByteForByte) {
    CountingSource counting;
    const auto request =
        MCPOAuth::authorizationRequest(server(), "client id+1", "http://127.0.0.1:5555/callback",
                                       "https://mcp.example.com/mcp", {"read", "write all"}, counting.source());
    // Compares the raw text because parsed query items would hide how it was encoded. A space must
    // become %20 and a plus %2B, since many servers read a bare plus in a query as a space. State
    // and challenge can be spliced in as they are, because their alphabet needs no encoding.
    EXPECT_EQ(request.url.absoluteString(),
              "https://auth.example.com/authorize?response_type=code&client_id=client%20id%2B1"
              "&redirect_uri=http%3A%2F%2F127.0.0.1%3A5555%2Fcallback&state=" +
                  request.state + "&code_challenge=" + PKCE::codeChallenge(request.codeVerifier) +
                  "&code_challenge_method=S256&scope=read%20write%20all&resource=https%3A%2F%2Fmcp.example.com%2Fmcp");
}

TEST(MCPOAuthTokens, authorizationParametersInTheirOrder) {
    using Items = std::vector<URLQueryItem>;
    // The six parameters present in every request. State and challenge come from the request under
    // test, as they are random on each run.
    const auto fixed = [](const MCPOAuth::AuthorizationRequest& r) {
        return Items{{"response_type", "code"},
                     {"client_id", "cid"},
                     {"redirect_uri", "http://127.0.0.1:1/callback"},
                     {"state", r.state},
                     {"code_challenge", PKCE::codeChallenge(r.codeVerifier)},
                     {"code_challenge_method", "S256"}};
    };
    // Takes the list by value, so the caller's base items stay untouched. With `front` set, the
    // extra items go ahead of the fixed ones.
    const auto plus = [](Items items, std::vector<URLQueryItem> more, bool front = false) {
        items.insert(front ? items.begin() : items.end(), more.begin(), more.end());
        return items;
    };
    const std::vector<std::string> openID{"openid", "offline_access"};
    const struct {
        const char* name;
        std::string endpoint;
        std::optional<std::string> resource;
        std::vector<std::string> scopes;
        // A function rather than a list, because the expected state and challenge are known only
        // once the request has been built.
        std::function<Items(const MCPOAuth::AuthorizationRequest&)> expected;
        // Stays empty in the rows that leave it out, standing for a server that does not say which
        // scopes it supports.
        std::optional<std::vector<std::string>> supported = std::nullopt;
    } cases[] = {
        {"no scopes, no resource: six items", "https://auth.example.com/authorize", std::nullopt, {}, fixed},
        {"one scope",
         "https://auth.example.com/authorize",
         std::nullopt,
         {"mcp"},
         [&](const auto& r) {
             return plus(fixed(r), {{"scope", "mcp"}});
         }},
        {"an empty resource is still sent, last",
         "https://auth.example.com/authorize",
         "",
         {"a", "b"},
         [&](const auto& r) {
             return plus(fixed(r), {{"scope", "a b"}, {"resource", ""}});
         }},
        {"offline access at an OpenID provider asks for consent", "https://auth.example.com/authorize",
         "https://mcp.example.com", openID,
         [&](const auto& r) {
             // The consent prompt appears only when offline_access is both requested and listed by
             // the server, and it sits between scope and resource. The next two rows each remove
             // one of those conditions and expect no prompt.
             return plus(
                 fixed(r),
                 {{"scope", "openid offline_access"}, {"prompt", "consent"}, {"resource", "https://mcp.example.com"}});
         },
         openID},
        {"offline access the server does not list asks for nothing more", "https://auth.example.com/authorize",
         std::nullopt, openID,
         [&](const auto& r) {
             return plus(fixed(r), {{"scope", "openid offline_access"}});
         },
         std::vector<std::string>{"openid"}},
        {"a server that lists offline access the sign-in does not ask for",
         "https://auth.example.com/authorize",
         std::nullopt,
         {"openid"},
         [&](const auto& r) {
             return plus(fixed(r), {{"scope", "openid"}});
         },
         openID},
        {"the endpoint's own query stays ahead",
         "https://auth.example.com/authorize?tenant=t%201&x",
         std::nullopt,
         {},
         [&](const auto& r) {
             // `t%201` reads back as `t 1`, and `x` without an equals sign has no value at all,
             // which differs from an empty one.
             return plus(fixed(r), {{"tenant", "t 1"}, {"x", std::nullopt}}, true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MCPOAuth::ServerMetadata metadata = server(c.endpoint);
        metadata.scopesSupported = c.supported;
        const auto request =
            MCPOAuth::authorizationRequest(metadata, "cid", "http://127.0.0.1:1/callback", c.resource, c.scopes);
        EXPECT_EQ(queryItems(request.url), c.expected(request));
        EXPECT_EQ(request.url.host(), "auth.example.com");
        EXPECT_EQ(request.url.path(), "/authorize");
    }
    // The last endpoint has a good scheme and host and fails only for the raw space in its path,
    // so such a space must not be quietly encoded.
    for (const char* endpoint : {"", "not a url", "https://auth.example.com/a b"}) {
        SCOPED_TRACE(endpoint);
        expectThrows([&] { MCPOAuth::authorizationRequest(server(endpoint), "c", "r", std::nullopt, {}); },
                     MCPOAuthError::discoveryFailed("authorization endpoint was not a URL"));
    }
}

TEST(MCPOAuthTokens, formEncodeSortsAndEncodesEverythingButUnreserved) {
    // Fields are sorted by byte value, so `B` (0x42) comes before `a` (0x61). Names are encoded
    // like values, text is encoded per UTF-8 byte so `é` becomes %C3%A9, and an empty value keeps
    // its equals sign.
    const struct {
        std::map<std::string, std::string> fields;
        const char* body;
    } cases[] = {
        {{}, ""},
        {{{"b", "2"}, {"a", "1"}, {"B", "0"}}, "B=0&a=1&b=2"},
        {{{"v", " &=+/:~-._"}}, "v=%20%26%3D%2B%2F%3A~-._"},
        {{{"na me", "é"}}, "na%20me=%C3%A9"},
        {{{"empty", ""}}, "empty="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MCPOAuth::formEncode(c.fields), c.body);
    }
}

TEST(MCPOAuthTokens, exchangeAndRefreshSendTheirFormFields) {
    const Date now = test::dateAt("2025-06-01T12:00:00Z");
    ScriptedHTTP http;
    http.always("https://auth.example.com/token", Reply::json(R"({"access_token":"a"})"));
    MCPOAuth::exchange(server(), "cid", "s+1", "abc", "ver", "http://127.0.0.1:1/callback",
                       "https://mcp.example.com/mcp", http, {"mcp.example.com"}, now);
    // With no secret and no resource, those fields must be missing from the body altogether, not
    // sent empty.
    MCPOAuth::refresh(server(), "cid", std::nullopt, "r/1", std::nullopt, http, {}, now);

    const auto requests = http.requests();
    // Stops the test on a wrong count, since the indexing below would otherwise read past the end.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].bodyText(),
              "client_id=cid&client_secret=s%2B1&code=abc&code_verifier=ver"
              "&grant_type=authorization_code&redirect_uri=http%3A%2F%2F127.0.0.1%3A1%2Fcallback"
              "&resource=https%3A%2F%2Fmcp.example.com%2Fmcp");
    // The token endpoint's own host is put ahead of the hosts the caller passed. The refresh
    // passes none and still gets that one host.
    EXPECT_EQ(requests[0].allowedHosts, (std::vector<std::string>{"auth.example.com", "mcp.example.com"}));
    EXPECT_EQ(requests[1].bodyText(), "client_id=cid&grant_type=refresh_token&refresh_token=r%2F1");
    EXPECT_EQ(requests[1].allowedHosts, std::vector<std::string>{"auth.example.com"});
    for (const auto& request : requests) {
        EXPECT_EQ(request.method(), "POST");
        EXPECT_EQ(request.url(), "https://auth.example.com/token");
        EXPECT_EQ(request.request.timeout, 20);
        EXPECT_EQ(request.request.headers,
                  (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                      {"Content-Type", "application/x-www-form-urlencoded"}}));
    }
}

TEST(MCPOAuthTokens, tokenAnswersAreReadStrictly) {
    const Date now = test::dateAt("2025-06-01T12:00:00Z");
    const std::string unreadable = "token response was not readable JSON";
    // 315,360,000 seconds, counting 365-day years without leap days. The cap keeps a lifetime near
    // the 64-bit maximum from producing an absurd expiry date.
    const double tenYears = 10.0 * 365 * 86400;
    const struct {
        const char* name;
        Reply answer;
        // Expiry is an absolute time, `now` plus the lifetime, and a negative lifetime gives `now`
        // itself rather than an earlier moment. An answer without a refresh token leaves that
        // field empty although "r" was sent, so a caller that wants to keep the old token must
        // carry it over itself.
        std::optional<MCPOAuth::TokenSet> tokens; // else the detail below
        std::string detail;
    } cases[] = {
        {"complete", Reply::json(R"({"access_token":"a","refresh_token":"r","expires_in":3600,"scope":"s t"})"),
         MCPOAuth::TokenSet("a", "r", now.addingTimeInterval(3600), "s t"), ""},
        {"only the access token", Reply::json(R"({"access_token":"a","token_type":"Bearer"})"),
         MCPOAuth::TokenSet("a", std::nullopt, std::nullopt, std::nullopt), ""},
        {"nulls count as absent", Reply::json(R"({"access_token":"a","refresh_token":null,"expires_in":null})"),
         MCPOAuth::TokenSet("a", std::nullopt, std::nullopt, std::nullopt), ""},
        {"a lifetime written with a zero fraction", Reply::json(R"({"access_token":"a","expires_in":60.0})"),
         MCPOAuth::TokenSet("a", std::nullopt, now.addingTimeInterval(60), std::nullopt), ""},
        {"a huge lifetime is held to ten years",
         Reply::json(R"({"access_token":"a","expires_in":9223372036854775807})"),
         MCPOAuth::TokenSet("a", std::nullopt, now.addingTimeInterval(tenYears), std::nullopt), ""},
        {"a negative lifetime has already run out", Reply::json(R"({"access_token":"a","expires_in":-5})"),
         MCPOAuth::TokenSet("a", std::nullopt, now, std::nullopt), ""},
        {"lifetime in quotes", Reply::json(R"({"access_token":"a","expires_in":"3600"})"), std::nullopt, unreadable},
        {"lifetime with a fraction", Reply::json(R"({"access_token":"a","expires_in":1.5})"), std::nullopt, unreadable},
        {"lifetime beyond any integer", Reply::json(R"({"access_token":"a","expires_in":1e300})"), std::nullopt,
         unreadable},
        {"no access token", Reply::json(R"({"refresh_token":"r"})"), std::nullopt, unreadable},
        {"access token a number", Reply::json(R"({"access_token":5})"), std::nullopt, unreadable},
        {"scope a list", Reply::json(R"({"access_token":"a","scope":["x"]})"), std::nullopt, unreadable},
        {"not JSON", Reply::json("access_token=a"), std::nullopt, unreadable},
        {"400 with a short body", Reply::status(400, "{\"error\":\"invalid_grant\"}\n"), std::nullopt,
         "HTTP 400: {\"error\":\"invalid_grant\"}"},
        {"401 without a body", Reply::status(401), std::nullopt, "HTTP 401: no detail"},
        {"201 is not 200, and the token it carried is not quoted", Reply::json(R"({"access_token":"a"})", 201),
         std::nullopt, "HTTP 201: {\"access_token\":\"<redacted>\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHTTP http;
        http.enqueue(c.answer);
        // Only one reply is queued, so each branch below must run this exactly once.
        const auto call = [&] {
            return MCPOAuth::refresh(server(), "cid", std::nullopt, "r", std::nullopt, http, {}, now);
        };
        if (c.tokens) {
            EXPECT_EQ(call(), *c.tokens);
        } else {
            // The detail is compared exactly: the 400 body loses its trailing newline, an empty
            // body reads as "no detail", and a token in an unexpected 201 is replaced before it
            // can reach an error message.
            expectThrows([&] { call(); }, MCPOAuthError::tokenRequestFailed(c.detail));
        }
    }
}

TEST(MCPOAuthTokens, tokenEndpointProblemsAndSendErrors) {
    const Date now = test::dateAt("2025-06-01T12:00:00Z");
    for (const char* endpoint : {"", "no url at all"}) {
        SCOPED_TRACE(endpoint);
        ScriptedHTTP http;
        expectThrows(
            [&] { MCPOAuth::refresh(server("https://a.example/x", endpoint), "c", {}, "r", {}, http, {}, now); },
            MCPOAuthError::discoveryFailed("token endpoint was not a URL"));
        // A bad endpoint must be caught before anything is sent, so the refresh token never leaves
        // the client.
        EXPECT_EQ(http.requestCount(), 0u);
    }
    ScriptedHTTP http;
    http.enqueue(Reply::error(HTTPAPIError::timedOut()));
    // A transport failure must come through as its own type, not wrapped as a failed token
    // request, so callers can tell a timeout from a refusal.
    expectThrows([&] { MCPOAuth::exchange(server(), "c", {}, "code", "v", "r", {}, http, {}, now); },
                 HTTPAPIError::timedOut());
}

TEST(MCPOAuthTokens, aFailedAnswerTellsItsStatusOAuthErrorAndRetryHint) {
    // A refused grant and a busy server read alike to the user, but not to a caller that must decide
    // whether the user has to sign in again.
    using Answer = MCPOAuthError::TokenAnswer;
    const Date now = test::dateAt("2025-06-01T12:00:00Z");
    const struct {
        const char* name;
        Reply reply;
        // Holds status, OAuth error code, retry hint and body, in that order. A code that is not
        // text is dropped while the body is kept, but an unreadable 200 keeps no body, since it
        // may contain tokens.
        Answer answer;
    } cases[] = {
        {"refused grant", Reply::status(400, R"({"error":"invalid_grant","error_description":"expired"})"),
         Answer{400, "invalid_grant", std::nullopt, R"({"error":"invalid_grant","error_description":"expired"})"}},
        {"unknown client", Reply::status(401, R"({"error":"invalid_client"})"),
         Answer{401, "invalid_client", std::nullopt, R"({"error":"invalid_client"})"}},
        {"busy, with a hint", Reply::status(429, "slow down", {{"retry-after", "120"}}),
         Answer{429, std::nullopt, "120", "slow down"}},
        {"an error code that is not text", Reply::status(400, R"({"error":7})"),
         Answer{400, std::nullopt, std::nullopt, R"({"error":7})"}},
        {"an outage without a body", Reply::status(503), Answer{503, std::nullopt, std::nullopt, std::nullopt}},
        {"an unreadable 200 quotes nothing of its body", Reply::json(R"({"access_token":5})"),
         Answer{200, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHTTP http;
        http.enqueue(c.reply);
        try {
            MCPOAuth::refresh(server(), "cid", std::nullopt, "r", std::nullopt, http, {}, now);
            // Without this, a refresh that returned normally would skip the checks in the handler
            // and pass.
            ADD_FAILURE() << "the refresh succeeded";
        } catch (const MCPOAuthError& error) {
            EXPECT_TRUE(error.isTokenRequestFailed());
            EXPECT_EQ(error.tokenAnswer(), c.answer);
        }
    }
}

TEST(MCPOAuthTokens, expiryCountsTheBoundaryAsExpired) {
    const Date issued = test::dateAt("2025-06-01T12:00:00Z");
    const MCPOAuth::TokenSet tokens("a", std::nullopt, issued.addingTimeInterval(3600), std::nullopt);
    // A token counts as expired once the current time plus the leeway reaches the expiry. At 3539
    // with a leeway of 60 the sum is 3599 and it is still good; at 3540 it is exactly 3600 and
    // expired.
    const struct {
        double after;
        double leeway;
        bool expired;
    } cases[] = {
        {3539, 60, false}, {3540, 60, true}, {3599, 0, false}, {3600, 0, true}, {7200, 0, true}, {0, 3600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        EXPECT_EQ(tokens.isExpired(issued.addingTimeInterval(c.after), c.leeway), c.expired);
    }
    const MCPOAuth::TokenSet forever("a", std::nullopt, std::nullopt, std::nullopt);
    // A token set without an expiry never expires, however late the time or large the leeway.
    EXPECT_FALSE(forever.isExpired(Date::distantFuture(), 1e9));
}

TEST(MCPOAuthTokens, tokenSetJSONLeavesOutWhatIsAbsent) {
    // 100.5 is exact in binary, so the number prints and reads back unchanged.
    const MCPOAuth::TokenSet full("a", "r", Date{100.5}, "s");
    const std::string json = JSONEncoder{}.encode(full);
    // Compared as text, so key order counts too. These keys differ from the `access_token` and
    // `expires_in` of a server's answer, and `expiresAt` is a moment, not a lifetime, so the two
    // formats are not interchangeable.
    EXPECT_EQ(json, R"({"accessToken":"a","refreshToken":"r","expiresAt":100.5,"scope":"s"})");
    EXPECT_EQ(JSONDecoder{}.decode<MCPOAuth::TokenSet>(json), full);
    const MCPOAuth::TokenSet bare("a", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(JSONEncoder{}.encode(bare), R"({"accessToken":"a"})");
    // Missing keys must decode to empty optionals instead of failing, because the encoder leaves
    // them out.
    EXPECT_EQ(JSONDecoder{}.decode<MCPOAuth::TokenSet>(R"({"accessToken":"a"})"), bare);
}

} // namespace
} // namespace tw
