// The failures of an MCP tool call, each with a fixed user text. The caller judges them: a rejected
// token asks for a refresh or a new sign-in, a JSON-RPC error carries the server's own code.
#pragma once

#include "Foundation/Error.hpp"

#include <cstdint>
#include <string>

namespace tw {

class MCPError : public MessageError {
public:
    enum class Kind { transport, rpcError, toolFailed, unexpectedResponse, unauthorized };

    // "MCP transport error: <message>"
    static MCPError transport(std::string message);
    // "MCP error <code>: <message>"
    static MCPError rpcError(int64_t code, std::string message);
    // "MCP tool <tool> failed: <detail>"
    static MCPError toolFailed(std::string tool, std::string detail);
    // "Unexpected MCP response: <message>"
    static MCPError unexpectedResponse(std::string message);
    // "The MCP server rejected this token. Connect again."
    static MCPError unauthorized();

    Kind kind() const noexcept { return kind_; }
    // The message of transport, rpcError and unexpectedResponse, the detail of toolFailed; "" otherwise.
    const std::string& detail() const noexcept { return detail_; }
    // The JSON-RPC code of rpcError; 0 otherwise.
    int64_t code() const noexcept { return code_; }
    // The tool name of toolFailed; "" otherwise.
    const std::string& tool() const noexcept { return tool_; }

    bool isTransport() const noexcept { return kind_ == Kind::transport; }
    bool isRPCError() const noexcept { return kind_ == Kind::rpcError; }
    bool isToolFailed() const noexcept { return kind_ == Kind::toolFailed; }
    bool isUnexpectedResponse() const noexcept { return kind_ == Kind::unexpectedResponse; }
    bool isUnauthorized() const noexcept { return kind_ == Kind::unauthorized; }

    // Same case and equal payloads.
    bool operator==(const MCPError& other) const noexcept {
        return kind_ == other.kind_ && detail_ == other.detail_ && code_ == other.code_ && tool_ == other.tool_;
    }

private:
    MCPError(Kind kind, std::string detail, int64_t code, std::string tool, std::string text);

    Kind kind_;
    std::string detail_;
    int64_t code_;
    std::string tool_;
};

} // namespace tw
