// The user texts of MCP failures.
#include "Support/MCP/MCPError.hpp"

#include "Foundation/NumberText.hpp"

#include <utility>

namespace tw {

// Every factory below ends here. The finished text goes to the base class, while the parts are
// kept separately for callers to judge and for operator== to compare.
MCPError::MCPError(Kind kind, std::string detail, int64_t code, std::string tool, std::string text)
    : MessageError(std::move(text))
    , kind_(kind)
    , detail_(std::move(detail))
    , code_(code)
    , tool_(std::move(tool)) {}

MCPError MCPError::transport(std::string message) {
    // The text is joined first, because the message is moved into the error on the next line.
    std::string text = "MCP transport error: " + message;
    return MCPError(Kind::transport, std::move(message), 0, {}, std::move(text));
}

MCPError MCPError::rpcError(int64_t code, std::string message) {
    // Code -32601 with "Method not found" reads "MCP error -32601: Method not found".
    std::string text = "MCP error " + NumberText::integer(code) + ": " + message;
    return MCPError(Kind::rpcError, std::move(message), code, {}, std::move(text));
}

MCPError MCPError::toolFailed(std::string tool, std::string detail) {
    std::string text = "MCP tool " + tool + " failed: " + detail;
    return MCPError(Kind::toolFailed, std::move(detail), 0, std::move(tool), std::move(text));
}

MCPError MCPError::unexpectedResponse(std::string message) {
    std::string text = "Unexpected MCP response: " + message;
    return MCPError(Kind::unexpectedResponse, std::move(message), 0, {}, std::move(text));
}

MCPError MCPError::unauthorized() {
    // There is no payload, so two of these errors always compare equal.
    return MCPError(Kind::unauthorized, {}, 0, {}, "The MCP server rejected this token. Connect again.");
}

} // namespace tw
