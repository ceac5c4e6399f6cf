// The local authorization server and MCP endpoint: one handler that routes by method and path.
#include "Support/LocalOAuthServer.hpp"

#include "CryptoKit/Base64.hpp"
#include "CryptoKit/SHA256.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/URL.hpp"

#include <nlohmann/json.hpp>

#include <map>

namespace tw::test {

namespace {

using Form = std::map<std::string, std::string>;

// Splits the text at '&' and each pair at its first '=', percent-decoding both halves. A pair
// without '=' has an empty value, so "a=1&b" gives a→"1" and b→"". It reads form bodies and,
// through queryValue, query strings.
Form parseForm(std::string_view body) {
    Form form;
    while (!body.empty()) {
        const std::size_t end = std::min(body.find('&'), body.size());
        const std::string_view pair = body.substr(0, end);
        const std::size_t equals = std::min(pair.find('='), pair.size());
        const auto name = detail::percentDecoded(pair.substr(0, equals));
        const auto value = detail::percentDecoded(equals < pair.size() ? pair.substr(equals + 1) : "");
        // A pair is dropped when either half fails to decode. A repeated name keeps its last
        // value.
        if (name && value) {
            form[*name] = *value;
        }
        // The last pair has no '&' after it, so end + 1 would pass the end of the view. The clamp
        // keeps remove_prefix within its precondition and ends the loop.
        body.remove_prefix(std::min(end + 1, body.size()));
    }
    return form;
}

ServerReply json(int status, const nlohmann::json& body, std::vector<std::pair<std::string, std::string>> extra = {}) {
    extra.emplace_back("Content-Type", "application/json");
    return ServerReply(status, std::move(extra), body.dump());
}

// Gives an empty string for a target without a query and for an absent name, so callers can't tell
// a missing parameter from an empty one.
std::string queryValue(const std::string& target, std::string_view name) {
    const std::size_t question = target.find('?');
    if (question == std::string::npos) {
        return {};
    }
    const Form items = parseForm(std::string_view(target).substr(question + 1));
    const auto found = items.find(std::string(name));
    return found == items.end() ? std::string() : found->second;
}

} // namespace

// What the handler shares between connection threads. Registration sets the redirect URI,
// authorize ties a code and challenge to it, token turns that code into tokens, and mcp accepts
// the latest access token. Each of these steps takes the mutex itself.
struct LocalOAuthServer::State {
    MCPAnswer answer;
    mutable std::mutex mutex;
    // Known only once the server listens, so it is set, and read, under the lock.
    std::string base;
    std::string clientID = "client-1";
    std::string redirectURI;
    // The code handed out at /authorize, with the challenge and redirect it was issued for.
    std::string code;
    // Compared at the token endpoint with the hash of the client's code verifier.
    std::string challenge;
    // A copy, so a later registration that replaces redirectURI does not change what an
    // outstanding code was issued for.
    std::string codeRedirect;
    std::string accessToken;
    std::string refreshToken;
    // One counter for codes and access tokens, so that each value differs from the ones before. A
    // first sign-in gives code-1, refresh-1 and access-2, and a refresh after it gives access-3.
    int issued = 0;

