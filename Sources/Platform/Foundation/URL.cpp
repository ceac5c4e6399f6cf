// Strict RFC 3986 parsing and reference resolution. Every character class is spelled out here
// rather than taken from <cctype>, whose answers depend on the process locale.
#include "Foundation/URL.hpp"

#include "Foundation/Text.hpp"
#include "Foundation/URLCharacters.hpp"

#include <utility>

namespace tw {
namespace {

// Parses URL references into raw parts, resolves one against a base, and offers percent-coding and
// host-name checks. `URL::make` rejects anything but visible ASCII, then cuts fragment, query,
// scheme and authority, in that order, off a shrinking view; what remains must be a valid path.
// Parts are stored still encoded and accessors such as `host()` and `path()` decode on each call,
// so separators are found before decoding can produce new ones. `resolving` joins raw parts into a
// new text and sends it through `make` again, so its result meets the same rules.
bool isPChar(char c) {
    return detail::isURLUnreserved(c) || detail::isURLSubDelim(c) || c == ':' || c == '@' || c == '%';
}

bool isHex(char c) {
    return Text::isASCIIHexDigit(static_cast<unsigned char>(c));
}

// Expects a character already accepted by `isHex`; 'b' gives 1 + 10 = 11.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c - 'A' + 10;
}

// Every "%" starts a "%XX" and every other character is in the set.
template <typename Allowed> bool validEncoded(std::string_view text, Allowed allowed) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // Two characters must follow the "%", so "%4" at the end of the text fails before
            // anything past it is read.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) {
                return false;
            }
            // Together with the loop's own increment this passes the whole triplet, so its hex
            // digits are not put to `allowed`.
            i += 2;
        } else if (!allowed(text[i])) {
            return false;
        }
    }
    return true;
}

bool isPathChar(char c) {
    return isPChar(c) || c == '/';
}
// Serves fragments as well as queries. "#" is not in the set, so a second "#" makes the reference
// invalid.
bool isQueryChar(char c) {
    return isPChar(c) || c == '/' || c == '?';
}
bool isUserInfoChar(char c) {
    return detail::isURLUnreserved(c) || detail::isURLSubDelim(c) || c == ':' || c == '%';
}
// Unlike user info, no ":" here: after a host name it can only introduce the port.
bool isRegNameChar(char c) {
    return detail::isURLUnreserved(c) || detail::isURLSubDelim(c) || c == '%';
}

