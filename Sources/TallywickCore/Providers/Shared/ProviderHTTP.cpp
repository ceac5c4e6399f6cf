// Request builders, status mapping, Retry-After, decode details and body excerpts.
#include "Providers/Shared/ProviderHTTP.hpp"

#include "Foundation/DateFormatter.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/TimeZone.hpp"
#include "HostAPI/BodyExcerpt.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tw {

namespace {

constexpr std::string_view jsonType = "application/json";
constexpr std::size_t excerptLimit = 200;

} // namespace

HTTPRequest ProviderHTTP::get(const URL& url, Headers headers, double timeout) {
    headers.try_emplace("Accept", jsonType);
    return HTTPRequest(url, "GET", std::move(headers), std::nullopt, timeout);
}

HTTPRequest ProviderHTTP::post(const URL& url, std::optional<std::vector<uint8_t>> json, Headers headers,
                               double timeout) {
    headers.try_emplace("Accept", jsonType);
    headers.try_emplace("Content-Type", jsonType);
    return HTTPRequest(url, "POST", std::move(headers), std::move(json), timeout);
}

ProviderError ProviderHTTP::mapStatus(const std::string& provider, const HTTPResponse& response, Date now) {
    if (response.statusCode == 429) {
        return ProviderError::rateLimited(provider, retryAfter(response, now));
    }
    if (response.statusCode == 403) {
        return ProviderError::insufficientPermissions(
            provider, shortBody(response, excerptLimit).value_or("the API refused this key"));
    }
    if (response.statusCode == 401) {
        return ProviderError::invalidCredentials(provider);
    }
    return ProviderError::apiError(provider, response.statusCode, shortBody(response, excerptLimit));
}

std::optional<Date> ProviderHTTP::retryAfter(const HTTPResponse& response, Date now) {
    const std::optional<std::string> header = response.header("Retry-After");
    if (!header) {
        return std::nullopt;
    }
    const std::string value = Text::trimmed(*header);
    if (value.empty()) {
        return std::nullopt;
    }
    if (const std::optional<double> seconds = NumberText::parseDouble(value)) {
        // A number that is negative or not finite asks for nothing sensible; it is not a date either.
        if (std::isfinite(*seconds) && *seconds >= 0) {
            return now.addingTimeInterval(*seconds);
        }
        return std::nullopt;
    }
    // GMT, not UTC: the zone name in the pattern must read back what servers write.
    static const std::optional<TimeZone> gmt = TimeZone::named("GMT");
    const DateFormatter httpDate("en_US_POSIX", "EEE',' dd MMM yyyy HH':'mm':'ss zzz", gmt.value_or(TimeZone::utc()));
    return httpDate.date(value);
}

std::optional<std::string> ProviderHTTP::shortBody(const HTTPResponse& response, std::size_t limit) {
    return detail::bodyExcerpt(response, limit);
}

std::string ProviderHTTP::decodeFailureDetail(const std::exception& error) {
    if (const auto* decoding = dynamic_cast<const DecodingError*>(&error)) {
        return detail::decodeFailureDetail(*decoding);
    }
    // A failure inside the JSON library itself is still a decoding failure, just not one we classify.
    if (dynamic_cast<const nlohmann::json::exception*>(&error) != nullptr) {
        return "unreadable JSON";
    }
    if (const auto* ours = dynamic_cast<const Error*>(&error)) {
        return ours->localizedDescription();
    }
    return error.what();
}

} // namespace tw
