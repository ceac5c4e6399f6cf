// Builds URLs from parts without hand-written escaping: path segments and query items are encoded
// so that no outside text can change the structure of the address (a "/" in an id stays inside its
// segment, a "&" or "+" in a value stays in that value).
#pragma once

#include "Foundation/URL.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct URLQueryItem {
    std::string name;
    std::optional<std::string> value; // absent: "name" without "="

    URLQueryItem() = default;
    URLQueryItem(std::string n, std::optional<std::string> v)
        : name(std::move(n))
        , value(std::move(v)) {}
    bool operator==(const URLQueryItem&) const = default;
};

class URLComponents {
public:
    URLComponents() = default;
    // The parts of a parsed URL; queryItems decode "%XX" only, so "+" stays "+".
    explicit URLComponents(const URL& url);
    // Absent when the text is not a URL (URL::make).
    static std::optional<URLComponents> make(std::string_view text);

    std::optional<std::string> scheme;
    std::optional<std::string> user;     // decoded
    std::optional<std::string> password; // decoded
    std::optional<std::string> host;     // decoded; an IPv6 literal without brackets
    std::optional<int64_t> port;
    // Absent: no "?"; empty: a bare "?". Names and values are decoded text; url() encodes every
    // byte outside unreserved (space as "%20", "+" as "%2B"). Repeated names keep their order.
    std::optional<std::vector<URLQueryItem>> queryItems;
    std::optional<std::string> percentEncodedFragment;

    // The path as written (encoded). Segments added by appendPathSegment keep their "%2F".
    const std::string& percentEncodedPath() const { return path_; }
    std::string path() const; // decoded
    // Replaces the path with decoded text; "/" separates segments, everything else outside the
    // path characters is encoded.
    void setPath(std::string_view decoded);
    // Keeps the old path and returns false unless the text is a valid encoded path.
    bool setPercentEncodedPath(std::string_view encoded);

    // Adds "/" + the value with every byte outside unreserved encoded ("/", "?", "#", "%", ";",
    // "@", ":", space, non-ASCII). Refuses "", "." and "..", which would drop or climb a segment,
    // and then changes nothing and returns false.
    bool appendPathSegment(std::string_view value);

    // The encoded query as url() writes it; absent when queryItems is.
    std::optional<std::string> percentEncodedQuery() const;

    // Absent when the parts do not make a URL: a host with a path that does not start with "/", a
    // path starting with "//" without a host, a scheme that is not a scheme, a port without a host.
    std::optional<URL> url() const;
    std::optional<std::string> string() const;

private:
    std::string path_;
};

} // namespace tw
