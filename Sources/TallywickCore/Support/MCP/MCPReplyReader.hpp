// Reads the body of one MCP POST as it arrives and says when the answer is in. The body is either
// one JSON object or an event stream; in a stream the server may send notifications and requests of
// its own before the response, and may keep the stream open after it, so the answer is the first
// event whose JSON-RPC "id" is the request's, or an error whose "id" is null (the server could not
// tell which request failed, and a body carries one), and reading stops there. The "data:" lines of one
// event are joined with line feeds; a line ends at a line feed, a carriage return or both.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tw::detail {

class MCPReplyReader {
public:
    // `limit`: the most bytes one JSON body, one line or one event may take; beyond it take() throws
    // HTTPAPIError::transport "the response was too large".
    MCPReplyReader(int64_t answerID, std::size_t limit);

    // Takes the next piece of the body; false once the answer has arrived (read no further).
    bool take(std::span<const uint8_t> piece);
    // At the end of the body: the answer, or else the whole body when it is one JSON object.
    std::optional<nlohmann::json> finish();
    // Whether the body held events at all (so it was a stream, not an empty or unreadable body).
    bool sawEvents() const noexcept { return events_ > 0; }

private:
    void line(std::string_view text);
    void dispatch();

    int64_t answerID_;
    std::size_t limit_;
    // The body so far while it may still be one JSON object (its first visible byte was "{").
    std::string whole_;
    std::optional<bool> mayBeJSON_;
    std::string pending_;
    bool afterCR_ = false;
    std::optional<std::string> data_;
    std::size_t events_ = 0;
    std::optional<nlohmann::json> answer_;
};

} // namespace tw::detail
