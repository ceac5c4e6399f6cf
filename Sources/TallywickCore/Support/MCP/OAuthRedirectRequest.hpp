// The request a browser makes of the loopback listener at the end of a sign-in, read as browsers
// send it rather than as a strict URL parser would have it: browsers leave "[ ] { } | ^ \" and "`"
// unescaped in a query, and an authorization server may put a "%" before anything. The query is
// therefore split by hand on "&" and "=", every "%XX" that decodes is decoded, and everything else
// is kept as it was sent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tw::detail {

struct OAuthRedirectRequest {
    // The request line's first word, as sent.
    std::string method;
    // The target up to its "?" or "#", decoded like the query.
    std::string path;
    // The value of the first query item of each name ("code", "state", "error",
    // "error_description"); absent when there is none or it has no "=".
    std::optional<std::string> code;
    std::optional<std::string> state;
    std::optional<std::string> error;
    std::optional<std::string> errorDescription;
    // False when one of the four values is not UTF-8 once decoded: the redirect then cannot be
    // taken in, although its state may still say whose it is.
    bool readable = true;
};

// The request line of `head` (its first line that is not empty, lines ending in CR LF) read as a
// sign-in's redirect. Absent when there is no request line with a target. Never throws.
std::optional<OAuthRedirectRequest> readOAuthRedirectRequest(std::string_view head);

// Every "%" followed by two hex digits becomes that byte; any other "%" stays as it is, and "+"
// stays "+". The result may hold any bytes.
std::string lenientlyPercentDecoded(std::string_view text);

} // namespace tw::detail
