// Helpers for the Magnific tests: a grant as the sign-in stores it, an MCP server on the scripted
// HTTP double that accepts some access tokens and refuses the rest, and the token endpoint's answer.
#pragma once

#include "Foundation/JSONEncoder.hpp"
#include "Foundation/TimeZone.hpp"
#include "Providers/Magnific/MagnificGrant.hpp"
#include "Support/ScriptedHTTP.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace tw::test {

inline constexpr std::string_view magnificMCP = "https://mcp.magnific.ai/mcp";
inline constexpr std::string_view magnificToken = "https://auth.magnific.ai/token";
inline constexpr std::string_view magnificUsage = "https://api.magnific.ai/v1/analytics/team-credit-usage";

inline MagnificGrant magnificGrant(std::string accessToken = "access-0", std::optional<Date> expiresAt = std::nullopt) {
    MagnificGrant grant;
    grant.clientID = "client-1";
    grant.accessToken = std::move(accessToken);
    grant.refreshToken = "refresh-0";
    grant.expiresAt = expiresAt;
    grant.tokenEndpoint = std::string(magnificToken);
    grant.authorizationEndpoint = "https://auth.magnific.ai/authorize";
    grant.issuer = "https://auth.magnific.ai";
    grant.resource = std::string(magnificMCP);
    return grant;
}

inline std::string grantText(const MagnificGrant& grant) {
    return JSONEncoder{}.encode(grant);
}

// The token endpoint's answer to a refresh that hands out `accessToken`.
inline Reply tokenAnswer(std::string_view accessToken, bool withRefreshToken = true, bool withLifetime = true) {
    nlohmann::json body = {{"access_token", accessToken}, {"token_type", "Bearer"}};
    if (withRefreshToken) {
        body["refresh_token"] = "refresh-" + std::string(accessToken);
    }
    if (withLifetime) {
        body["expires_in"] = 3600;
    }
    return Reply::json(body.dump());
}

// An MCP server that keeps no sessions: initialize and the tool call are answered for an accepted
// bearer token, every message with any other token gets 401.
class FakeMagnificMCP {
public:
    explicit FakeMagnificMCP(ScriptedHTTP& http) {
        http.always(std::string(magnificMCP),
                    Reply::handler([state = state_](const HTTPRequest& request) { return state->answer(request); }));
    }

    void accept(std::string token) {
        const std::lock_guard guard(state_->mutex);
        state_->accepted.insert(std::move(token));
    }
    void refuse(const std::string& token) {
        const std::lock_guard guard(state_->mutex);
        state_->accepted.erase(token);
    }
    // The tool's result: its structured content, or a JSON-RPC error object.
    void structuredContent(nlohmann::json content) {
        const std::lock_guard guard(state_->mutex);
        state_->result = {{"structuredContent", std::move(content)}};
        state_->error.reset();
    }
    void rpcError(int64_t code, std::string message) {
        const std::lock_guard guard(state_->mutex);
        state_->error = nlohmann::json{{"code", code}, {"message", std::move(message)}};
    }
    // The bearer tokens of every tool call, in order.
    std::vector<std::string> toolCallTokens() const {
        const std::lock_guard guard(state_->mutex);
        return state_->toolCalls;
    }

private:
    struct State {
        std::mutex mutex;
        std::set<std::string> accepted;
        nlohmann::json result = {{"structuredContent", {{"credits", {{"available", 300}, {"totalPlan", 1000}}}}}};
        std::optional<nlohmann::json> error;
        std::vector<std::string> toolCalls;

        HTTPResponse answer(const HTTPRequest& request) {
            const auto authorization = request.headers.find("Authorization");
            const std::string token = authorization == request.headers.end() ? "" : authorization->second.substr(7);
            const nlohmann::json message = nlohmann::json::parse(
                request.body ? std::string(request.body->begin(), request.body->end()) : "", nullptr, false);
            const std::lock_guard guard(mutex);
            if (!accepted.contains(token)) {
                return HTTPResponse(401, {}, {});
            }
            nlohmann::json reply = {{"jsonrpc", "2.0"}, {"id", message.value("id", 0)}};
            if (message.value("method", "") == "initialize") {
                reply["result"] = {{"protocolVersion", "2025-06-18"}};
            } else {
                toolCalls.push_back(token);
                if (error) {
                    reply["error"] = *error;
                } else {
                    reply["result"] = result;
                }
            }
            const std::string text = reply.dump();
            return HTTPResponse(200, {{"Content-Type", "application/json"}},
                                std::vector<uint8_t>(text.begin(), text.end()));
        }
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace tw::test
