// The update site's feed request and the checks an offer must pass before the user sees it.
#include "Support/Diagnostics/UpdateCheck.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/Numeric.hpp"

#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <vector>

namespace tw {

std::optional<URL> UpdateCheck::feedURL(const URL& site) {
    std::string path = site.percentEncodedPath();
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += "latest.json";
    std::string reference = path;
    if (site.query()) {
        reference += '?' + *site.query();
    }
    return site.resolving(reference);
}

std::optional<AvailableUpdate> UpdateCheck::fetch(const URL& site, const HTTPAPI& http, int64_t currentBuild) {
    const std::optional<URL> url = feedURL(site);
    if (!url) {
        return std::nullopt;
    }
    // A site without a host yields an empty entry, which the client refuses.
    const std::vector<std::string> allowedHosts{site.host().value_or("")};
    try {
        const HTTPResponse response = http.send(HTTPRequest(*url, "GET", {}, timeout), allowedHosts);
        if (response.statusCode != 200) {
            return std::nullopt;
        }
        const std::string body(response.body.begin(), response.body.end());
        return parse(body, currentBuild, site);
    } catch (const std::exception&) {
        // Whatever went wrong, the user simply sees no offer; nothing is logged.
        return std::nullopt;
    }
}

std::optional<AvailableUpdate> UpdateCheck::parse(std::string_view body, int64_t currentBuild, const URL& site) {
    const std::optional<JSONValue> feed = JSONValue::parse(body);
    if (!feed || !feed->isObject()) {
        return std::nullopt;
    }
    // "build" must be a JSON number without a fraction; a string of digits is not a build number.
    const std::optional<JSONValue> buildValue = feed->value("build");
    if (!buildValue || !buildValue->json().is_number()) {
        return std::nullopt;
    }
    std::optional<int64_t> build;
    const nlohmann::json& number = buildValue->json();
    if (number.is_number_integer()) {
        if (number.is_number_unsigned() && number.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) {
            return std::nullopt;
        }
        build = number.get<int64_t>();
    } else if (const double value = number.get<double>(); std::trunc(value) == value) {
        // Written as 21.0: still a whole number, as an integer-typed reader takes it.
        build = exactInt64(value);
    }
    if (!build || *build <= currentBuild) {
        return std::nullopt;
    }
    const std::optional<std::string> version = feed->string("version");
    const std::optional<std::string> download = feed->string("downloadUrl");
    if (!version || !download) {
        return std::nullopt;
    }
    const std::optional<URL> resolved = site.resolving(*download);
    if (!resolved || !resolved->scheme() || *resolved->scheme() != "https") {
        return std::nullopt;
    }
    const std::optional<std::string> host = resolved->host();
    const std::optional<std::string> siteHost = site.host();
    if (!host || !siteHost || *host != *siteHost) {
        return std::nullopt;
    }
    return AvailableUpdate{*version, *build, *resolved};
}

} // namespace tw
