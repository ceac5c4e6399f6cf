// Calls one tool on a Model Context Protocol server over its HTTP transport: JSON-RPC 2.0 messages
// posted to one endpoint with a bearer token, answered by a JSON body or an event stream. Every call
// opens a fresh session (initialize, the initialized notification when the server keeps sessions,
// then the tool call) and closes it again with DELETE when the server keeps sessions; nothing
// survives between calls. An event stream is read as it arrives, only up to the event that answers
// the request, so a server that keeps its stream open costs no wait.
//
// A plain value without locks: copies may be used from any thread, several calls at a time.
#pragma once

#include "Foundation/URL.hpp"
#include "HostAPI/HTTPAPI.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Support/Model/TallywickVersion.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {

struct MCPClient {
    // Every message is posted here.
    URL endpoint;
    // Sent as "Authorization: Bearer <token>".
    std::string accessToken;
    // The client's name and version in the initialize request; the product's own by default.
    std::string clientName;
    std::string clientVersion;
    // Shared with the caller; its host rules and request log apply to every message.
    std::shared_ptr<const HTTPAPI> http;
    // Handed to every send; the endpoint's host must be on it.
    std::vector<std::string> allowedHosts;
    // Seconds each message may take, its answer included.
    double messageTimeout = 20;

    MCPClient(URL endpoint_, std::string accessToken_, std::shared_ptr<const HTTPAPI> http_,
              std::vector<std::string> allowedHosts_, std::string clientName_ = TallywickVersion::productName(),
              std::string clientVersion_ = TallywickVersion::short_())
        : endpoint(std::move(endpoint_))
        , accessToken(std::move(accessToken_))
        , clientName(std::move(clientName_))
        , clientVersion(std::move(clientVersion_))
        , http(std::move(http_))
        , allowedHosts(std::move(allowedHosts_)) {}

    // The protocol version this client speaks.
    static constexpr std::string_view protocolVersion = "2025-06-18";
    // The most bytes one message of the server (a JSON body, or one event) may take.
    static constexpr std::size_t maximumMessageBytes = 16 * 1024 * 1024;

    // Calls the tool with its arguments (a JSON object) and returns its result object: the result's
    // "structuredContent" when that is an object, else its first text content read as a JSON object.
    // Throws MCPError, the HTTPAPIError of a send unchanged, or EncodingError (arguments that JSON
    // cannot carry, or that are not an object) before anything is sent.
    nlohmann::json callTool(std::string_view name, const nlohmann::json& arguments) const;

private:
    // One POST's answer: the JSON object of the body when one was wanted and found, and the session
    // id the server sent.
    struct Reply {
        std::optional<nlohmann::json> object;
        std::optional<std::string> sessionID;
        // The body held events, none of which answered the request.
        bool streamEndedEarly = false;
    };

    // The session id of the initialize reply, if the server keeps sessions.
    std::optional<std::string> initializeSession() const;
    // The result object of a request, and the session id to use from then on.
    std::pair<nlohmann::json, std::optional<std::string>>
    sendCapturingSession(std::string_view method, const nlohmann::ordered_json& params,
                         const std::optional<std::string>& sessionID, int64_t id) const;
    // Posts the payload; with `answerID` the body is read for the message that answers it, without
    // it the body is not read at all.
    Reply postRaw(const nlohmann::ordered_json& payload, const std::optional<std::string>& sessionID,
                  std::optional<int64_t> answerID) const;
    // Ends the server's session; what the server says to it does not matter.
    void closeSession(const std::string& sessionID) const;
    std::map<std::string, std::string> headers(const std::optional<std::string>& sessionID) const;
    // The first text item of the result's "content" list.
    static std::optional<std::string> firstText(const nlohmann::json& result);
};

} // namespace tw
