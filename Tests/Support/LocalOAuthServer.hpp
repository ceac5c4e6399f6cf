// A small authorization server and MCP endpoint on 127.0.0.1 for end-to-end tests, built on
// LocalHTTPServer. It publishes the protected-resource document at the root and its metadata only
// at the OpenID candidate (the first candidate answers 404, so discovery must fall back), registers
// clients, sends the "browser" back to the redirect URI with a code, checks the PKCE verifier, the
// redirect URI and the client at the token endpoint, rotates access tokens on refresh, and answers
// MCP messages for the current access token, as JSON or as an event stream.
#pragma once

#include "Support/LocalHTTPServer.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::test {

class LocalOAuthServer {
public:
    enum class MCPAnswer { json, eventStream };

    // With a TLS identity every address is https, as a real authorization server's are.
    explicit LocalOAuthServer(MCPAnswer answer, std::optional<TLSIdentity> tls = std::nullopt);
    ~LocalOAuthServer();
    LocalOAuthServer(const LocalOAuthServer&) = delete;
    LocalOAuthServer& operator=(const LocalOAuthServer&) = delete;

    // "http://127.0.0.1:<port><path>", or https with TLS
    std::string url(std::string_view path) const;
    // The issuer the resource lists: url("/tenant").
    std::string issuer() const;

    // What the tool "account_balance" returns.
    static constexpr std::string_view balance = R"({"credits":42,"plan":"pro"})";

    std::vector<ReceivedRequest> requests() const;

private:
    struct State;
    std::unique_ptr<State> state_;
    std::unique_ptr<LocalHTTPServer> server_;
};

} // namespace tw::test
