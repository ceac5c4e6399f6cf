// The Magnific sign-in over scripted HTTP, with a test browser that answers the listener: what is
// checked before the browser opens, the order of the redirect's checks, the grant it makes, the
// listener's port after every way out, and the grant's stored text.
#include "MagnificConnect.hpp"

#include "Providers/Magnific/MagnificDescriptor.hpp"

#include "Concurrency/Task.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/URL.hpp"
#include "Foundation/URLComponents.hpp"
#include "HostAPI/HTTPAPIError.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/MCP/MCPOAuthError.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "TallywickHostMacTests/LoopbackTesting.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <future>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::Reply;

// Both addresses the metadata may have share this text: run() answers 404 at the one with "/mcp"
// appended and serves the document at this one.
constexpr std::string_view resourceDocument = "https://mcp.magnific.ai/.well-known/oauth-protected-resource";
constexpr std::string_view serverDocument = "https://auth.magnific.ai/.well-known/oauth-authorization-server";
constexpr std::string_view registration = "https://auth.magnific.ai/register";
constexpr std::string_view tokenEndpoint = "https://auth.magnific.ai/token";

// Returns the value of the first item called `name`. A missing item and an item without a value
// both give an empty string, so a test that must prove a parameter absent searches the URL's text
// instead.
std::string query(const URL& url, std::string_view name) {
    for (const URLQueryItem& item : URLComponents(url).queryItems.value_or(std::vector<URLQueryItem>{})) {
        if (item.name == name) {
            return item.value.value_or("");
        }
    }
    return {};
}

// One sign-in against scripted answers. The browser reads the authorization URL and sends the
// listener the request line `redirect` makes of the state it was given.
struct SignIn {
    // Holds the replies run() queues and records the requests sent, which tokenRequest() and the
    // tests read afterwards.
    test::ScriptedHTTP http;
    test::CapturingLogger logger;
    // Kept as JSON so that a test can erase or replace one member before run() turns it into a
    // reply body. The inner braces make a one-entry list of authorization servers.
    nlohmann::json resource = {{"resource", "https://mcp.magnific.ai/mcp"},
                               {"authorization_servers", {"https://auth.magnific.ai"}}};
    nlohmann::json server = {{"issuer", "https://auth.magnific.ai"},
                             {"authorization_endpoint", "https://auth.magnific.ai/authorize"},
                             {"token_endpoint", std::string(tokenEndpoint)},
                             {"registration_endpoint", std::string(registration)}};
    // Both replies are plain members, so a test can swap in a refusal, a shorter body or a handler
    // before run() queues them.
    Reply registered = Reply::json(R"({"client_id":"client-9","client_secret":"secret-9"})", 201);
    Reply tokens = Reply::json(R"({"access_token":"access-1","refresh_token":"refresh-1","expires_in":3600})");
    // Given the state from the authorization URL, returns the raw request the browser sends to the
    // listener. An empty string means that no browser comes back at all.
    std::function<std::string(const std::string& state)> redirect = [](const std::string& state) {
        return "GET /callback?code=code-1&state=" + state + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    };
    // Each address the sign-in asked to open, in order. Empty after run() means that the sign-in
    // ended before it reached the browser.
    std::vector<URL> opened;
    // How long the browser has to come back.
    double redirectWait = 10;

    // When connect() returns, `grant` is filled; when it throws, `error` is. The exception is kept
    // as it was thrown, so oauthError() can still tell its type.
    struct Outcome {
        std::optional<MagnificGrant> grant;
        std::exception_ptr error;
    };

