// The MCP tool call: session set-up, JSON-RPC framing, event-stream bodies and judging the result.
#include "Support/MCP/MCPClient.hpp"

#include "Concurrency/Task.hpp"
#include "Foundation/EncodingError.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "HostAPI/HTTPAPIError.hpp"
#include "Support/MCP/MCPError.hpp"
#include "Support/MCP/MCPHTTP.hpp"
#include "Support/MCP/MCPReplyReader.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>

namespace tw {

namespace {

// The code of a JSON-RPC error object: an integral number in range, else 0.
int64_t errorCode(const nlohmann::json& error) {
    const auto found = error.find("code");
    if (found == error.end() || !found->is_number()) {
        return 0;
    }
    // The unsigned test must come first, because the JSON library counts an unsigned number as an
    // integer too. 9223372036854775808 is one above the int64_t range and gives 0 instead of
    // wrapping to a negative code.
    if (found->is_number_unsigned()) {
        const auto value = found->get<uint64_t>();
        return value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? static_cast<int64_t>(value) : 0;
    }
    if (found->is_number_integer()) {
        return found->get<int64_t>();
    }
    // A code written as a fraction still counts when it is whole: -32601.0 gives -32601, while
    // -32601.5 gives 0.
    const double value = found->get<double>();
    if (std::trunc(value) != value) {
        return 0;
    }
    return exactInt64(value).value_or(0);
}

// A session id goes back into a request header, so only visible ASCII is taken: anything else
// could split or forge header lines.
bool isVisibleASCII(std::string_view text) {
    // The loop below would accept an empty text, so it is refused here.
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        // Space (0x20) and delete (0x7F) fall just outside the range. A byte above 0x7F fails
        // either way: it is negative where char is signed and too large where it is not.
        if (c < 0x21 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

// Valid JSON that is an array, a number or a string is treated like text that does not parse.
std::optional<nlohmann::json> parsedObject(std::string_view text) {
    std::optional<nlohmann::json> parsed = detail::parseJSON(text);
    if (parsed && parsed->is_object()) {
        return parsed;
    }
    return std::nullopt;
}

} // namespace

// Runs the whole exchange in order: initialize, the notification, tools/call, DELETE, and only
// then judges the result. Without a session id the notification and the DELETE are left out.
nlohmann::json MCPClient::callTool(std::string_view name, const nlohmann::json& arguments) const {
    if (!arguments.is_object()) {
        throw EncodingError::invalidValue("The arguments of a tool call must be a JSON object.");
    }
    const std::optional<std::string> sessionID = initializeSession();
    if (sessionID) {
        const nlohmann::ordered_json notification = {{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}};
        try {
            // Without an answer id no reader is made, so this returns once the status is judged.
            // Even a 401 is dropped here; the tool call that follows is judged by its own reply.
            postRaw(notification, sessionID, std::nullopt);
        } catch (const HTTPAPIError& error) {
            // The notification is a courtesy; only a cancelled call stops here.
            if (error.isCancelled()) {
                throw;
            }
        } catch (const MCPError&) {
        }
    }
    nlohmann::ordered_json params;
    params["name"] = std::string(name);
    params["arguments"] = arguments;
    nlohmann::json result;
    try {
        // The id differs from the 1 of initialize. Only the result is kept, so the session closed
        // below is the one that initialize opened.
        result = sendCapturingSession("tools/call", params, sessionID, 2).first;
    } catch (...) {
        // The session is ended on failure too. If closeSession itself throws a cancellation, that
        // replaces the error being handled.
        if (sessionID) {
            closeSession(*sessionID);
        }
        throw;
    }
    // The session's one call is over: the server may let go of it now rather than when it times out.
    if (sessionID) {
        closeSession(*sessionID);
    }

    const std::string tool(name);
    // This must be judged before any content is read, or the text of a failed tool would pass for
    // its answer. An "isError" that is not a boolean is ignored.
    if (const auto isError = result.find("isError");
        isError != result.end() && isError->is_boolean() && isError->get<bool>()) {
        throw MCPError::toolFailed(tool, firstText(result).value_or("the tool reported an error"));
    }
    if (const auto structured = result.find("structuredContent");
        structured != result.end() && structured->is_object()) {
        return *structured;
    }
    // Only the first text item is tried: when it is not a JSON object the call fails, even if a
    // later item would have parsed.
    if (const std::optional<std::string> text = firstText(result)) {
        if (std::optional<nlohmann::json> object = parsedObject(*text)) {
            return std::move(*object);
        }
        throw MCPError::unexpectedResponse("tool " + tool + " returned text that was not JSON");
    }
    throw MCPError::unexpectedResponse("tool " + tool + " returned no content");
}

std::optional<std::string> MCPClient::initializeSession() const {
    nlohmann::ordered_json params;
    params["protocolVersion"] = std::string(protocolVersion);
    // An explicit empty object is needed, since a default JSON value would be sent as null.
    params["capabilities"] = nlohmann::ordered_json::object();
    params["clientInfo"] = {{"name", clientName}, {"version", clientVersion}};
    // The content of the result is dropped, yet a reply without a result object still throws, so
    // no tool call follows a failed set-up.
    return sendCapturingSession("initialize", params, std::nullopt, 1).second;
}

std::pair<nlohmann::json, std::optional<std::string>>
MCPClient::sendCapturingSession(std::string_view method, const nlohmann::ordered_json& params,
                                const std::optional<std::string>& sessionID, int64_t id) const {
    nlohmann::ordered_json request;
    request["jsonrpc"] = "2.0";
    request["id"] = id;
    request["method"] = std::string(method);
    request["params"] = params;
    // The same id goes into the request and to the reader, which uses it to pick out the matching
    // answer.
    Reply reply = postRaw(request, sessionID, id);
    const std::string name(method);
    if (!reply.object && reply.streamEndedEarly) {
        throw MCPError::unexpectedResponse(name + " ended its event stream before the answer");
    }
    if (!reply.object) {
        throw MCPError::unexpectedResponse(name + " returned an empty body");
    }
    const nlohmann::json& object = *reply.object;
    // The error is looked at before the result, so a reply with both counts as failed. An "error"
    // of null is no object and lets the result through.
    if (const auto error = object.find("error"); error != object.end() && error->is_object()) {
        const auto message = error->find("message");
        throw MCPError::rpcError(errorCode(*error), message != error->end() && message->is_string()
                                                        ? message->get<std::string>()
                                                        : std::string("unknown error"));
    }
    if (const auto result = object.find("result"); result != object.end() && result->is_object()) {
        // A session id in this reply replaces the one sent, else the old one stays in use. For
        // initialize both may be missing, which means that there is no session.
        return {*result, reply.sessionID ? std::move(reply.sessionID) : sessionID};
    }
    throw MCPError::unexpectedResponse(name + " returned no result");
}

std::map<std::string, std::string> MCPClient::headers(const std::optional<std::string>& sessionID) const {
    std::map<std::string, std::string> headers = {
        {"Authorization", "Bearer " + accessToken},
        {"Content-Type", "application/json"},
        {"Accept", "application/json, text/event-stream"},
        {"MCP-Protocol-Version", std::string(protocolVersion)},
    };
    // The initialize request has no id yet and goes out without this header.
    if (sessionID) {
        headers["Mcp-Session-Id"] = *sessionID;
    }
    return headers;
}

MCPClient::Reply MCPClient::postRaw(const nlohmann::ordered_json& payload, const std::optional<std::string>& sessionID,
                                    std::optional<int64_t> answerID) const {
    const std::string body = JSONEncoder{}.encode(payload);
    const HTTPRequest request(endpoint, "POST", headers(sessionID), std::vector<uint8_t>(body.begin(), body.end()),
                              messageTimeout);
    std::optional<detail::MCPReplyReader> reader;
    if (answerID) {
        reader.emplace(*answerID, maximumMessageBytes);
    }
    // A refusal's body is kept for the error's excerpt; a success's body is read only up to the
    // answer, and not at all when no answer is wanted.
    std::vector<uint8_t> refusal;
    // Returning false ends the reading of the body. The status is checked for each piece, so a
    // refusal never reaches the reader.
    const auto onBody = [&](const HTTPResponse& head, std::span<const uint8_t> piece) {
        if (head.statusCode == 401) {
            return false;
        }
        if (head.statusCode != 200 && head.statusCode != 202) {
            // Caps what is kept of a refusal. With 16777000 of 16777216 bytes held, the room is
            // 216, so a piece of 1000 bytes adds 216 and reading stops. The inner minimum keeps
            // the unsigned subtraction from wrapping.
            const std::size_t room = maximumMessageBytes - std::min(refusal.size(), maximumMessageBytes);
            refusal.insert(refusal.end(), piece.begin(),
                           piece.begin() + static_cast<std::ptrdiff_t>(std::min(room, piece.size())));
            return refusal.size() < maximumMessageBytes;
        }
        return reader && reader->take(piece);
    };
    HTTPResponse response = http->sendStreaming(request, allowedHosts, onBody);
    // The status is judged here and not in onBody, which only sees pieces of a body and cannot be
    // relied on for a reply that has none.
    if (response.statusCode == 401) {
        throw MCPError::unauthorized();
    }
    if (response.statusCode != 200 && response.statusCode != 202) {
        // The pieces went to onBody, so they are put back as the body for statusDetail to quote.
        response.body = std::move(refusal);
        throw MCPError::transport(detail::statusDetail(response));
    }
    Reply reply;
    reply.sessionID = response.header("Mcp-Session-Id");
    // Checked before the id can reach headers() in a later message. An empty header value is
    // refused as well.
    if (reply.sessionID && !isVisibleASCII(*reply.sessionID)) {
        throw MCPError::unexpectedResponse("the server sent a session id that is not visible ASCII");
    }
    if (reader) {
        reply.object = reader->finish();
        // Lets sendCapturingSession tell a stream that stopped before its answer from a body that
        // held nothing usable.
        reply.streamEndedEarly = !reply.object && reader->sawEvents();
    }
    return reply;
}

void MCPClient::closeSession(const std::string& sessionID) const {
    // A cancelled call ends at once; the server's session then simply times out.
    if (Task::isCancelled()) {
        return;
    }
    std::map<std::string, std::string> fields = headers(sessionID);
    // The DELETE has no body and wants no particular answer, so only the token, the protocol
    // version and the session id remain.
    fields.erase("Content-Type");
    fields.erase("Accept");
    try {
        // 405 means the server does not let clients end sessions; nothing else it says matters either.
        (void)http->send(HTTPRequest(endpoint, "DELETE", std::move(fields), messageTimeout), allowedHosts);
    } catch (const HTTPAPIError& error) {
        // Only a call cancelled meanwhile stops here, as every dropped side request does.
        if (error.isCancelled()) {
            throw;
        }
    }
}

std::optional<std::string> MCPClient::firstText(const nlohmann::json& result) {
    const auto content = result.find("content");
    if (content == result.end() || !content->is_array()) {
        return std::nullopt;
    }
    // The list must hold objects only; a list with anything else holds no text.
    for (const nlohmann::json& item : *content) {
        // The whole list is checked before any text is taken: a valid text item followed by the
        // number 5 still gives nothing.
        if (!item.is_object()) {
            return std::nullopt;
        }
    }
    for (const nlohmann::json& item : *content) {
        const auto type = item.find("type");
        const auto text = item.find("text");
        // Items of another type, or with a text that is not a string, are passed over rather than
        // treated as errors.
        if (type != item.end() && type->is_string() && type->get_ref<const std::string&>() == "text" &&
            text != item.end() && text->is_string()) {
            return text->get<std::string>();
        }
    }
    return std::nullopt;
}

} // namespace tw
