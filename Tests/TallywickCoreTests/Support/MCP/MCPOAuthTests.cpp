// OAuth discovery and registration against a scripted server: the metadata URLs and the order they
// are tried in, refusals that point to the resource's document, the resource and issuer rules, the
// choice of the first authorization server, every failure detail, and which hosts each request may
// reach.
#include "Support/MCP/MCPOAuth.hpp"

#include "HostAPI/HTTPAPIError.hpp"
#include "Support/MCP/MCPOAuthError.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "TallywickCoreTests/Support/MCP/MCPTestSupport.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tw {
namespace {

using test::expectThrows;
using test::Reply;
using test::ScriptedHTTP;
using test::url;

// The document at the host's root, asked for once the one under the path has given nothing. It is
// also the address quoted in the "no protected-resource metadata at" failure, even though the path
// document was tried before it.
constexpr const char* resourceDocument = "https://mcp.example.com/.well-known/oauth-protected-resource";
// The document named after the resource's path, asked for before the root one.
constexpr const char* pathDocument = "https://mcp.example.com/.well-known/oauth-protected-resource/mcp";
constexpr const char* firstCandidate = "https://auth.example.com/.well-known/oauth-authorization-server/tenant";
// Built like the first candidate but with the OpenID suffix. It is asked only after the first
// candidate has produced nothing usable.
constexpr const char* secondCandidate = "https://auth.example.com/.well-known/openid-configuration/tenant";
// Deliberately lacks auth.example.com. Requests for the resource's document carry this list
// unchanged, while requests to the authorization server must have that server's host put in front
// of it.
const std::vector<std::string> callerHosts{"mcp.example.com"};

const char* const goodResource = R"({"resource":"https://mcp.example.com/mcp",
                                     "authorization_servers":["https://auth.example.com/tenant","https://b.example"]})";
// The issuer repeats the entry listed in goodResource exactly, which is what makes this answer
// acceptable. The nested "extra" object checks that unknown keys are ignored, and the absent
// scopes list must come out as no value.
const char* const goodServer = R"({"issuer":"https://auth.example.com/tenant",
                                   "authorization_endpoint":"https://auth.example.com/authorize",
                                   "token_endpoint":"https://auth.example.com/token",
                                   "registration_endpoint":"https://auth.example.com/register",
                                   "code_challenge_methods_supported":["S256"],"extra":{"ignored":true}})";

// Asks for the same resource URL that goodResource names and passes no pointer from a refusal.
// Tests that need another URL or a pointer call MCPOAuth::discover directly.
MCPOAuth::Discovery discover(const ScriptedHTTP& http, const std::vector<std::string>& hosts = callerHosts) {
    return MCPOAuth::discover(url("https://mcp.example.com/mcp"), http, hosts);
}