    // Queues the replies, signs in and collects the result. The replies are built from the members
    // here, so a test has to make its changes before the call; a later change to them has no
    // effect on this sign-in.
    Outcome run() {
        // The document named after the resource's path comes first; this server has only the root one.
        http.enqueueFor(std::string(resourceDocument) + "/mcp", Reply::status(404));
        http.enqueueFor(std::string(resourceDocument), Reply::json(resource.dump()));
        http.enqueueFor(std::string(serverDocument), Reply::json(server.dump()));
        http.enqueueFor(std::string(registration), registered);
        http.enqueueFor(std::string(tokenEndpoint), tokens);
        // Declared outside the try block so that it outlives the callback that fills it, and can
        // still be waited for when connect() throws.
        std::future<std::string> browser;
        Outcome outcome;
        try {
            const auto open = [&](const URL& url) {
                opened.push_back(url);
                // The listener's port is known to the test only through the redirect_uri inside
                // the authorization URL, just as a real browser learns it. A URI without a port
                // gives 0.
                const uint16_t port = static_cast<uint16_t>(URL::make(query(url, "redirect_uri"))->port().value_or(0));
                // The check runs inside the callback because the listener has to accept
                // connections by the time the page opens: a fast redirect would otherwise find
                // nobody on the port.
                EXPECT_TRUE(test::listeningPorts().contains(port)) << "the listener is not accepting yet";
                // An empty line: the browser never comes back.
                if (std::string line = redirect(query(url, "state")); !line.empty()) {
                    // The future lets this callback return to connect() without waiting for the
                    // listener's answer to the browser.
                    browser = test::browse(port, std::move(line));
                }
            };
            // The endpoint and the host list come from the product's own definitions, so the
            // scripted addresses above must agree with them.
            outcome.grant = MagnificConnect::connect(MagnificDescriptor::mcpEndpoint(), MagnificConnect::allowedHosts(),
                                                     http, logger, open, redirectWait);
        } catch (...) {
            // Every exception is kept, not just sign-in errors, so that a test can report an
            // unexpected type instead of being torn down by it.
            outcome.error = std::current_exception();
        }
        // The future is valid only if a browser was started; calling get() on an empty one is
        // undefined. The wait also ends the browser's work before the caller compares ports. It
        // stands after the try block, so a failure of the browser itself leaves run() as an
        // exception and is not taken for the sign-in's error.
        if (browser.valid()) {
            (void)browser.get();
        }
        return outcome;
    }

    std::vector<std::string> sentTo() const {
        std::vector<std::string> urls;
        for (const auto& request : http.requests()) {
            urls.push_back(request.url());
        }
        return urls;
    }
    // Finds the first request sent to exactly the token endpoint. An empty result is how the tests
    // show that no code was exchanged.
    std::optional<test::RecordedRequest> tokenRequest() const {
        for (const auto& request : http.requests()) {
            if (request.url() == tokenEndpoint) {
                return request;
            }
        }
        return std::nullopt;
    }
};

// The error `outcome` ended in, when it was a sign-in error.
std::optional<MCPOAuthError> oauthError(const SignIn::Outcome& outcome) {
    if (!outcome.error) {
        return std::nullopt;
    }
    try {
        // Rethrowing is the way to get the typed error out of an exception_ptr. Another exception
        // type gives the same empty result as no error, and an empty optional never equals an
        // expected error, so the comparisons in the tests fail for both.
        std::rethrow_exception(outcome.error);
    } catch (const MCPOAuthError& error) {
        return error;
    } catch (...) {
        return std::nullopt;
    }
}

