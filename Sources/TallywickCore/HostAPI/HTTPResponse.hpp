// One received HTTP exchange, whatever its status: interpreting 4xx and 5xx is the caller's work.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {

struct HTTPResponse {
    int64_t statusCode = 0;
    // As the transport delivered them (names keep the server's spelling).
    std::map<std::string, std::string> headers;
    std::vector<uint8_t> body;

    HTTPResponse() = default;
    HTTPResponse(int64_t statusCode_, std::map<std::string, std::string> headers_, std::vector<uint8_t> body_)
        : statusCode(statusCode_)
        , headers(std::move(headers_))
        , body(std::move(body_)) {}

    // The body as UTF-8 text; "" when the bytes are not valid UTF-8 (never a partial decode).
    std::string bodyText() const;
    // The value of the header whose name equals `name` ignoring case. When two names differ only in
    // case, the one that sorts first byte for byte wins, so the answer never depends on arrival order.
    std::optional<std::string> header(std::string_view name) const;

    bool operator==(const HTTPResponse&) const = default;
};

} // namespace tw