TEST(MCPOAuth, originKeepsSchemeUserHostAndPortAsWritten) {
    const struct {
        const char* input;
        const char* origin;
    } cases[] = {
        {"https://mcp.example.com:8443/mcp/v1?x=1#frag", "https://mcp.example.com:8443"},
        {"https://user:pw@Auth.Example.COM/a/b", "https://user:pw@Auth.Example.COM"},
        {"https://h.example", "https://h.example"},
        {"http://127.0.0.1:5000/", "http://127.0.0.1:5000"},
        {"https://[::1]:9/x", "https://[::1]:9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // Compared as text, so a lowercased host, a dropped port or an added slash shows up as a
        // failure.
        EXPECT_EQ(MCPOAuth::origin(url(c.input)).absoluteString(), c.origin);
    }
}

// Slashes at both ends of the path are trimmed before it is appended, so //tenant// contributes
// just /tenant. An empty path or a lone slash contributes nothing, and the result then ends with
// the suffix, without a trailing slash.
TEST(MCPOAuth, wellKnownPutsTheSuffixBetweenOriginAndPath) {
    const std::string as = ".well-known/oauth-authorization-server";
    const struct {
        const char* input;
        std::string suffix;
        const char* expected;
    } cases[] = {
        {"https://auth.example.com/tenant/a/", as,
         "https://auth.example.com/.well-known/oauth-authorization-server/tenant/a"},
        {"https://auth.example.com//tenant//", as,
         "https://auth.example.com/.well-known/oauth-authorization-server/tenant"},
        {"https://auth.example.com", as, "https://auth.example.com/.well-known/oauth-authorization-server"},
        {"https://auth.example.com/", ".well-known/openid-configuration",
         "https://auth.example.com/.well-known/openid-configuration"},
        // An encoded slash stays inside its segment; query and fragment go.
        {"https://auth.example.com:444/t%2Fx?q=1#f", as,
         "https://auth.example.com:444/.well-known/oauth-authorization-server/t%2Fx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(MCPOAuth::wellKnown(url(c.input), c.suffix).absoluteString(), c.expected);
    }
}

// The full successful path: the path document is missing, the root document names one server, and
// that server's first candidate answers. The resource URL carries an explicit port and a query, to
// separate what is matched as a whole from what is used to build addresses.
TEST(MCPOAuth, discoverReadsTheResourceDocumentThenTheFirstServer) {
    ScriptedHTTP http;
    // The scripted addresses contain :443 although it is the default port for https, because the
    // origin is kept as written. The resource value in the root document includes both the port
    // and ?x=1, since it must match the full URL even though the query is left out of the
    // document's address.
    http.enqueueFor("https://mcp.example.com:443/.well-known/oauth-protected-resource/mcp", Reply::status(404))
        .enqueueFor("https://mcp.example.com:443/.well-known/oauth-protected-resource",
                    Reply::json(R"({"resource":"https://mcp.example.com:443/mcp?x=1",
                                    "authorization_servers":["https://auth.example.com/tenant"]})"))
        .enqueueFor(firstCandidate, Reply::json(goodServer));
    const MCPOAuth::Discovery found = MCPOAuth::discover(url("https://mcp.example.com:443/mcp?x=1"), http, callerHosts);

    EXPECT_EQ(found.resource.resource, "https://mcp.example.com:443/mcp?x=1");
    EXPECT_EQ(found.server.issuer, "https://auth.example.com/tenant");
    EXPECT_EQ(found.server.tokenEndpoint, "https://auth.example.com/token");
    EXPECT_EQ(found.server.registrationEndpoint, "https://auth.example.com/register");
    EXPECT_EQ(found.server.codeChallengeMethodsSupported, std::vector<std::string>{"S256"});
    // The server document has no scopes list, which must stay distinguishable from an empty one.
    EXPECT_EQ(found.server.scopesSupported, std::nullopt);

    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The port is kept; the query and fragment of the resource take no part.
    EXPECT_EQ(requests[0].url(), "https://mcp.example.com:443/.well-known/oauth-protected-resource/mcp");
    EXPECT_EQ(requests[1].url(), "https://mcp.example.com:443/.well-known/oauth-protected-resource");
    EXPECT_EQ(requests[0].allowedHosts, callerHosts);
    EXPECT_EQ(requests[1].allowedHosts, callerHosts);
    // The first server candidate answered, so neither OpenID address was requested and the count
    // stays at three.
    EXPECT_EQ(requests[2].url(), firstCandidate);
    // The server's host is added for this request alone and comes first; the two resource requests
    // above went out with the caller's list as it was.
    EXPECT_EQ(requests[2].allowedHosts, (std::vector<std::string>{"auth.example.com", "mcp.example.com"}));
    for (const auto& request : requests) {
        EXPECT_EQ(request.method(), "GET");
        // The whole map is compared, so an extra header, such as one carrying credentials, would
        // fail here as well as a missing Accept.
        EXPECT_EQ(request.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"}}));
        EXPECT_FALSE(request.request.body.has_value());
        EXPECT_EQ(request.request.timeout, 15);
    }
}

// Where the resource's document is looked for, in order, and which documents count: the one named
// after the resource's path, then the root one, with a refusal's pointer followed when one comes;
// a document naming another resource is passed over.
TEST(MCPOAuth, discoverLooksForTheResourceDocumentWhereTheStandardsPutIt) {
    const std::string ours = goodResource;
    // Lists a perfectly good server, so the only reason to pass this document over is that its
    // resource is a different one.
    const std::string elsewhere = R"({"resource":"https://evil.example/mcp",
                                      "authorization_servers":["https://auth.example.com/tenant"]})";
    // On the resource's own host, so the caller's list already covers it, yet at a path neither
    // well-known form would produce. A request to it can therefore only come from following the
    // pointer.
    const std::string pointer = "https://mcp.example.com/meta/resource.json";
    // The quoted pointer sits between two other parameters, so the reader has to pick it out of
    // the middle and drop the quotes and comma. Other rows send it unquoted, with a lowercase
    // header name, or under the longer name x_resource_metadata, which must not count as a match.
    const std::string challenge = R"(Bearer realm="mcp", resource_metadata=")" + pointer + R"(", scope="mcp")";
    const std::string noMetadata = std::string("no protected-resource metadata at ") + resourceDocument;
    // Each row scripts the answers by address and lists the exact documents expected to be
    // requested. For example, a 401 whose pointer gives 404 must produce three requests in this
    // order: path document, pointer, root document. With a pointer from the caller that answers
    // well, neither well-known address is asked.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, Reply>> answers; // one-shot answers, by URL
        std::optional<std::string> challenged;              // the caller's pointer
        std::vector<std::string> asked;                     // the resource documents asked for
        // When set, discovery must fail with this detail; when empty, it must succeed and return
        // the issuer of goodServer.
        std::optional<std::string> failure;
    } cases[] = {
        {"the document named after the path",
         {{pathDocument, Reply::json(ours)}},
         std::nullopt,
         {pathDocument},
         std::nullopt},
        {"the root document when there is none at the path",
         {{pathDocument, Reply::status(404)}, {resourceDocument, Reply::json(ours)}},
         std::nullopt,
         {pathDocument, resourceDocument},
         std::nullopt},
        {"a document without resource counts",
         {{pathDocument, Reply::json(R"({"authorization_servers":["https://auth.example.com/tenant"]})")}},
         std::nullopt,
         {pathDocument},
         std::nullopt},
        {"one naming another resource is passed over",
         {{pathDocument, Reply::json(elsewhere)}, {resourceDocument, Reply::json(ours)}},
         std::nullopt,
         {pathDocument, resourceDocument},
         std::nullopt},
        {"a resource that differs by a trailing slash is another resource",
         {{pathDocument, Reply::status(404)},
          {resourceDocument,
           Reply::json(
               R"({"resource":"https://mcp.example.com/mcp/","authorization_servers":["https://a.example"]})")}},
         std::nullopt,
         {pathDocument, resourceDocument},
         noMetadata},
        {"only documents naming another resource",
         {{pathDocument, Reply::json(elsewhere)}, {resourceDocument, Reply::json(elsewhere)}},
         std::nullopt,
         {pathDocument, resourceDocument},
         noMetadata},
        {"a 401 pointing to the document",
         {{pathDocument, Reply::status(401, "", {{"WWW-Authenticate", challenge}})}, {pointer, Reply::json(ours)}},
         std::nullopt,
         {pathDocument, pointer},
         std::nullopt},
        {"the pointer as a bare token",
         {{pathDocument, Reply::status(401, "", {{"www-authenticate", "Bearer resource_metadata=" + pointer}})},
          {pointer, Reply::json(ours)}},
         std::nullopt,
         {pathDocument, pointer},
         std::nullopt},
        {"a 401 without a pointer is like a 404",
         {{pathDocument, Reply::status(401, "", {{"WWW-Authenticate", R"(Bearer x_resource_metadata="a")"}})},
          {resourceDocument, Reply::json(ours)}},
         std::nullopt,
         {pathDocument, resourceDocument},
         std::nullopt},
        {"a pointer that leads nowhere",
         {{pathDocument, Reply::status(401, "", {{"WWW-Authenticate", challenge}})},
          {pointer, Reply::status(404)},
          {resourceDocument, Reply::json(ours)}},
         std::nullopt,
         {pathDocument, pointer, resourceDocument},
         std::nullopt},
        {"the caller's pointer first", {{pointer, Reply::json(ours)}}, pointer, {pointer}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHTTP http;
        for (const auto& [address, reply] : c.answers) {
            http.enqueueFor(address, reply);
        }
        // The server side answers the same way throughout, so a row's outcome depends only on how
        // the resource's document was found.
        http.always(firstCandidate, Reply::json(goodServer));
        const std::optional<URL> challenged = c.challenged ? std::optional<URL>(url(*c.challenged)) : std::nullopt;
        if (c.failure) {
            // The pointer goes in as the last argument, the way a caller would pass on one it has
            // already received in a refusal.
            expectThrows([&] { MCPOAuth::discover(url("https://mcp.example.com/mcp"), http, callerHosts, challenged); },
                         MCPOAuthError::discoveryFailed(*c.failure));
        } else {
            EXPECT_EQ(
                MCPOAuth::discover(url("https://mcp.example.com/mcp"), http, callerHosts, challenged).server.issuer,
                "https://auth.example.com/tenant");
        }
        std::vector<std::string> asked;
        for (const auto& request : http.requests()) {
            // Only the server's first candidate is left out of the list. A request to any other
            // address, including the server's second candidate, would land in asked and break the
            // comparison below.
            if (request.url() != firstCandidate) {
                asked.push_back(request.url());
                // This holds for pointed-to documents too: following a pointer does not widen the
                // caller's list of hosts.
                EXPECT_EQ(request.allowedHosts, callerHosts);
            }
        }
        // Comparing the whole list checks order as well as content, and catches a needless extra
        // request.
        EXPECT_EQ(asked, c.asked);
    }
}

// The two long-standing candidates first, so servers that answer them are asked nothing new; then, for an
// issuer with a path, the OpenID document appended to that path.
TEST(MCPOAuth, serverCandidatesAddTheAppendedOpenIDDocumentForAnIssuerWithAPath) {
    // An issuer without a path gets only two candidates, because appending the OpenID suffix to an
    // empty path would repeat the second one. For /tenant/a/ the trailing slash is dropped in all
    // three forms, so the appended one has no double slash.
    const struct {
        const char* issuer;
        std::vector<std::string> candidates;
    } cases[] = {
        {"https://auth.example.com",
         {"https://auth.example.com/.well-known/oauth-authorization-server",
          "https://auth.example.com/.well-known/openid-configuration"}},
        {"https://auth.example.com/",
         {"https://auth.example.com/.well-known/oauth-authorization-server",
          "https://auth.example.com/.well-known/openid-configuration"}},
        {"https://auth.example.com/tenant/a/",
         {"https://auth.example.com/.well-known/oauth-authorization-server/tenant/a",
          "https://auth.example.com/.well-known/openid-configuration/tenant/a",
          "https://auth.example.com/tenant/a/.well-known/openid-configuration"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.issuer);
        std::vector<std::string> texts;
        // The order of the returned list matters as much as its content, since it decides which
        // address is asked first.
        for (const URL& candidate : MCPOAuth::serverMetadataCandidates(url(c.issuer))) {
            texts.push_back(candidate.absoluteString());
        }
        EXPECT_EQ(texts, c.candidates);
    }

    // Beyond the list itself, discovery must really reach the appended address. The path document
    // answers at once, two candidates give 404 and the third succeeds, which makes four requests.
    ScriptedHTTP http;
    http.enqueueFor(pathDocument, Reply::json(goodResource))
        .enqueueFor(firstCandidate, Reply::status(404))
        .enqueueFor(secondCandidate, Reply::status(404))
        .enqueueFor("https://auth.example.com/tenant/.well-known/openid-configuration", Reply::json(goodServer));
    EXPECT_EQ(discover(http).server.tokenEndpoint, "https://auth.example.com/token");
    // The last request is the one to the appended address, and it carries the same widened host
    // list as the earlier candidates.
    EXPECT_EQ(http.lastRequest().allowedHosts, (std::vector<std::string>{"auth.example.com", "mcp.example.com"}));
    EXPECT_EQ(http.requestCount(), 4u);
}

// A candidate that fails or is unusable is skipped without an error, even on a timeout or a broken
// connection. That differs from the resource's document, where a timeout ends discovery.
TEST(MCPOAuth, discoverFallsBackToTheSecondCandidateSilently) {
    // Complete apart from the slash at the end of its issuer, so it is turned down purely because
    // the issuer must match the listed entry exactly.
    const std::string otherIssuer = R"({"issuer":"https://auth.example.com/tenant/",
        "authorization_endpoint":"a","token_endpoint":"t"})";
    // The rows cover three kinds of unusable answer: no reply, a status other than 200, and a 200
    // whose body is not JSON, lacks a needed field, has a wrong type or names another issuer. The
    // 201 row carries the good document, so the status alone rules it out.
    const struct {
        const char* name;
        Reply first;
    } cases[] = {
        {"404", Reply::status(404, "not here")},
        {"timeout", Reply::error(HTTPAPIError::timedOut())},
        {"transport failure", Reply::error(HTTPAPIError::transport("reset"))},
        {"issuer differs by a trailing slash", Reply::json(otherIssuer)},
        {"no token endpoint",
         Reply::json(R"({"issuer":"https://auth.example.com/tenant","authorization_endpoint":"a"})")},
        {"issuer of the wrong type", Reply::json(R"({"issuer":1,"authorization_endpoint":"a","token_endpoint":"t"})")},
        {"not JSON", Reply::json("<html>")},
        {"201 is not 200", Reply::json(goodServer, 201)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHTTP http;
        http.enqueueFor(pathDocument, Reply::status(404))
            .enqueueFor(resourceDocument, Reply::json(goodResource))
            .enqueueFor(firstCandidate, c.first)
            .enqueueFor(secondCandidate, Reply::json(goodServer));
        // This endpoint exists only in goodServer; the unusable answers that have one say "a".
        // Accepting the first candidate by mistake would therefore be visible here.
        EXPECT_EQ(discover(http).server.authorizationEndpoint, "https://auth.example.com/authorize");
        // Two requests for the resource's document and two for the server, so the failed candidate
        // is not retried.
        EXPECT_EQ(http.requestCount(), 4u);
    }
}

// Two failures are kept apart. A document that cannot be read, including one with a field of the
// wrong type, counts as no document at all. One that can be read but whose first entry is missing,
// empty or no URL is reported as naming no server.
TEST(MCPOAuth, discoverFailuresNameWhatWasMissing) {
    const std::string noServer = "protected-resource metadata named no authorization server";
    const std::string noMetadata = std::string("no protected-resource metadata at ") + resourceDocument;
    // Each reply is given for the root document, after a 404 at the path. The two rows with a bad
    // first entry put a valid server second, to show that it does not rescue the document.
    const struct {
        const char* name;
        Reply resource;
        std::string detail;
    } cases[] = {
        {"resource document 404", Reply::status(404), noMetadata},
        {"resource document not JSON", Reply::json("not json"), noMetadata},
        {"servers of the wrong type", Reply::json(R"({"authorization_servers":"https://auth.example.com"})"),
         noMetadata},
        {"resource of the wrong type", Reply::json(R"({"resource":5,"authorization_servers":["https://a.example"]})"),
         noMetadata},
        {"empty object", Reply::json("{}"), noServer},
        {"servers null", Reply::json(R"({"authorization_servers":null})"), noServer},
        {"servers empty", Reply::json(R"({"authorization_servers":[]})"), noServer},
        {"first entry empty", Reply::json(R"({"authorization_servers":["","https://auth.example.com"]})"), noServer},
        {"first entry no URL", Reply::json(R"({"authorization_servers":["not a url","https://auth.example.com"]})"),
         noServer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHTTP http;
        http.enqueueFor(pathDocument, Reply::status(404)).enqueueFor(resourceDocument, c.resource);
        expectThrows([&] { discover(http); }, MCPOAuthError::discoveryFailed(c.detail));
        // Later entries are never consulted.
        EXPECT_EQ(http.requestCount(), 2u);
    }
}

// The message quotes the entry with its capital letter and trailing slash intact, so it can be
// found again in the resource's document. The well-known addresses built from the same entry drop
// that slash but keep the capital.
TEST(MCPOAuth, discoverWithoutUsableServerNamesTheEntryAsListed) {
    ScriptedHTTP http;
    // The three candidates fail in three different ways: a 500, a timeout and a 404. All of them
    // end in the one summary message rather than in the last candidate's own error.
    http.enqueueFor(pathDocument, Reply::status(404))
        .enqueueFor(resourceDocument, Reply::json(R"({"authorization_servers":["https://Auth.example.com/tenant/"]})"))
        .enqueueFor("https://Auth.example.com/.well-known/oauth-authorization-server/tenant", Reply::status(500))
        .enqueueFor("https://Auth.example.com/.well-known/openid-configuration/tenant",
                    Reply::error(HTTPAPIError::timedOut()))
        .enqueueFor("https://Auth.example.com/tenant/.well-known/openid-configuration", Reply::status(404));
    expectThrows([&] { discover(http); },
                 MCPOAuthError::discoveryFailed(
                     "authorization server https://Auth.example.com/tenant/ published no usable metadata"));
}

// Errors that say nothing about the metadata must reach the caller unchanged, not wrapped as a
// failed discovery.
TEST(MCPOAuth, discoverPassesSendErrorsAndCancellationThrough) {
    {
        // No reply is scripted, because the refusal of the host must come before any answer is
        // needed. The list names the authorization server only, which does not help the request to
        // the resource.
        SCOPED_TRACE("the resource host is not on the caller's list");
        ScriptedHTTP http;
        expectThrows([&] { discover(http, {"auth.example.com"}); }, HTTPAPIError::hostNotAllowed("mcp.example.com"));
    }
    {
        // The reply is queued without an address, so it meets the first request, the one for the
        // path document. Its timeout surfaces directly instead of leading on to the root document.
        SCOPED_TRACE("the resource request times out");
        ScriptedHTTP http;
        http.enqueue(Reply::error(HTTPAPIError::timedOut()));
        expectThrows([&] { discover(http); }, HTTPAPIError::timedOut());
    }
    {
        // A cancelled sign-in must not read as a server without metadata.
        SCOPED_TRACE("a candidate request is cancelled");
        ScriptedHTTP http;
        http.enqueueFor(pathDocument, Reply::status(404))
            .enqueueFor(resourceDocument, Reply::json(goodResource))
            .enqueueFor(firstCandidate, Reply::error(HTTPAPIError::cancelled()));
        expectThrows([&] { discover(http); }, HTTPAPIError::cancelled());
        // The second candidate must not be asked after a cancellation, although a timeout at the
        // same point would have led on to it.
        EXPECT_EQ(http.requestCount(), 3u);
    }
}

// Checks the whole registration request. The client has no secret of its own to authenticate with,
// hence the auth method "none", and it asks for the refresh grant next to the code grant.
TEST(MCPOAuth, registerSendsAPublicNativeClient) {
    ScriptedHTTP http;
    // The answer includes a field the registration type does not keep; it must be ignored rather
    // than make the response unreadable.
    http.enqueue(Reply::json(R"({"client_id":"abc","client_secret":"s3cret","client_id_issued_at":1})", 201));
    // The trailing underscore is needed because register is a reserved word in C++.
    const auto registration = MCPOAuth::register_(url("https://reg.example.com/register"), "Tallywick",
                                                  "http://127.0.0.1:5555/callback", http, callerHosts);
    EXPECT_EQ(registration, MCPOAuth::ClientRegistration("abc", "s3cret"));

    const auto request = http.lastRequest();
    EXPECT_EQ(request.method(), "POST");
    EXPECT_EQ(request.url(), "https://reg.example.com/register");
    EXPECT_EQ(request.request.timeout, 15);
    EXPECT_EQ(request.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                                           {"Content-Type", "application/json"}}));
    // As with server metadata, the endpoint's host goes in front of the caller's list for this
    // request.
    EXPECT_EQ(request.allowedHosts, (std::vector<std::string>{"reg.example.com", "mcp.example.com"}));
    // Both sides are parsed, so key order does not matter, but a missing, extra or changed field
    // does.
    EXPECT_EQ(test::jsonBody(request), nlohmann::json::parse(R"({
        "client_name":"Tallywick","redirect_uris":["http://127.0.0.1:5555/callback"],
        "grant_types":["authorization_code","refresh_token"],"response_types":["code"],
        "token_endpoint_auth_method":"none","application_type":"native"})"));
    // Compact, with the slashes of the redirect URI as they are.
    EXPECT_EQ(request.bodyText().find(' '), std::string::npos);
    // A slash written as \/ is equally valid JSON, so the parsed comparison above could not tell
    // the difference; only the raw text can.
    EXPECT_NE(request.bodyText().find("http://127.0.0.1:5555/callback"), std::string::npos);
}

// Only 200 and 201 with a readable body count as registered. Other statuses are reported with
// their number and body, while a success status with an unusable body gets one fixed message.
TEST(MCPOAuth, registerJudgesTheAnswer) {
    // Longer than the 200 characters an error detail keeps, so the expected text is 200 of them
    // followed by an ellipsis.
    const std::string longBody(300, 'x');
    // A null secret equals a missing one, but a secret of the wrong type spoils the whole answer,
    // even when client_id is good. Error bodies are flattened to one line and stripped of
    // credentials before they enter the message: the line break in the 500 row becomes a space and
    // the bearer value becomes <redacted>.
    const struct {
        const char* name;
        Reply answer;
        std::optional<MCPOAuth::ClientRegistration> registration; // else the detail below
        std::string detail;
    } cases[] = {
        {"201 without a secret", Reply::json(R"({"client_id":"abc"})", 201), MCPOAuth::ClientRegistration("abc", {}),
         ""},
        {"200 with a null secret", Reply::json(R"({"client_id":"abc","client_secret":null})"),
         MCPOAuth::ClientRegistration("abc", {}), ""},
        {"202", Reply::status(202, "accepted, later"), std::nullopt, "HTTP 202: accepted, later"},
        {"400 empty", Reply::status(400), std::nullopt, "HTTP 400: no detail"},
        {"400 long body", Reply::status(400, longBody), std::nullopt, "HTTP 400: " + std::string(200, 'x') + "…"},
        {"500 body on one line and redacted", Reply::status(500, "bad\nAuthorization: Bearer abc.def"), std::nullopt,
         "HTTP 500: bad Authorization: <redacted>"},
        {"201 not JSON", Reply::json("created", 201), std::nullopt, "registration response had no client_id"},
        {"201 client_id a number", Reply::json(R"({"client_id":7})", 201), std::nullopt,
         "registration response had no client_id"},
        {"201 secret a number", Reply::json(R"({"client_id":"a","client_secret":7})", 201), std::nullopt,
         "registration response had no client_id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHTTP http;
        http.enqueue(c.answer);
        // The caller's list is empty here and the scripted answers still arrive, so the
        // registration endpoint's own host is enough for the request.
        const auto call = [&] {
            return MCPOAuth::register_(url("https://reg.example.com/r"), "Tallywick", "http://127.0.0.1:1/callback",
                                       http, {});
        };
        if (c.registration) {
            EXPECT_EQ(call(), *c.registration);
        } else {
            expectThrows([&] { call(); }, MCPOAuthError::registrationFailed(c.detail));
        }
    }
    // When no answer arrives there is nothing to judge, so the transport error comes through as it
    // is, not as a failed registration.
    ScriptedHTTP failing;
    failing.enqueue(Reply::error(HTTPAPIError::transport("reset")));
    expectThrows(
        [&] { MCPOAuth::register_(url("https://reg.example.com/r"), "T", "http://127.0.0.1:1/callback", failing, {}); },
        HTTPAPIError::transport("reset"));
}

// An absent secret leaves its key out entirely instead of writing null, and a registration with a
// secret survives being encoded and decoded again.
TEST(MCPOAuth, clientRegistrationWritesItsSecretOnlyWhenItHasOne) {
    EXPECT_EQ(JSONEncoder{}.encode(MCPOAuth::ClientRegistration("abc", std::nullopt)), R"({"client_id":"abc"})");
    const MCPOAuth::ClientRegistration withSecret("abc", "s");
    const std::string json = JSONEncoder{}.encode(withSecret);
    // The exact text fixes the key names, which have to stay the same for previously encoded
    // registrations to be readable.
    EXPECT_EQ(json, R"({"client_id":"abc","client_secret":"s"})");
    EXPECT_EQ(JSONDecoder{}.decode<MCPOAuth::ClientRegistration>(json), withSecret);
}

// The first three kinds put a fixed introduction before their detail, while the other four have
// fixed wording. These texts are shown to the user, so changing one means changing it here as
// well.
TEST(MCPOAuthError, userTextsAndEquality) {
    const struct {
        MCPOAuthError error;
        const char* text;
    } cases[] = {
        {MCPOAuthError::discoveryFailed("x y"), "OAuth discovery failed: x y"},
        {MCPOAuthError::registrationFailed("HTTP 400: no detail"),
         "Could not register with the authorization server: HTTP 400: no detail"},
        {MCPOAuthError::tokenRequestFailed("z"), "Token request failed: z"},
        {MCPOAuthError::stateMismatch(), "The sign-in response did not match this request. Try connecting again."},
        {MCPOAuthError::userCancelled(), "Sign-in was cancelled."},
        {MCPOAuthError::notConnected(), "Not connected yet. Click Connect to sign in."},
        {MCPOAuthError::redirectTooLarge(), "The browser's sign-in request was too large to read. Clear the "
                                            "browser's cookies for 127.0.0.1, then try connecting again."},
    };
    for (const auto& c : cases) {
        // what() returns a C string, so the contents are compared rather than the pointers. Both
        // accessors must give the same text.
        EXPECT_STREQ(c.error.what(), c.text);
        EXPECT_EQ(c.error.errorDescription(), c.text);
    }
    // Two errors are equal only when both kind and detail agree. The last check uses the same
    // detail "a" with two kinds, so comparing details alone would not pass.
    EXPECT_EQ(MCPOAuthError::discoveryFailed("a"), MCPOAuthError::discoveryFailed("a"));
    EXPECT_FALSE(MCPOAuthError::discoveryFailed("a") == MCPOAuthError::discoveryFailed("b"));
    EXPECT_FALSE(MCPOAuthError::discoveryFailed("a") == MCPOAuthError::tokenRequestFailed("a"));
}

} // namespace
} // namespace tw
