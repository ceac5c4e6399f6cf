// URLs and relative references parsed strictly by RFC 3986. The text is kept exactly as written
// (no case folding, no path normalisation), so error texts and comparisons round-trip; accessors
// give decoded parts where callers compare them with user text (user, password, host, path) and
// encoded ones where re-decoding would lose structure (query, fragment).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class URL {
public:
    // Absent for anything that is not a URI or relative reference: spaces, control characters,
    // non-ASCII, a bad "%XX", a malformed authority (bad IPv6 literal, port not decimal or above
    // 65535), a ":" in the first segment of a relative path. The empty text is a valid (empty)
    // relative reference.
    static std::optional<URL> make(std::string_view text);

    const std::string& absoluteString() const { return text_; }

    // Absent for a relative reference. "localhost:8000" has the scheme "localhost".
    const std::optional<std::string>& scheme() const { return scheme_; }
    std::optional<std::string> user() const;     // decoded
    std::optional<std::string> password() const; // decoded
    // Decoded, IPv6 literals without brackets; absent without an authority or with an empty host.
    std::optional<std::string> host() const;
    std::optional<int64_t> port() const { return port_; }
    // Decoded; "" when the path is empty. Trailing "/" is kept.
    std::string path() const;
    const std::string& percentEncodedPath() const { return path_; }
    const std::optional<std::string>& query() const { return query_; }       // as written
    const std::optional<std::string>& fragment() const { return fragment_; } // as written

    // Decoded non-empty segments, with "/" first for an absolute path:
    // "https://h" -> [], "https://h/" -> ["/"], "https://h/a/b" -> ["/", "a", "b"].
    std::vector<std::string> pathComponents() const;
    // The last of pathComponents(): "" for an empty path, "/" for the root.
    std::string lastPathComponent() const;

    // The reference resolved against this URL as base (RFC 3986 section 5.2, strict: a reference
    // with a scheme is taken as it is). Absent when the reference does not parse or this URL has
    // no scheme.
    std::optional<URL> resolving(std::string_view reference) const;
    std::optional<URL> resolving(const URL& reference) const;

    // The raw authority ("user:pw@host:port"), absent without "//".
    const std::optional<std::string>& authority() const { return authority_; }

    bool operator==(const URL& other) const { return text_ == other.text_; }

private:
    URL() = default;

    std::string text_;
    std::optional<std::string> scheme_;
    std::optional<std::string> authority_;
    std::optional<std::string> userInfo_; // raw
    std::string host_;                    // raw, brackets removed
    std::optional<int64_t> port_;
    std::string path_; // raw
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

namespace detail {

// A syntactically valid DNS host name, for hosts built from user or server text: labels of
// lower-case ASCII letters, digits and "-", separated by single dots, none empty (a trailing dot
// is refused too), none longer than 63 bytes, at most 253 bytes in all. Upper-case input is
// refused rather than folded: callers lower-case first, so the validated text is exactly the text
// later compared with the parsed host.
bool isValidHostName(std::string_view host);

// "%XX" decoding; absent when a "%" is not followed by two hex digits. The result may hold any
// bytes.
std::optional<std::string> percentDecoded(std::string_view text);
// Encodes every byte outside RFC 3986 unreserved (A-Z a-z 0-9 - . _ ~) as "%XX" (upper-case hex).
std::string percentEncodedUnreserved(std::string_view text);

} // namespace detail

} // namespace tw