bool isScheme(std::string_view s) {
    if (s.empty() || !Text::isASCIILetter(static_cast<unsigned char>(s[0]))) {
        return false;
    }
    for (const char c : s) {
        if (!Text::isASCIIAlnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

bool isIPv4(std::string_view s) {
    int parts = 0;
    size_t i = 0;
    while (true) {
        size_t start = i;
        int value = 0;
        while (i < s.size() && Text::isASCIIDigit(static_cast<unsigned char>(s[i]))) {
            value = value * 10 + (s[i] - '0');
            // Stops at a fourth digit or once the value passes 255, which also keeps `value` small
            // however long the run is; "256" fails at its last digit.
            if (value > 255 || i - start >= 3) {
                return false;
            }
            ++i;
        }
        const size_t len = i - start;
        // Refuses an empty part, as in "1..2.3", and a leading zero, as in "01"; a lone "0"
        // passes.
        if (len == 0 || (len > 1 && s[start] == '0')) {
            return false;
        }
        ++parts;
        if (i == s.size()) {
            return parts == 4;
        }
        if (s[i] != '.' || parts == 4) {
            return false;
        }
        ++i;
    }
}

bool isIPv6(std::string_view s) {
    // Up to eight 16-bit groups, at most one "::", optionally ending in a dotted IPv4 address that
    // counts as two groups.
    int groups = 0;
    bool elided = false;
    size_t i = 0;
    // A leading "::" is taken here because each round of the loop expects to start at a group. A
    // bare "::" is already complete, with every group elided.
    if (s.starts_with("::")) {
        elided = true;
        i = 2;
        if (i == s.size()) {
            return true;
        }
    } else if (s.starts_with(":")) {
        return false;
    }
    while (i < s.size()) {
        size_t start = i;
        while (i < s.size() && isHex(s[i])) {
            ++i;
        }
        if (i < s.size() && s[i] == '.') {
            // Embedded IPv4 must be the last piece.
            if (!isIPv4(s.substr(start))) {
                return false;
            }
            groups += 2;
            i = s.size();
            break;
        }
        const size_t len = i - start;
        if (len == 0 || len > 4) {
            return false;
        }
        ++groups;
        if (i == s.size()) {
            break;
        }
        if (s[i] != ':') {
            return false;
        }
        ++i;
        if (i < s.size() && s[i] == ':') {
            // With two "::", as in "1::2::3", nobody could tell how many groups each one stands
            // for.
            if (elided) {
                return false;
            }
            elided = true;
            ++i;
            if (i == s.size()) {
                break;
            }
        } else if (i == s.size()) {
            return false; // a single trailing ":"
        }
    }
    return elided ? groups <= 7 : groups == 8;
}

bool isIPvFuture(std::string_view s) {
    // Four characters is the shortest form, as in "v1.a": the "v", one hex digit, the "." and one
    // character after it.
    if (s.size() < 4 || (s[0] != 'v' && s[0] != 'V')) {
        return false;
    }
    size_t i = 1;
    while (i < s.size() && isHex(s[i])) {
        ++i;
    }
    if (i == 1 || i >= s.size() || s[i] != '.') {
        return false;
    }
    ++i;
    if (i == s.size()) {
        return false;
    }
    for (; i < s.size(); ++i) {
        if (!detail::isURLUnreserved(s[i]) && !detail::isURLSubDelim(s[i]) && s[i] != ':') {
            return false;
        }
    }
    return true;
}

// Decoded text, or the encoded text itself when the decoded bytes are not UTF-8 (nothing is lost).
std::string decodedOrRaw(std::string_view raw) {
    auto decoded = detail::percentDecoded(raw);
    // "%C3%A9" comes back as "é", while "%FF" decodes to a byte that is not UTF-8 and so comes
    // back as "%FF".
    if (decoded && Text::isValidUTF8(*decoded)) {
        return *decoded;
    }
    return std::string(raw);
}

// Consumes `in` from the front and moves one segment, with its leading "/", to `out` per round.
// For "/a/b/../c", `out` grows to "/a/b"; then "/../c" shrinks to "/c" and "/b" is dropped from
// `out`, and the result is "/a/c".
std::string removeDotSegments(std::string_view input) {
    std::string in(input);
    std::string out;
    while (!in.empty()) {
        if (in.starts_with("../")) {
            in.erase(0, 3);
        } else if (in.starts_with("./")) {
            in.erase(0, 2);
        } else if (in.starts_with("/./")) {
            in.erase(0, 2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.starts_with("/../") || in == "/..") {
            in = in == "/.." ? "/" : in.substr(3);
            const size_t cut = out.rfind('/');
            // With no "/" in `out` everything in it goes, so a ".." above the root is absorbed:
            // "/../a" gives "/a".
            out.erase(cut == std::string::npos ? 0 : cut);
        } else if (in == "." || in == "..") {
            in.clear();
        } else {
            // The search starts past a leading "/"; otherwise it would find that slash, move
            // nothing, and the loop would not end.
            const size_t next = in.find('/', in[0] == '/' ? 1 : 0);
            out.append(in, 0, next);
            in.erase(0, next == std::string::npos ? in.size() : next);
        }
    }
    return out;
}

// Only visible ASCII may stand in a reference: spaces, controls and other bytes must be encoded.
bool isVisibleASCII(std::string_view text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F) {
            return false;
        }
    }
    return true;
}

// Cuts the part after the first `separator` (a fragment after "#", a query after "?") off `rest`
// into `part`, which stays absent without a separator. False when that part is not valid encoded
// text.
bool takeTrailingPart(std::string_view& rest, char separator, std::optional<std::string>& part) {
    const size_t at = rest.find(separator);
    if (at == rest.npos) {
        return true;
    }
    const std::string_view tail = rest.substr(at + 1);
    if (!validEncoded(tail, isQueryChar)) {
        return false;
    }
    // A separator with nothing after it gives an empty part, not an absent one. `resolving`
    // depends on the difference: the reference "?" replaces the base query with an empty one.
    part = std::string(tail);
    rest = rest.substr(0, at);
    return true;
}

// Cuts a leading "scheme:" off `rest`. A ":" in the first segment can only end a scheme, so
// false when the text before it is not one.
bool takeScheme(std::string_view& rest, std::optional<std::string>& scheme) {
    const size_t colon = rest.find(':');
    const size_t slash = rest.find('/');
    // A "/" before the ":" puts the colon in a later path segment, as in "a/b:c", so there is no
    // scheme to cut.
    if (colon == rest.npos || (slash != rest.npos && slash < colon)) {
        return true;
    }
    const std::string_view text = rest.substr(0, colon);
    if (!isScheme(text)) {
        return false;
    }
    scheme = std::string(text);
    rest = rest.substr(colon + 1);
    return true;
}

// The parts of an authority: "userinfo@host:port".
struct AuthorityParts {
    std::optional<std::string> userInfo; // raw
    std::string host;                    // raw, brackets removed
    std::optional<int64_t> port;
};

// "[literal]" with an optional ":port" after it; the literal must be IPv6 or IPvFuture.
bool splitIPLiteral(std::string_view hostPort, std::string& host, std::optional<std::string_view>& portText) {
    const size_t close = hostPort.find(']');
    if (close == hostPort.npos) {
        return false;
    }
    // Skips position 0, which must be the "["; `parseAuthority` calls this only after checking for
    // it.
    const std::string_view literal = hostPort.substr(1, close - 1);
    if (!isIPv6(literal) && !isIPvFuture(literal)) {
        return false;
    }
    host = std::string(literal);
    const std::string_view after = hostPort.substr(close + 1);
    if (after.empty()) {
        return true;
    }
    if (after[0] != ':') {
        return false;
    }
    portText = after.substr(1);
    return true;
}

// A registered name (possibly empty) with an optional ":port" after it.
bool splitRegName(std::string_view hostPort, std::string& host, std::optional<std::string_view>& portText) {
    // The first ":" ends the name. A second one, as in "a:1:2", falls into the port text and fails
    // in `parsePort`.
    const size_t colon = hostPort.find(':');
    const std::string_view name = hostPort.substr(0, colon);
    if (!validEncoded(name, isRegNameChar)) {
        return false;
    }
    host = std::string(name);
    if (colon != hostPort.npos) {
        portText = hostPort.substr(colon + 1);
    }
    return true;
}

// Decimal digits up to 65535. An empty port is allowed and gives no port.
bool parsePort(std::string_view text, std::optional<int64_t>& port) {
    if (text.empty()) {
        return true;
    }
    int64_t value = 0;
    for (const char c : text) {
        if (!Text::isASCIIDigit(static_cast<unsigned char>(c))) {
            return false;
        }
        value = value * 10 + (c - '0');
        // Tested after each digit, so a long run cannot overflow. Leading zeros pass: "0080" gives
        // 80.
        if (value > 65535) {
            return false;
        }
    }
    port = value;
    return true;
}

std::optional<AuthorityParts> parseAuthority(std::string_view authority) {
    AuthorityParts parts;
    std::string_view hostPort = authority;
    if (const size_t at = authority.find('@'); at != authority.npos) {
        const std::string_view userInfo = authority.substr(0, at);
        if (!validEncoded(userInfo, isUserInfoChar)) {
            return std::nullopt;
        }
        parts.userInfo = std::string(userInfo);
        hostPort = authority.substr(at + 1);
    }
    std::optional<std::string_view> portText;
    // The bracket decides first, because in "[::1]:80" the first ":" belongs to the address and
    // the port has to be sought after the "]".
    const bool split = hostPort.starts_with("[") ? splitIPLiteral(hostPort, parts.host, portText)
                                                 : splitRegName(hostPort, parts.host, portText);
    if (!split || (portText && !parsePort(*portText, parts.port))) {
        return std::nullopt;
    }
    return parts;
}

} // namespace

namespace detail {

// Works on bytes, so the result may hold a NUL or text that is not UTF-8; a caller that needs text
// must check it, as `decodedOrRaw` does. A "+" stays "+".
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
        i += 2;
    }
    return out;
}