TEST(MagnificConnect, signsInAndHandsBackTheWholeGrant) {
    // Expiry is computed from the current time, so the clock is fixed to make it exact:
    // 1,750,000,000 plus an expires_in of 3,600 gives 1,750,003,600.
    const Clock::ScopedOverride clock(Date::fromTimeIntervalSince1970(1'750'000'000));
    // Taken before the sign-in so that the comparison afterwards shows a listener left open as an
    // extra port.
    const auto before = test::listeningPorts();
    SignIn signIn;
    const SignIn::Outcome outcome = signIn.run();
    ASSERT_TRUE(outcome.grant) << (oauthError(outcome) ? oauthError(outcome)->what() : "another error");

    MagnificGrant expected;
    expected.clientID = "client-9";
    expected.clientSecret = "secret-9";
    expected.accessToken = "access-1";
    expected.refreshToken = "refresh-1";
    expected.expiresAt = Date::fromTimeIntervalSince1970(1'750'000'000 + 3600);
    expected.tokenEndpoint = std::string(tokenEndpoint);
    expected.authorizationEndpoint = "https://auth.magnific.ai/authorize";
    expected.issuer = "https://auth.magnific.ai";
    expected.resource = "https://mcp.magnific.ai/mcp";
    // Comparing whole grants checks the values from registration, the token reply and both
    // metadata documents together.
    EXPECT_EQ(*outcome.grant, expected);
    EXPECT_EQ(test::listeningPorts(), before) << "the listener's port is free again";

    // The browser went to the authorization page once, with the four scopes and the resource.
    ASSERT_EQ(signIn.opened.size(), 1u);
    const URL& page = signIn.opened.front();
    EXPECT_TRUE(page.absoluteString().starts_with("https://auth.magnific.ai/authorize?"));
    EXPECT_EQ(query(page, "scope"), "openid profile email mcp:custom-audience");
    EXPECT_EQ(query(page, "resource"), "https://mcp.magnific.ai/mcp");
    EXPECT_EQ(query(page, "client_id"), "client-9");

    // Registration named the program and the listener; the exchange repeated the redirect and resource.
    const auto registrationBody = nlohmann::json::parse(signIn.http.requests()[3].bodyText());
    // Index 3 follows from the order of requests: the 404 for the path-specific document, the root
    // resource document, the server document, then registration.
    EXPECT_EQ(registrationBody["client_name"], "Tallywick");
    // The registered list holds exactly the URI the page carries, so the listener's port must be
    // settled before the client registers.
    EXPECT_EQ(registrationBody["redirect_uris"], nlohmann::json::array({query(page, "redirect_uri")}));
    const std::string form = signIn.tokenRequest()->bodyText();
    EXPECT_NE(form.find("client_secret=secret-9"), std::string::npos);
    EXPECT_NE(form.find("code=code-1"), std::string::npos);
    EXPECT_NE(form.find("resource=https%3A%2F%2Fmcp.magnific.ai%2Fmcp"), std::string::npos);
    // The very first request already carries both hosts, before discovery has named the
    // authorization server.
    EXPECT_EQ(signIn.http.requests()[0].allowedHosts,
              (std::vector<std::string>{"mcp.magnific.ai", "auth.magnific.ai"}));
    EXPECT_TRUE(signIn.logger.contains("discovered authorization server https://auth.magnific.ai"));
}

TEST(MagnificConnect, whatTheServersLeaveOutStaysOutOfTheGrant) {
    SignIn signIn;
    // Only this member goes; the list of authorization servers stays, so discovery still succeeds.
    signIn.resource.erase("resource");
    signIn.registered = Reply::json(R"({"client_id":"client-9"})", 201);
    // Without expires_in the grant's expiry has to stay unset; a made-up time would make the token
    // look expired or valid without grounds.
    signIn.tokens = Reply::json(R"({"access_token":"access-1"})");
    const SignIn::Outcome outcome = signIn.run();
    ASSERT_TRUE(outcome.grant);
    EXPECT_EQ(outcome.grant->clientSecret, std::nullopt);
    EXPECT_EQ(outcome.grant->refreshToken, std::nullopt);
    EXPECT_EQ(outcome.grant->expiresAt, std::nullopt);
    EXPECT_EQ(outcome.grant->resource, std::nullopt);
    ASSERT_EQ(signIn.opened.size(), 1u);
    // The raw text is searched because query() would return the same empty string for a parameter
    // sent without a value.
    EXPECT_EQ(signIn.opened.front().absoluteString().find("resource="), std::string::npos);
    const std::string form = signIn.tokenRequest()->bodyText();
    EXPECT_EQ(form.find("client_secret"), std::string::npos);
    EXPECT_EQ(form.find("resource"), std::string::npos);
}

TEST(MagnificConnect, theBrowserOpensOnlyAfterEverythingBeforeItSucceeded) {
    // Each case spoils one reply in an otherwise working sign-in. In the first, the body "[]" is
    // valid JSON but not an object, and the error names the root address, the second one tried.
    const struct {
        const char* name;
        std::function<void(SignIn&)> change;
        MCPOAuthError expected;
    } cases[] = {
        {"no protected-resource metadata", [](SignIn& s) { s.resource = nlohmann::json::array(); },
         MCPOAuthError::discoveryFailed("no protected-resource metadata at " + std::string(resourceDocument))},
        {"no registration endpoint", [](SignIn& s) { s.server.erase("registration_endpoint"); },
         MCPOAuthError::registrationFailed("the authorization server offers no dynamic registration")},
        {"a registration endpoint that is no URL", [](SignIn& s) { s.server["registration_endpoint"] = "not a url"; },
         MCPOAuthError::registrationFailed("the authorization server offers no dynamic registration")},
        {"a refused registration", [](SignIn& s) { s.registered = Reply::status(400, "bad metadata"); },
         MCPOAuthError::registrationFailed("HTTP 400: bad metadata")},
        {"an authorization page over plain http",
         [](SignIn& s) { s.server["authorization_endpoint"] = "http://auth.magnific.ai/authorize"; },
         MCPOAuthError::discoveryFailed("the authorization endpoint is not an https address")},
        {"an authorization page that is a file",
         [](SignIn& s) { s.server["authorization_endpoint"] = "file:///tmp/page.html"; },
         MCPOAuthError::discoveryFailed("the authorization endpoint is not an https address")},
        {"an authorization page that is a script",
         [](SignIn& s) { s.server["authorization_endpoint"] = "javascript:alert(1)"; },
         MCPOAuthError::discoveryFailed("the authorization endpoint is not an https address")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = test::listeningPorts();
        // A new SignIn for each case keeps one case's changes and recorded requests out of the
        // next.
        SignIn signIn;
        c.change(signIn);
        const SignIn::Outcome outcome = signIn.run();
        // A sign-in that wrongly succeeds fails here too, because oauthError() is then empty.
        EXPECT_EQ(oauthError(outcome), c.expected);
        EXPECT_TRUE(signIn.opened.empty()) << "the browser was opened";
        EXPECT_FALSE(signIn.tokenRequest());
        EXPECT_EQ(test::listeningPorts(), before) << "the listener's port is still taken";
    }
}

TEST(MagnificConnect, theRedirectIsCheckedForAnErrorThenTheStateThenTheCode) {
    // Makes a redirect function from a query template, putting the real state in place of
    // "{state}", whose length is the 7 below. With the state "abc", "code=c&state=x{state}"
    // becomes "code=c&state=xabc"; a template without the mark is sent unchanged. The query is
    // captured by value because the returned function outlives this call.
    const auto line = [](std::string query) {
        return [query](const std::string& state) {
            std::string filled = query;
            if (const auto at = filled.find("{state}"); at != std::string::npos) {
                filled.replace(at, 7, state);
            }
            return "GET /callback?" + filled + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        };
    };
    // 300 characters are 100 more than the message keeps, so the expected text is 200 of them and
    // an ellipsis.
    const std::string longError(300, 'e');
    // A redirect that is not this sign-in's is turned away by the listener, and the sign-in ends when
    // the browser does not come back in time.
    const MCPOAuthError turnedAway = MCPOAuthError::userCancelled();
    // An error is reported only when the state matches; with a forged state its text never reaches
    // the user. In the control character case, the carriage return, line feed, escape, tab and
    // delete go, while "[31m" stays because it is printable.
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> redirect;
        MCPOAuthError expected;
    } cases[] = {
        {"an error beside a code and the right state", line("error=access_denied&code=c&state={state}"),
         MCPOAuthError::tokenRequestFailed("access_denied")},
        {"an error with a wrong state", line("error=access_denied&state=forged"), turnedAway},
        {"control characters in the error are dropped",
         line("error=access%0D%0Adenied%1B%5B31m%09now%7F&state={state}"),
         MCPOAuthError::tokenRequestFailed("accessdenied[31mnow")},
        {"a long error is cut", line("error=" + longError + "&state={state}"),
         MCPOAuthError::tokenRequestFailed(std::string(200, 'e') + "\u2026")},
        {"the cut counts characters, not bytes",
         line("error=" +
              [] {
                  std::string flags;
                  for (int i = 0; i < 201; ++i) {
                      // Each pass adds one flag: one visible character made of two code points and
                      // eight UTF-8 bytes. The 201 flags are 402 code points and 1,608 bytes, but
                      // only one character over the limit.
                      flags += "%F0%9F%87%AC%F0%9F%87%A7";
                  }
                  return flags;
              }() +
              "&state={state}"),
         MCPOAuthError::tokenRequestFailed([] {
             std::string flags;
             for (int i = 0; i < 200; ++i) {
                 // All 200 flags must survive whole. A cut after 200 code points would leave 100
                 // flags, and one after 200 bytes would leave 25.
                 flags += "\U0001F1EC\U0001F1E7";
             }
             return flags + "\u2026";
         }())},
        {"a redirect that could not be read", [](const std::string&) { return std::string("NONSENSE\r\n\r\n"); },
         turnedAway},
        {"a state one character off", line("code=c&state=x{state}"), turnedAway},
        {"no state", line("code=c"), turnedAway},
        {"the right state and no code", line("state={state}"), MCPOAuthError::userCancelled()},
        // Said as it is, through the sign-in's blanking of secrets, not as a cancelled sign-in.
        {"the right state and a head beyond the bound",
         [](const std::string& state) {
             // The code and state are right, so only the size can fail this one: the cookie alone
             // is 1,048,576 characters.
             return "GET /callback?code=c&state=" + state + " HTTP/1.1\r\nCookie: " + std::string(1 << 20, 'k') +
                    "\r\n\r\n";
         },
         MCPOAuthError::redirectTooLarge()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = test::listeningPorts();
        SignIn signIn;
        signIn.redirect = c.redirect;
        // A redirect that is turned away ends only when this wait runs out, so the default of 10
        // seconds would be spent in full on each such case.
        signIn.redirectWait = 0.5;
        const SignIn::Outcome outcome = signIn.run();
        EXPECT_EQ(oauthError(outcome), c.expected);
        EXPECT_EQ(signIn.opened.size(), 1u);
        // Several of these redirects carry a code, so this shows that a code is not used unless
        // the redirect passed every check.
        EXPECT_FALSE(signIn.tokenRequest()) << "no code was exchanged";
        EXPECT_EQ(test::listeningPorts(), before);
    }
}

TEST(MagnificConnect, aFailedExchangeOrACancelledWaitFreesThePortToo) {
    const auto before = test::listeningPorts();
    SignIn refused;
    refused.tokens = Reply::status(400, R"({"error":"invalid_grant"})");
    // The message holds the status and the server's body word for word, since this body contains
    // none of the sign-in's secrets.
    EXPECT_EQ(oauthError(refused.run()), MCPOAuthError::tokenRequestFailed(R"(HTTP 400: {"error":"invalid_grant"})"));
    EXPECT_EQ(test::listeningPorts(), before);

    // The user gives up: the task running the sign-in is cancelled while the browser never returns.
    std::stop_source stop;
    SignIn waiting;
    // The stop is requested inside the open callback, so cancellation is already pending when
    // connect() gets control back. The empty string then starts no browser.
    waiting.redirect = [&stop](const std::string&) {
        stop.request_stop();
        return std::string();
    };
    // Neither run() nor connect() takes a stop token; the surrounding scope is what carries the
    // cancellation to them.
    const SignIn::Outcome outcome = withCancellationScope(stop.get_token(), [&] { return waiting.run(); });
    EXPECT_EQ(oauthError(outcome), MCPOAuthError::userCancelled());
    EXPECT_EQ(test::listeningPorts(), before);
}

// An OpenID provider issues a refresh token for offline_access only when the user is asked to
// consent, so the two go together.
TEST(MagnificConnect, asksForOfflineAccessWithConsentWhenTheServerOffersIt) {
    // The server's list decides only about offline_access. The first case leaves out profile and
    // email and the second leaves out mcp:custom-audience, yet all of them are still asked for.
    const struct {
        const char* name;
        std::optional<nlohmann::json> supported;
        std::string scope;
        std::string prompt; // "" when none is sent
    } cases[] = {
        {"listed", nlohmann::json::array({"openid", "offline_access", "mcp:custom-audience"}),
         "openid profile email mcp:custom-audience offline_access", "consent"},
        {"not listed", nlohmann::json::array({"openid", "profile"}), "openid profile email mcp:custom-audience", ""},
        {"no list", std::nullopt, "openid profile email mcp:custom-audience", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SignIn signIn;
        if (c.supported) {
            // Without a list the member stays out of the document altogether, which is a different
            // input from an empty list.
            signIn.server["scopes_supported"] = *c.supported;
        }
        ASSERT_TRUE(signIn.run().grant);
        ASSERT_EQ(signIn.opened.size(), 1u);
        EXPECT_EQ(query(signIn.opened.front(), "scope"), c.scope);
        // query() returns an empty string for a missing parameter, which matches the "" in the
        // table.
        EXPECT_EQ(query(signIn.opened.front(), "prompt"), c.prompt);
    }
}

// A token endpoint that quotes the form back: the client secret, the code and the verifier it was
// sent stay out of the failure and of every log line, as do tokens a log line might quote.
TEST(MagnificConnect, anEchoingTokenEndpointQuotesNoSecretOfTheSignIn) {
    // The secret and the code are long and contain no ordinary words, so a search for their first
    // eight characters does not hit unrelated text by chance.
    const std::string secret = "Hq2Za7Xy1Tg3Tt1Mb7";
    const std::string code = "Pd6Ks9Mf3Bw1Jt8Gy5";
    const struct {
        const char* name;
        std::function<HTTPResponse(const std::string& form)> answer;
    } cases[] = {
        {"the form as it was sent",
         [](const std::string& form) {
             return HTTPResponse(400, {}, {form.begin(), form.end()});
         }},
        {"the form decoded, in JSON",
         [](const std::string& form) {
             // Decoding changes the text around the secret and the code but not these two, which
             // are purely alphanumeric. Blanking therefore has to work on the values themselves,
             // not on the form's exact layout.
             std::string decoded = *detail::percentDecoded(form);
             const std::string body = nlohmann::json{{"error", "invalid_request"}, {"received", decoded}}.dump();
             return HTTPResponse(401, {{"Content-Type", "application/json"}}, {body.begin(), body.end()});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SignIn signIn;
        signIn.registered = Reply::json(R"({"client_id":"client-9","client_secret":")" + secret + R"("})", 201);
        // A handler is needed because the verifier is made during the sign-in: the reply can quote
        // it only once the form has arrived.
        signIn.tokens = Reply::handler([&](const HTTPRequest& request) {
            return c.answer(std::string(request.body->begin(), request.body->end()));
        });
        signIn.redirect = [&](const std::string& state) {
            return "GET /callback?code=" + code + "&state=" + state + " HTTP/1.1\r\n\r\n";
        };
        const SignIn::Outcome outcome = signIn.run();
        const std::optional<MCPOAuthError> error = oauthError(outcome);
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->isTokenRequestFailed()) << error->what();
        const std::string text = error->what();
        // The marker proves that the body was quoted and then blanked. Without this check, an
        // error that dropped the body would pass the searches below for the wrong reason.
        EXPECT_NE(text.find("<redacted>"), std::string::npos) << text;
        ASSERT_TRUE(signIn.tokenRequest());
        const std::string form = signIn.tokenRequest()->bodyText();
        const std::size_t at = form.find("code_verifier=");
        ASSERT_NE(at, std::string::npos);
        // 14 is the length of "code_verifier=", and 43 is the shortest length PKCE allows for a
        // verifier, so the slice stays within the value.
        const std::string verifier = form.substr(at + 14, 43);
        for (const std::string& value : {secret, code, verifier}) {
            // Searching for the first eight characters also catches a value that was cut short
            // rather than blanked.
            EXPECT_EQ(text.find(value.substr(0, 8)), std::string::npos) << value << " in " << text;
        }
    }
}

TEST(MagnificConnect, encodesTheGrantAsItsStoredForm) {
    // Only the five required members are set, so the first half shows what the stored text looks
    // like with every optional one empty.
    MagnificGrant grant;
    grant.clientID = "c";
    grant.accessToken = "a";
    grant.tokenEndpoint = "https://auth.magnific.ai/token";
    grant.authorizationEndpoint = "https://auth.magnific.ai/authorize";
    grant.issuer = "https://auth.magnific.ai";
    const nlohmann::json bare = nlohmann::json::parse(MagnificConnect::encode(grant));
    // Exactly five means that unset members are left out, not written as null; with nulls for the
    // four optional ones the count would be nine.
    EXPECT_EQ(bare.size(), 5u);
    for (const char* member : {"clientID", "accessToken", "tokenEndpoint", "authorizationEndpoint", "issuer"}) {
        EXPECT_TRUE(bare.contains(member)) << member;
    }

    grant.clientSecret = "s";
    grant.refreshToken = "r";
    // The half second shows that the expiry is stored as a fractional number and is not rounded.
    grant.expiresAt = Date{12.5};
    grant.resource = "https://mcp.magnific.ai/mcp";
    const std::string text = MagnificConnect::encode(grant);
    EXPECT_EQ(nlohmann::json::parse(text)["expiresAt"], 12.5) << "seconds since 2001";
    // With all nine members set, the round trip shows that what encode() writes can be read back
    // without loss.
    EXPECT_EQ(JSONDecoder{}.decode<MagnificGrant>(text), grant);
}

} // namespace
} // namespace tw
