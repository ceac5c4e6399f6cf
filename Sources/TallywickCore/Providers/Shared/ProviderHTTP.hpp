// The request and response helpers every provider strategy shares: JSON request builders, the one
// mapping of unsuccessful statuses to provider errors, the server's retry time, decoding with a
// short failure detail, and the redacted one-line body excerpt quoted in errors.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/DecodingError.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/URL.hpp"
#include "HostAPI/HTTPRequest.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/ProviderError.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct ProviderHTTP {
    using Headers = std::map<std::string, std::string>;

    // GET, no body; "Accept: application/json" unless the caller's headers hold an entry spelled
    // exactly "Accept". No other header is added: authentication is the caller's.
    static HTTPRequest get(const URL& url, Headers headers, double timeout);
    // POST with the body as given (absent stays absent); "Accept" and "Content-Type" each
    // "application/json" unless the caller gave that entry.
    static HTTPRequest post(const URL& url, std::optional<std::vector<uint8_t>> json, Headers headers, double timeout);

    // The error for an unsuccessful response, tested in this order: 429 rateLimited (with the retry
    // time), 403 insufficientPermissions (the body excerpt, or "the API refused this key"), 401
    // invalidCredentials, anything else apiError with the excerpt. Strategies handle their success
    // statuses, and any departure of their own, before calling it.
    static ProviderError mapStatus(const std::string& provider, const HTTPResponse& response, Date now);

    // From "Retry-After": a finite number of seconds, zero or more, added to `now`; else an HTTP date
    // ("EEE, dd MMM yyyy HH:mm:ss zzz"); else nothing.
    static std::optional<Date> retryAfter(const HTTPResponse& response, Date now);

    // The body decoded as T; every failure becomes parseFailed(provider, the short failure detail).
    template <class T>
    static T decode(const HTTPResponse& response, const std::string& provider, const JSONDecoder& decoder = {});

    // The body as one redacted line: invalid UTF-8 counts as empty, every redaction rule applied,
    // line feeds become blanks, trimmed; nothing when empty; longer than `limit` user-perceived
    // characters, the first `limit` of them and "…".
    static std::optional<std::string> shortBody(const HTTPResponse& response, std::size_t limit);

    // The detail text of a decoding failure; an error that is not a decoding failure gives its own
    // description.
    static std::string decodeFailureDetail(const std::exception& error);
};

template <class T>
T ProviderHTTP::decode(const HTTPResponse& response, const std::string& provider, const JSONDecoder& decoder) {
    const std::string_view text(reinterpret_cast<const char*>(response.body.data()), response.body.size());
    try {
        return decoder.template decode<T>(text);
    } catch (const std::exception& error) {
        // The underlying error is not kept: the detail says all a user can act on.
        throw ProviderError::parseFailed(provider, decodeFailureDetail(error));
    }
}

} // namespace tw