// Encodes byte by byte, so "é" in UTF-8 becomes "%C3%A9". "%" is encoded too: passing in "%20"
// gives "%2520", so the input must not be encoded already.
std::string percentEncodedUnreserved(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (detail::isURLUnreserved(c)) {
            out.push_back(c);
        } else {
            // Goes through unsigned char because a plain char above 0x7F may be negative, and its
            // shifted value would then index outside `digits`.
            const auto b = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(digits[b >> 4]);
            out.push_back(digits[b & 0x0F]);
        }
    }
    return out;
}

// Accepts lower-case ASCII only, so a caller must fold case first. Both "a..b" and "a." fail,
// since each contains an empty label.
bool isValidHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) {
        return false;
    }
    size_t start = 0;
    while (true) {
        const size_t dot = host.find('.', start);
        const std::string_view label = host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (const char c : label) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
            if (!ok) {
                return false;
            }
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        start = dot + 1;
    }
}

} // namespace detail

std::optional<URL> URL::make(std::string_view text) {
    if (!isVisibleASCII(text)) {
        return std::nullopt;
    }
    URL url;
    url.text_ = std::string(text);
    std::string_view rest = text;
    // The fragment goes first because it may contain "?", and the scheme last so that a ":" in
    // either tail is not taken for its end. "a?b#c?d" gives the query "b" and the fragment "c?d".
    if (!takeTrailingPart(rest, '#', url.fragment_) || !takeTrailingPart(rest, '?', url.query_) ||
        !takeScheme(rest, url.scheme_)) {
        return std::nullopt;
    }
    if (rest.starts_with("//")) {
        rest = rest.substr(2);
        const size_t end = rest.find('/');
        const std::string_view authority = rest.substr(0, end);
        rest = end == rest.npos ? std::string_view() : rest.substr(end);
        std::optional<AuthorityParts> parts = parseAuthority(authority);
        if (!parts) {
            return std::nullopt;
        }
        url.authority_ = std::string(authority);
        url.userInfo_ = std::move(parts->userInfo);
        url.host_ = std::move(parts->host);
        url.port_ = parts->port;
    }
    if (!validEncoded(rest, isPathChar)) {
        return std::nullopt;
    }
    url.path_ = std::string(rest);
    return url;
}

