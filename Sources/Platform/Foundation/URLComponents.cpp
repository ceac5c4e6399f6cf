// Assembles URLs from decoded parts, encoding each part by its own rule, then checks the result
// with the strict parser so a built address is always one that parses back to the same parts.
#include "Foundation/URLComponents.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLCharacters.hpp"

namespace tw {
namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

template <typename Keep> std::string encode(std::string_view text, Keep keep) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (keep(c)) {
            out.push_back(c);
        } else {
            const auto b = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(hexDigits[b >> 4]);
            out.push_back(hexDigits[b & 0x0F]);
        }
    }
    return out;
}

bool isPathChar(char c) {
    return detail::isURLUnreserved(c) || detail::isURLSubDelim(c) || c == ':' || c == '@' || c == '/';
}

std::string decodedOrRaw(std::string_view raw) {
    auto decoded = detail::percentDecoded(raw);
    if (decoded && Text::isValidUTF8(*decoded)) {
        return *decoded;
    }
    return std::string(raw);
}

std::vector<URLQueryItem> parseQuery(std::string_view query) {
    std::vector<URLQueryItem> items;
    if (query.empty()) {
        return items;
    }
    size_t start = 0;
    while (true) {
        const size_t amp = query.find('&', start);
        const std::string_view pair = query.substr(start, amp == query.npos ? query.npos : amp - start);
        const size_t equals = pair.find('=');
        if (equals == pair.npos) {
            items.emplace_back(decodedOrRaw(pair), std::nullopt);
        } else {
            items.emplace_back(decodedOrRaw(pair.substr(0, equals)), decodedOrRaw(pair.substr(equals + 1)));
        }
        if (amp == query.npos) {
            break;
        }
        start = amp + 1;
    }
    return items;
}

} // namespace

URLComponents::URLComponents(const URL& url)
    : scheme(url.scheme())
    , user(url.user())
    , password(url.password())
    , host(url.host())
    , port(url.port())
    , percentEncodedFragment(url.fragment())
    , path_(url.percentEncodedPath()) {
    if (url.query()) {
        queryItems = parseQuery(*url.query());
    }
}

std::optional<URLComponents> URLComponents::make(std::string_view text) {
    const auto url = URL::make(text);
    if (!url) {
        return std::nullopt;
    }
    return URLComponents(*url);
}

std::string URLComponents::path() const {
    return decodedOrRaw(path_);
}

void URLComponents::setPath(std::string_view decoded) {
    path_ = encode(decoded, isPathChar);
}

bool URLComponents::setPercentEncodedPath(std::string_view encoded) {
    const auto decoded = detail::percentDecoded(encoded);
    if (!decoded) {
        return false;
    }
    for (const char c : encoded) {
        if (c != '%' && !isPathChar(c)) {
            return false;
        }
    }
    path_ = std::string(encoded);
    return true;
}

bool URLComponents::appendPathSegment(std::string_view value) {
    if (value.empty() || value == "." || value == "..") {
        return false;
    }
    if (path_.empty() || path_.back() != '/') {
        path_.push_back('/');
    }
    path_ += detail::percentEncodedUnreserved(value);
    return true;
}

std::optional<std::string> URLComponents::percentEncodedQuery() const {
    if (!queryItems) {
        return std::nullopt;
    }
    std::string query;
    for (size_t i = 0; i < queryItems->size(); ++i) {
        const URLQueryItem& item = (*queryItems)[i];
        if (i > 0) {
            query.push_back('&');
        }
        query += detail::percentEncodedUnreserved(item.name);
        if (item.value) {
            query.push_back('=');
            query += detail::percentEncodedUnreserved(*item.value);
        }
    }
    return query;
}

std::optional<std::string> URLComponents::string() const {
    std::string text;
    if (scheme) {
        text += *scheme + ":";
    }
    if (host) {
        text += "//";
        if (user || password) {
            const auto keepUserInfo = [](char c) { return detail::isURLUnreserved(c) || detail::isURLSubDelim(c); };
            text += encode(user.value_or(""), keepUserInfo);
            if (password) {
                text += ":" + encode(*password, keepUserInfo);
            }
            text += "@";
        }
        if (host->find(':') != std::string::npos) {
            text += "[" + *host + "]"; // an IPv6 literal; the parser checks its form
        } else {
            text += encode(*host, [](char c) { return detail::isURLUnreserved(c) || detail::isURLSubDelim(c); });
        }
        if (port) {
            if (*port < 0 || *port > 65535) {
                return std::nullopt;
            }
            text += ":" + NumberText::integer(*port);
        }
        if (!path_.empty() && path_[0] != '/') {
            return std::nullopt;
        }
    } else {
        if (user || password || port) {
            return std::nullopt;
        }
        if (path_.starts_with("//")) {
            return std::nullopt;
        }
    }
    text += path_;
    if (const auto query = percentEncodedQuery()) {
        text += "?" + *query;
    }
    if (percentEncodedFragment) {
        text += "#" + *percentEncodedFragment;
    }
    // The parts must come back as given: a scheme holding "/" would otherwise turn the whole text
    // into a relative path.
    const auto parsed = URL::make(text);
    if (!parsed || parsed->scheme() != scheme || parsed->authority().has_value() != host.has_value()) {
        return std::nullopt;
    }
    return text;
}

std::optional<URL> URLComponents::url() const {
    const auto text = string();
    if (!text) {
        return std::nullopt;
    }
    return URL::make(*text);
}

} // namespace tw
