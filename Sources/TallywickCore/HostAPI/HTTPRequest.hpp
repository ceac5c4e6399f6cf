// One outgoing HTTP request as the core builds it and every HTTPAPI implementation sends it.
#pragma once

#include "Foundation/URL.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tw {

struct HTTPRequest {
    // The whole URL, query included.
    URL url;
    // Sent unchanged ("GET", "POST", ...).
    std::string method;
    // Sent unchanged, one field per entry.
    std::map<std::string, std::string> headers;
    // Absent means no body at all, which differs from an empty body.
    std::optional<std::vector<uint8_t>> body;
    // Seconds; this request's own limit.
    double timeout;

    // Thirty seconds is the limit a request gets when its builder sets none.
    static constexpr double defaultTimeout = 30;

    HTTPRequest(URL url_, std::string method_ = "GET", std::map<std::string, std::string> headers_ = {},
                std::optional<std::vector<uint8_t>> body_ = std::nullopt, double timeout_ = defaultTimeout)
        : url(std::move(url_))
        , method(std::move(method_))
        , headers(std::move(headers_))
        , body(std::move(body_))
        , timeout(timeout_) {}

    // The body left out: no body, own timeout.
    HTTPRequest(URL url_, std::string method_, std::map<std::string, std::string> headers_, double timeout_)
        : HTTPRequest(std::move(url_), std::move(method_), std::move(headers_), std::nullopt, timeout_) {}

    bool operator==(const HTTPRequest&) const = default;
};

} // namespace tw
