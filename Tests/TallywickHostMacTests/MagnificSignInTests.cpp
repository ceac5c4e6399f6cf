// The Magnific sign-in end to end through the real HTTP client, against the local authorization
// and MCP server speaking TLS: the test's browser fetches the authorization page and follows its
// redirect to the listener, and the grant that comes back calls the MCP tool.
#include "MacHTTPClient.hpp"
#include "MagnificConnect.hpp"

#include "Support/CapturingLogger.hpp"
#include "Support/LocalOAuthServer.hpp"
#include "Support/MCP/MCPClient.hpp"
#include "Support/TempDirectory.hpp"
#include "TallywickHostMacTests/LoopbackTesting.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::LocalHTTPServer;
using test::LocalOAuthServer;

TEST(MagnificSignIn, throughTheRealClientAgainstALocalServer) {
    const test::TempDirectory folder;
    const auto identity = LocalHTTPServer::makeIdentity(folder.path());
    const detail::ExtraTrustedCertificate trust(identity.certificate);
    LocalOAuthServer server(LocalOAuthServer::MCPAnswer::json, identity);
    const auto logger = std::make_shared<test::CapturingLogger>();
    const auto http = std::make_shared<MacHTTPClient>(logger);
    const std::vector<std::string> hosts{"127.0.0.1"};
    const auto before = test::listeningPorts();

    std::future<HTTPResponse> browser;
    int opened = 0;
    const MagnificGrant grant =
        MagnificConnect::connect(*URL::make(server.url("/mcp")), hosts, *http, *logger, [&](const URL& url) {
            ++opened;
            // The authorization server answers with a redirect to the listener, which the client follows.
            browser = std::async(std::launch::async, [&, url] { return http->send(HTTPRequest(url), hosts); });
        });
    const HTTPResponse page = browser.get();

    EXPECT_EQ(opened, 1);
    EXPECT_EQ(page.statusCode, 200);
    EXPECT_NE(page.bodyText().find("Tallywick is connected."), std::string::npos);
    EXPECT_EQ(test::listeningPorts(), before) << "the listener's port is free again";
    EXPECT_EQ(grant.clientID, "client-1");
    EXPECT_EQ(grant.issuer, server.issuer());
    EXPECT_EQ(grant.tokenEndpoint, server.url("/token"));
    EXPECT_EQ(grant.resource, server.url("/mcp"));
    EXPECT_TRUE(grant.refreshToken);
    EXPECT_TRUE(grant.expiresAt);

    // What the sign-in stored reads back, and its token opens the MCP server.
    const MagnificGrant stored = JSONDecoder{}.decode<MagnificGrant>(MagnificConnect::encode(grant));
    EXPECT_EQ(stored, grant);
    const MCPClient client(*URL::make(server.url("/mcp")), stored.accessToken, http, hosts);
    EXPECT_EQ(client.callTool("account_balance", nlohmann::json::object()),
              nlohmann::json::parse(LocalOAuthServer::balance));
}

} // namespace
} // namespace tw