    ServerReply handle(const ReceivedRequest& request);
    ServerReply registration(const ReceivedRequest& request);
    ServerReply authorize(const ReceivedRequest& request);
    ServerReply token(const ReceivedRequest& request);
    ServerReply mcp(const ReceivedRequest& request);
};

ServerReply LocalOAuthServer::State::handle(const ReceivedRequest& request) {
    // Without a '?' find gives npos, and substr then takes the whole target.
    const std::string path = request.target.substr(0, request.target.find('?'));
    // The base is copied and the lock released before routing, because the functions called below
    // lock the same non-recursive mutex and would otherwise deadlock.
    const std::string base = [this] {
        const std::lock_guard guard(mutex);
        return this->base;
    }();
    if (request.method == "GET" && path == "/.well-known/oauth-protected-resource") {
        // The inner braces around one string make a JSON array, so authorization_servers is a list
        // with a single issuer.
        return json(200, {{"resource", base + "/mcp"}, {"authorization_servers", {base + "/tenant"}}});
    }
    if (request.method == "GET" && path == "/.well-known/openid-configuration/tenant") {
        return json(200, {{"issuer", base + "/tenant"},
                          {"authorization_endpoint", base + "/authorize"},
                          {"token_endpoint", base + "/token"},
                          {"registration_endpoint", base + "/register"},
                          {"code_challenge_methods_supported", {"S256"}}});
    }
    if (request.method == "POST" && path == "/register") {
        return registration(request);
    }
    if (request.method == "GET" && path == "/authorize") {
        return authorize(request);
    }
    if (request.method == "POST" && path == "/token") {
        return token(request);
    }
    if (request.method == "POST" && path == "/mcp") {
        return mcp(request);
    }
    return ServerReply(404, {}, "no such document");
}

ServerReply LocalOAuthServer::State::registration(const ReceivedRequest& request) {
    // With exceptions off, malformed JSON gives a discarded value. That is not an object, so it
    // ends in the 400 below.
    const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    // Only a public client, one with no token endpoint authentication, is registered, and with
    // exactly one redirect URI.
    if (!body.is_object() || body.value("token_endpoint_auth_method", "") != "none" ||
        !body.contains("redirect_uris") || !body["redirect_uris"].is_array() || body["redirect_uris"].size() != 1) {
        return json(400, {{"error", "invalid_client_metadata"}});
    }
    // Every registration gets the same client ID, and the newest redirect URI replaces the one
    // before.
    const std::lock_guard guard(mutex);
    redirectURI = body["redirect_uris"][0].get<std::string>();
    return json(201, {{"client_id", clientID}});
}

ServerReply LocalOAuthServer::State::authorize(const ReceivedRequest& request) {
    const std::lock_guard guard(mutex);
    // The redirect URI must equal the registered one character for character after decoding, and
    // the only challenge method taken is S256.
    if (queryValue(request.target, "client_id") != clientID ||
        queryValue(request.target, "redirect_uri") != redirectURI ||
        queryValue(request.target, "code_challenge_method") != "S256" ||
        queryValue(request.target, "response_type") != "code") {
        return ServerReply(400, {}, "bad authorization request");
    }
    // A new code overwrites the previous one, so just the latest authorization can be exchanged.
    code = "code-" + NumberText::integer(++issued);
    challenge = queryValue(request.target, "code_challenge");
    codeRedirect = redirectURI;
    const std::string location = redirectURI + "?code=" + code + "&state=" + queryValue(request.target, "state");
    return ServerReply(302, {{"Location", location}}, "");
}

ServerReply LocalOAuthServer::State::token(const ReceivedRequest& request) {
    const Form form = parseForm(request.body);
    // A missing field reads as empty. That is why the stored code and refresh token are tested for
    // emptiness before they are compared below.
    const auto field = [&](const char* name) {
        const auto found = form.find(name);
        return found == form.end() ? std::string() : found->second;
    };
    const std::lock_guard guard(mutex);
    if (field("client_id") != clientID) {
        return json(401, {{"error", "invalid_client"}});
    }
    nlohmann::json tokens;
    if (field("grant_type") == "authorization_code") {
        // PKCE with S256: the base64url form of the verifier's SHA-256 hash must equal the
        // challenge given at authorize, which ties the exchange to the client that began it.
        const std::string verifierChallenge = Base64URL::encode(SHA256::hash(field("code_verifier")));
        // Without the empty test, a request with no code would match the cleared one. A refused
        // exchange leaves the code in place, so a correct one can still follow.
        if (code.empty() || field("code") != code || verifierChallenge != challenge ||
            field("redirect_uri") != codeRedirect) {
            return json(400, {{"error", "invalid_grant"}});
        }
        code.clear(); // a code works once
        // Uses the counter before the access token advances it, so the refresh token carries the
        // number of its code when nothing was issued in between.
        refreshToken = "refresh-" + NumberText::integer(issued);
        tokens["refresh_token"] = refreshToken;
    } else if (field("grant_type") != "refresh_token" || refreshToken.empty() ||
               field("refresh_token") != refreshToken) {
        return json(400, {{"error", "invalid_grant"}});
    }
    // Replacing the stored token makes the previous access token invalid at once, for both grants.
    // The lifetime sent below is only announced; no clock is checked here.
    accessToken = "access-" + NumberText::integer(++issued);
    tokens["access_token"] = accessToken;
    tokens["token_type"] = "Bearer";
    tokens["expires_in"] = 3600;
    return json(200, tokens);
}

ServerReply LocalOAuthServer::State::mcp(const ReceivedRequest& request) {
    {
        // The lock covers just the token comparison. What follows reads the request, constants and
        // the answer kind, which is fixed before the server starts.
        const std::lock_guard guard(mutex);
        const auto authorization = request.values("Authorization");
        // Before the first token is issued the stored one is empty, and a bare "Bearer " would
        // match it without the empty test. Two Authorization headers are refused too.
        if (accessToken.empty() || authorization.size() != 1 || authorization.front() != "Bearer " + accessToken) {
            return ServerReply(401, {}, "");
        }
    }
    const nlohmann::json message = nlohmann::json::parse(request.body, nullptr, false);
    const std::string method = message.is_object() ? message.value("method", "") : "";
    const auto sessions = request.values("Mcp-Session-Id");
    // Handled before the session check, because the client learns its session ID from this reply
    // and must send it with each later message.
    if (method == "initialize") {
        const nlohmann::json reply = {
            {"jsonrpc", "2.0"}, {"id", message["id"]}, {"result", {{"protocolVersion", "2025-06-18"}}}};
        return json(200, reply, {{"Mcp-Session-Id", "session-7"}});
    }
    if (sessions.size() != 1 || sessions.front() != "session-7") {
        return ServerReply(400, {}, "unknown session");
    }
    if (method == "notifications/initialized") {
        return ServerReply(202, {}, "");
    }
    // Any other method or tool gets a JSON-RPC error inside an HTTP 200, so the client has to look
    // into the body to see the failure.
    if (method != "tools/call" || message["params"].value("name", "") != "account_balance") {
        return json(200, {{"jsonrpc", "2.0"}, {"id", message["id"]}, {"error", {{"code", -32601}}}});
    }
    const nlohmann::json reply = {{"jsonrpc", "2.0"},
                                  {"id", message["id"]},
                                  {"result", {{"content", {{{"type", "text"}, {"text", std::string(balance)}}}}}}};
    if (answer == MCPAnswer::json) {
        return json(200, reply);
    }
    const std::string progress = R"({"jsonrpc":"2.0","method":"notifications/progress","params":{}})";
    // Three events, each closed by a blank line: an array that is no answer, the reply, then a
    // notification without an event line. A client must pick the message that answers its request,
    // not the first or last. dump() writes no line breaks, so the reply fits one data line.
    return ServerReply(200, {{"Content-Type", "text/event-stream"}},
                       "event: message\r\ndata: [\"not the answer\"]\r\n\r\nevent: message\r\ndata: " + reply.dump() +
                           "\r\n\r\ndata: " + progress + "\r\n\r\n");
}

LocalOAuthServer::LocalOAuthServer(MCPAnswer answer, std::optional<TLSIdentity> tls)
    : state_(std::make_unique<State>()) {
    // Set before the server exists, so its threads can read it without the lock.
    state_->answer = answer;
    server_ = std::make_unique<LocalHTTPServer>(
        [state = state_.get()](const ReceivedRequest& request) { return state->handle(request); }, std::move(tls));
    const std::lock_guard guard(state_->mutex);
    state_->base = server_->url("");
}

// Defined here because unique_ptr needs the complete State type to delete it.
LocalOAuthServer::~LocalOAuthServer() = default;

std::string LocalOAuthServer::url(std::string_view path) const {
    return server_->url(path);
}

std::string LocalOAuthServer::issuer() const {
    return url("/tenant");
}

std::vector<ReceivedRequest> LocalOAuthServer::requests() const {
    return server_->requests();
}

} // namespace tw::test