std::optional<std::string> URL::user() const {
    if (!userInfo_) {
        return std::nullopt;
    }
    const size_t colon = userInfo_->find(':');
    return decodedOrRaw(std::string_view(*userInfo_).substr(0, colon));
}

std::optional<std::string> URL::password() const {
    if (!userInfo_) {
        return std::nullopt;
    }
    // Only the first ":" separates, so "u:a:b" has the password "a:b"; "u:" has an empty password,
    // while "u" has none.
    const size_t colon = userInfo_->find(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    return decodedOrRaw(std::string_view(*userInfo_).substr(colon + 1));
}

std::optional<std::string> URL::host() const {
    if (!authority_ || host_.empty()) {
        return std::nullopt;
    }
    return decodedOrRaw(host_);
}

std::string URL::path() const {
    return decodedOrRaw(path_);
}

std::vector<std::string> URL::pathComponents() const {
    std::vector<std::string> components;
    if (path_.empty()) {
        return components;
    }
    if (path_[0] == '/') {
        components.emplace_back("/");
    }
    size_t start = 0;
    while (start <= path_.size()) {
        const size_t slash = path_.find('/', start);
        const std::string_view segment =
            std::string_view(path_).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!segment.empty()) {
            // Splitting comes before decoding, so "/a%2Fb" gives "/" and "a/b". Empty segments are
            // dropped: "/a//b/" gives "/", "a" and "b".
            components.push_back(decodedOrRaw(segment));
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return components;
}

std::string URL::lastPathComponent() const {
    const auto components = pathComponents();
    return components.empty() ? std::string() : components.back();
}

std::optional<URL> URL::resolving(std::string_view reference) const {
    const auto parsed = URL::make(reference);
    if (!parsed) {
        return std::nullopt;
    }
    return resolving(*parsed);
}

std::optional<URL> URL::resolving(const URL& r) const {
    // The base must be absolute, since the result may have to take its scheme.
    if (!scheme_) {
        return std::nullopt;
    }
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    if (r.scheme_) {
        scheme = r.scheme_;
        authority = r.authority_;
        path = removeDotSegments(r.path_);
        query = r.query_;
    } else {
        if (r.authority_) {
            authority = r.authority_;
            path = removeDotSegments(r.path_);
            query = r.query_;
        } else {
            if (r.path_.empty()) {
                path = path_;
                // An empty reference path keeps the base path as it is, and the base query too
                // unless the reference brings its own.
                query = r.query_ ? r.query_ : query_;
            } else {
                if (r.path_[0] == '/') {
                    path = removeDotSegments(r.path_);
                } else {
                    std::string merged;
                    if (authority_ && path_.empty()) {
                        merged = "/" + r.path_;
                    } else {
                        // The reference replaces the last segment of the base: "/a/b/c" and "../d"
                        // merge to "/a/b/../d", which reduces to "/a/d".
                        const size_t cut = path_.rfind('/');
                        merged = (cut == std::string::npos ? std::string() : path_.substr(0, cut + 1)) + r.path_;
                    }
                    path = removeDotSegments(merged);
                }
                query = r.query_;
            }
            authority = authority_;
        }
        scheme = scheme_;
    }

    std::string text = *scheme + ":";
    if (authority) {
        text += "//" + *authority;
    } else if (path.starts_with("//")) {
        // Without an authority a path may not start with "//"; keep it a path.
        text += "/.";
    }
    text += path;
    if (query) {
        text += "?" + *query;
    }
    // The fragment comes from the reference alone; one on the base is dropped.
    if (r.fragment_) {
        text += "#" + *r.fragment_;
    }
    return URL::make(text);
}

} // namespace tw
