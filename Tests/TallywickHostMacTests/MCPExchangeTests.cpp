// The whole OAuth and MCP road through the real HTTP client against a local authorization and MCP
// server: discovery with its fallback candidates, registration with the listener's redirect URI, the
// browser's round trip to the listener, the code exchange, a tool call answered as JSON or as an
// event stream, and a refresh that retires the old access token.
#include "LoopbackOAuthListener.hpp"
#include "MacHTTPClient.hpp"

#include "Foundation/Date.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/LocalOAuthServer.hpp"
#include "Support/MCP/MCPClient.hpp"
#include "Support/MCP/MCPError.hpp"
#include "Support/MCP/MCPOAuth.hpp"
#include "Support/MCP/MCPOAuthError.hpp"
#include "Support/MCP/MCPOAuthTokens.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::LocalOAuthServer;

URL urlOf(const std::string& text) {
    std::optional<URL> url = URL::make(text);
    EXPECT_TRUE(url) << text;
    return url.value_or(*URL::make("http://127.0.0.1:9/"));
}

TEST(MCPExchange, signInExchangeCallAndRefreshAgainstALocalServer) {
    for (const auto answer : {LocalOAuthServer::MCPAnswer::json, LocalOAuthServer::MCPAnswer::eventStream}) {
        SCOPED_TRACE(answer == LocalOAuthServer::MCPAnswer::json ? "JSON answers" : "event-stream answers");
        LocalOAuthServer server(answer);
        const auto http = std::make_shared<MacHTTPClient>(std::make_shared<test::CapturingLogger>());
        const std::vector<std::string> allowed{"127.0.0.1"};
        const Date now = Date::fromTimeIntervalSince1970(1'750'000'000);

        const MCPOAuth::Discovery found = MCPOAuth::discover(urlOf(server.url("/mcp")), *http, allowed);
        EXPECT_EQ(found.server.issuer, server.issuer());
        EXPECT_EQ(found.resource.resource, server.url("/mcp"));
        ASSERT_TRUE(found.server.registrationEndpoint);

        LoopbackOAuthListener listener;
        const MCPOAuth::ClientRegistration registration = MCPOAuth::register_(
            urlOf(*found.server.registrationEndpoint), "Tallywick", listener.redirectURI(), *http, allowed);
        EXPECT_EQ(registration, MCPOAuth::ClientRegistration("client-1", std::nullopt));

        const MCPOAuth::AuthorizationRequest request = MCPOAuth::authorizationRequest(
            found.server, registration.clientID, listener.redirectURI(), found.resource.resource, {"mcp"});
        // The browser: the authorization server sends it on to the listener, which answers the page.
        auto browser = std::async(std::launch::async, [&] { return http->send(HTTPRequest(request.url), allowed); });
        const LoopbackOAuthListener::Callback callback = listener.waitForCallback(10, request.state);
        const HTTPResponse page = browser.get();
        EXPECT_EQ(page.statusCode, 200);
        EXPECT_NE(page.bodyText().find("Tallywick is connected. You can close this tab."), std::string::npos);
        EXPECT_EQ(callback.state, request.state);
        ASSERT_TRUE(callback.code);

        const MCPOAuth::TokenSet tokens =
            MCPOAuth::exchange(found.server, registration.clientID, registration.clientSecret, *callback.code,
                               request.codeVerifier, request.redirectURI, found.resource.resource, *http, allowed, now);
        ASSERT_TRUE(tokens.refreshToken);
        EXPECT_EQ(tokens.expiresAt, now.addingTimeInterval(3600));
        // A code works once.
        EXPECT_THROW(MCPOAuth::exchange(found.server, registration.clientID, std::nullopt, *callback.code,
                                        request.codeVerifier, request.redirectURI, std::nullopt, *http, allowed, now),
                     MCPOAuthError);

        const MCPClient first(urlOf(server.url("/mcp")), tokens.accessToken, http, allowed);
        EXPECT_EQ(first.callTool("account_balance", nlohmann::json::object()),
                  nlohmann::json::parse(LocalOAuthServer::balance));

        const MCPOAuth::TokenSet renewed =
            MCPOAuth::refresh(found.server, registration.clientID, std::nullopt, *tokens.refreshToken,
                              found.resource.resource, *http, allowed, now.addingTimeInterval(3000));
        EXPECT_NE(renewed.accessToken, tokens.accessToken);
        EXPECT_EQ(renewed.refreshToken, std::nullopt);
        EXPECT_EQ(renewed.expiresAt, now.addingTimeInterval(6600));
        const MCPClient second(urlOf(server.url("/mcp")), renewed.accessToken, http, allowed);
        EXPECT_EQ(second.callTool("account_balance", nlohmann::json::object()),
                  nlohmann::json::parse(LocalOAuthServer::balance));
        try {
            first.callTool("account_balance", nlohmann::json::object());
            ADD_FAILURE() << "the retired token was accepted";
        } catch (const MCPError& error) {
            EXPECT_TRUE(error.isUnauthorized()) << error.what();
        }

        // Discovery asked for the resource document named after its path, then the root one; then the
        // authorization-server document and fell back to the OpenID one.
        std::vector<std::string> targets;
        for (const auto& received : server.requests()) {
            targets.push_back(received.method + " " + received.target.substr(0, received.target.find('?')));
        }
        ASSERT_GE(targets.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(targets.begin(), targets.begin() + 4),
                  (std::vector<std::string>{"GET /.well-known/oauth-protected-resource/mcp",
                                            "GET /.well-known/oauth-protected-resource",
                                            "GET /.well-known/oauth-authorization-server/tenant",
                                            "GET /.well-known/openid-configuration/tenant"}));
    }
}

} // namespace
} // namespace tw
