// A Magnific fetch through the real pieces (fetcher, request log, MCP and OAuth clients, the libcurl
// client on real sockets, the logger with its file and system log, the support report) against a
// local server that echoes what it was sent: its bodies, headers and redirect targets quote the
// grant's tokens, the client secret, the refresh form and the API key back. Not one of them, nor
// its first eight characters, may reach any text the fetch leaves behind.
#include "MacHTTPClient.hpp"
#include "MacLogger.hpp"

#include "Config/AccountConfig.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/TimeZone.hpp"
#include "HostAPI/Redaction.hpp"
#include "Providers/Magnific/MagnificDescriptor.hpp"
#include "Providers/Magnific/MagnificGrant.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/Diagnostics/DiagnosticReport.hpp"
#include "Support/Diagnostics/NetworkLog.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/LocalHTTPServer.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::LocalHTTPServer;
using test::ReceivedRequest;
using test::ServerReply;

// Secrets of no recognisable shape, so only the exact-value blanking can catch them.
const std::string apiKey = "qv7Rm2ZtXc9LbN4wHs";
const std::string accessToken = "Tq8nPz3KfW6mYr1VdJ";
const std::string refreshToken = "Lm5XcB9sQe2HvT7gUa";
const std::string clientSecret = "Nh4Wd8RkYp1ZfC6tMx";
const std::string renewedAccess = "Gs3JvQ7eLk2PwB9nRz";
const std::string renewedRefresh = "Xe6TyM1aHc8VrD4qKf";
const std::vector<std::string> secrets{apiKey, accessToken, refreshToken, clientSecret, renewedAccess, renewedRefresh};

// Sends the fetch's requests, meant for the service's hosts, to the local server instead, through the
// real client; everything above it is as in the application.
class ToLocalServer final : public HTTPAPI {
public:
    ToLocalServer(std::shared_ptr<const HTTPAPI> inner, std::string base)
        : inner_(std::move(inner))
        , base_(std::move(base)) {}

    HTTPResponse send(const HTTPRequest& request, const std::vector<std::string>&) const override {
        return inner_->send(local(request), {"127.0.0.1"});
    }
    HTTPResponse sendStreaming(const HTTPRequest& request, const std::vector<std::string>&,
                               const BodyReader& reader) const override {
        return inner_->sendStreaming(local(request), {"127.0.0.1"}, reader);
    }

private:
    HTTPRequest local(const HTTPRequest& request) const {
        HTTPRequest moved = request;
        std::string target = request.url.percentEncodedPath();
        if (const auto query = request.url.query()) {
            target += "?" + *query;
        }
        moved.url = *URL::make(base_ + target);
        return moved;
    }
    std::shared_ptr<const HTTPAPI> inner_;
    std::string base_;
};

// What a request carried, as a careless server quotes it: the credentials first, bare, so that
// they fall inside the 200 characters an error quotes and no pattern of a known key shape covers
// them.
std::string echo(const ReceivedRequest& request) {
    std::string text;
    for (const auto& [name, value] : request.headers) {
        if (name == "Authorization" || name == "x-magnific-api-key") {
            text += value + " ";
        }
    }
    return text + request.body;
}

std::string header(const ReceivedRequest& request, std::string_view name) {
    const auto values = request.values(name);
    return values.empty() ? std::string() : values.front();
}

ServerReply json(int status, const nlohmann::json& body, std::vector<std::pair<std::string, std::string>> extra = {}) {
    extra.emplace_back("Content-Type", "application/json");
    return ServerReply(status, std::move(extra), body.dump());
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The MCP answers of one scenario; the token endpoint and the usage API echo in every scenario.
using MCPAnswer = std::function<ServerReply(const ReceivedRequest& request, const nlohmann::json& message)>;

TEST(MagnificSecretEcho, noSecretReachesAnyTextTheFetchLeaves) {
    const TimeZone::ScopedOverride zone{"Europe/London"};
    const auto toolFailure = [](const ReceivedRequest& request, const nlohmann::json& message) {
        if (message.value("method", "") == "initialize") {
            return json(200, {{"jsonrpc", "2.0"}, {"id", 1}, {"result", nlohmann::json::object()}},
                        {{"X-Echo", header(request, "Authorization")},
                         {"Location", "https://elsewhere.example/?token=" + header(request, "Authorization")}});
        }
        nlohmann::json item = {{"type", "text"}, {"text", "denied for " + echo(request)}};
        nlohmann::json result = {{"isError", true}, {"content", nlohmann::json::array({item})}};
        return json(200, {{"jsonrpc", "2.0"}, {"id", 2}, {"result", result}});
    };
    const struct {
        const char* name;
        bool expired;      // the stored token is due for renewal before the first call
        bool refreshWorks; // the token endpoint hands out the renewed pair
        MCPAnswer mcp;
    } cases[] = {
        {"the MCP server fails and echoes the request", false, false,
         [](const ReceivedRequest& request, const nlohmann::json&) { return ServerReply(500, {}, echo(request)); }},
        {"a refresh whose refusal echoes the form", true, false,
         [](const ReceivedRequest& request, const nlohmann::json&) { return ServerReply(500, {}, echo(request)); }},
        {"a renewed token echoed in a JSON-RPC error over an event stream", true, true,
         [](const ReceivedRequest& request, const nlohmann::json& message) {
             const nlohmann::json reply = {
                 {"jsonrpc", "2.0"},
                 {"id", message.value("id", 0)},
                 {"error", {{"code", -32000}, {"message", "token not accepted: " + echo(request)}}}};
             return ServerReply(200, {{"Content-Type", "text/event-stream"}},
                                "event: message\ndata: " + reply.dump() + "\n\n");
         }},
        {"a tool error quoting the request, the token in a header and a Location", false, false, toolFailure},
        {"a redirect off the list carrying the token", false, false,
         [](const ReceivedRequest& request, const nlohmann::json&) {
             return ServerReply(302, {{"Location", "https://elsewhere.example/?access_token=" + accessToken}},
                                echo(request));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDirectory folder;
        std::mutex mutex;
        std::vector<std::string> systemLog;
        const auto logger = std::make_shared<MacLogger>(500, LogLevel::debug, folder / "tallywick.log",
                                                        [&](int, std::string_view message) {
                                                            const std::lock_guard guard(mutex);
                                                            systemLog.emplace_back(message);
                                                        });

        LocalHTTPServer server([&](const ReceivedRequest& request) {
            const std::string path = request.target.substr(0, request.target.find('?'));
            if (path == "/token") {
                if (c.refreshWorks) {
                    return json(200, {{"access_token", renewedAccess},
                                      {"refresh_token", renewedRefresh},
                                      {"expires_in", 3600},
                                      {"echo", echo(request)}});
                }
                return json(400, {{"error", "invalid_request"}, {"error_description", echo(request)}});
            }
            if (path == "/mcp") {
                const nlohmann::json message = nlohmann::json::parse(request.body, nullptr, false);
                return c.mcp(request, message.is_object() ? message : nlohmann::json::object());
            }
            return ServerReply(500, {{"X-Key", header(request, "x-magnific-api-key")}}, echo(request));
        });

        const auto http = std::make_shared<ToLocalServer>(std::make_shared<MacHTTPClient>(logger), server.url(""));
        const auto keychain = std::make_shared<test::InMemoryKeychain>();
        const auto networkLog = std::make_shared<NetworkLog>(folder / "network.jsonl");
        const UsageFetcher fetcher(keychain, http, logger, Environment{}, networkLog);

        AccountConfig account;
        account.id = *UUID::fromString("7C9E6679-7425-40DE-944B-E07FC1F90AE7");
        account.providerID = ProviderID::magnific;
        account.label = "Studio";
        account.enabled = true;
        const Date now = Date::fromTimeIntervalSince1970(1'750'000'000);
        MagnificGrant grant;
        grant.clientID = "client-1";
        grant.clientSecret = clientSecret;
        grant.accessToken = accessToken;
        grant.refreshToken = refreshToken;
        grant.expiresAt = c.expired ? now.addingTimeInterval(-10) : now.addingTimeInterval(3600);
        grant.tokenEndpoint = "https://auth.magnific.ai/token";
        grant.authorizationEndpoint = "https://auth.magnific.ai/authorize";
        grant.issuer = "https://auth.magnific.ai";
        keychain->store(account.keychainReference(), apiKey);
        keychain->store(account.secondaryKeychainReference(), JSONEncoder{}.encode(grant));

        const FetchOutcome outcome =
            fetcher.fetch(account, false, RefreshReason::scheduled, std::nullopt, std::nullopt, now, 30, std::nullopt);
        ASSERT_FALSE(outcome.isSuccess());
        ASSERT_GE(server.requests().size(), 2u) << "the fetch reached the server";

        // Every text the fetch leaves: the account's error (as the coordinator stores it), each
        // strategy's attempt, the logger's ring, its file and the system log, the request log, and
        // the support report that quotes them.
        std::vector<std::string> texts;
        const std::string error = Redaction::scrub(outcome.error->localizedDescription());
        texts.push_back(error);
        for (const auto& attempt : outcome.attempts) {
            texts.push_back(attempt.message.value_or(""));
        }
        texts.push_back(logger->debugLog());
        texts.push_back(fileText(folder / "tallywick.log"));
        {
            const std::lock_guard guard(mutex);
            texts.insert(texts.end(), systemLog.begin(), systemLog.end());
        }
        texts.push_back(fileText(folder / "network.jsonl"));
        DiagnosticReport::AccountLine line;
        line.label = account.label;
        line.providerID = "magnific";
        line.enabled = true;
        line.error = error;
        line.consecutiveFailures = 1;
        texts.push_back(DiagnosticReport::render("0.1.0", {}, {line}, logger->debugLog(), {}, now));

        // The texts say what happened: the server's words are there, only the secrets are not.
        EXPECT_NE(texts.front().find("Magnific"), std::string::npos) << texts.front();
        EXPECT_NE(logger->debugLog().find("magnific.mcp-account-balance failed for Studio"), std::string::npos);
        for (const std::string& text : texts) {
            for (const std::string& secret : secrets) {
                EXPECT_EQ(text.find(secret.substr(0, 8)), std::string::npos) << secret << " in:\n" << text;
            }
        }
    }
}

} // namespace
} // namespace tw
