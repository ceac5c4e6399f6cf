// The Simple Analytics fetch: the hostname, one Stats API request and its histogram per day.
#include "Providers/SimpleAnalytics/SimpleAnalyticsStrategy.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/ObjectBody.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Shared/TrafficDays.hpp"
#include "Providers/Shared/TrimmedCredential.hpp"
#include "Providers/SimpleAnalytics/SimpleAnalyticsDescriptor.hpp"
#include "Support/Model/JSONNumber.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <array>
#include <utility>
#include <vector>

namespace tw {
namespace {

// Turns an API key and a typed website into a snapshot of visitors and page views per day. fetch
// checks both credentials, reduces the website to a hostname, builds the address and sends a
// single GET; summarize then reads the histogram of a 200 reply. Input that yields no hostname or
// no address ends in missingCredentials before a request is sent. The range asked for and the
// window filled from the reply come from the same day count and the same time, so they have to be
// changed together.
const std::string provider(SimpleAnalyticsDescriptor::providerName);

// Returns a pointer into the object's own JSON, so it must not outlive that object. A missing key
// gives null, but a key holding a JSON null gives a pointer to that null value.
const nlohmann::json* member(const JSONValue& object, const char* key) {
    const auto found = object.json().find(key);
    return found == object.json().end() ? nullptr : &*found;
}

} // namespace

std::optional<std::string> SimpleAnalyticsStrategy::hostname(std::string_view text) {
    std::string typed = Text::lowercased(Text::trimmed(text));
    // Without a scheme, "example.com/blog" would be read as a path and have no host.
    if (typed.find("://") == std::string::npos) {
        typed = "https://" + typed;
    }
    const std::optional<URL> address = URL::make(typed);
    std::optional<std::string> host = address ? address->host() : std::nullopt;
    if (!host || host->find('.') == std::string::npos) {
        return std::nullopt;
    }
    const std::string site(SimpleAnalyticsDescriptor::siteHost);
    // The added "." keeps a site such as "notsimpleanalytics.com" from passing as a subdomain of
    // the service.
    if (*host != site && !host->ends_with("." + site)) {
        return host;
    }
    // A dashboard address names the website as its first path component ("/" comes first).
    const std::vector<std::string> components = address->pathComponents();
    // The service's address without a further path component stands for the service's own website.
    if (components.size() < 2) {
        return host;
    }
    const std::string& candidate = components[1];
    // A page such as "/account" names no website, so the result is absent instead of falling back
    // to the service's host.
    if (candidate.find('.') == std::string::npos) {
        return std::nullopt;
    }
    // Only a bare host name reads back as itself: a port, a user or a path in it does not.
    const std::optional<URL> named = URL::make("https://" + candidate);
    // For "example.com:8080" the parsed host is "example.com", which differs from the candidate,
    // so it is refused.
    if (!named || named->host() != candidate) {
        return std::nullopt;
    }
    return candidate;
}

std::optional<URL> SimpleAnalyticsStrategy::statsURL(std::string_view hostname, std::string_view from,
                                                     std::string_view to) {
    URLComponents components;
    components.scheme = "https";
    components.host = std::string(SimpleAnalyticsDescriptor::siteHost);
    // One segment whatever the name holds, so it can neither climb a level nor start a query.
    if (!components.appendPathSegment(std::string(hostname) + ".json")) {
        return std::nullopt;
    }
    // summarize depends on this field list: it reads "histogram" and, in its entries, "pageviews"
    // and "visitors".
    components.queryItems = std::vector<URLQueryItem>{
        {"version", "6"},
        {"fields", "histogram,pageviews,visitors"},
        {"start", std::string(from)},
        {"end", std::string(to)},
        {"timezone", "UTC"},
        {"info", "false"},
    };
    return components.url();
}

SpendSummary SimpleAnalyticsStrategy::summarize(const HTTPResponse& response, Date now, int64_t days) {
    const JSONValue body = detail::objectBody(response, provider);
    // The service answers some failures with 200 and says so in the body.
    if (const nlohmann::json* ok = member(body, "ok"); ok != nullptr && ok->is_boolean() && !ok->get<bool>()) {
        throw ProviderError::apiError(provider, 200, body.string("error"));
    }
    const detail::LocalDays localDays;
    detail::TrafficDays sums;
    // A missing histogram is treated as an empty one, not as an error.
    for (const JSONValue& entry : body.arrayOfObjects("histogram").value_or(std::vector<JSONValue>{})) {
        const std::optional<std::string> date = entry.string("date");
        // Cutting to ten characters lets a longer timestamp through: "2026-03-09T00:00:00Z" is
        // read as "2026-03-09".
        const std::optional<Date> day =
            date ? localDays.dayFromDashedKey(Text::prefixCharacters(*date, 10)) : std::nullopt;
        if (!day) {
            continue;
        }
        // A missing or unreadable number counts as 0, so one bad figure doesn't discard the
        // entry's other one.
        sums.addVisitors(*day, JSONNumber::parse(member(entry, "visitors")).value_or(0));
        sums.addFigure(*day, "pageviews", JSONNumber::parse(member(entry, "pageviews")).value_or(0));
    }
    // This id must match the one given to addFigure above and the metric's id below.
    const std::array<std::string, 1> figureIDs{"pageviews"};
    std::vector<DailySpend> daily = sums.series(localDays.window(now, days), figureIDs);
    const std::vector<SpendMetric> metrics{{"pageviews", "Page views", 0, SpendMetric::Kind::count, std::nullopt}};
    // Today's visitors come from the sums and not from the daily list, so moving that list in the
    // same call is harmless.
    return detail::trafficSummary(std::move(daily), sums.visitors(localDays.today(now)), days, metrics,
                                  "Simple Analytics' Stats API, daily unique visitors");
}

UsageSnapshot SimpleAnalyticsStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider, "Paste a Simple Analytics API key."); });
    const std::optional<std::string> website = detail::trimmedCredential(context.secondarySecret);
    const std::optional<std::string> name = website ? hostname(*website) : std::nullopt;
    // A blank website and one that yields no hostname end in the same hint.
    if (!name) {
        throw ProviderError::missingCredentials(provider, "Enter the website's hostname, like " +
                                                              std::string(SimpleAnalyticsDescriptor::exampleHost) +
                                                              ".");
    }
    const detail::LocalDays localDays;
    const int64_t days = context.daysToFetch();
    const std::optional<URL> url = statsURL(*name, localDays.dashedKey(localDays.windowStart(context.now, days)),
                                            localDays.dashedKey(localDays.today(context.now)));
    if (!url) {
        throw ProviderError::missingCredentials(provider, "That website name is not a hostname.");
    }
    const HTTPResponse response =
        context.send(ProviderHTTP::get(*url, {{"Api-Key", key}, {"Accept", "application/json"}}, timeout));
    // Any status but 200 is an error, other 2xx codes included, so summarize sees only 200
    // replies.
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    return detail::trafficSnapshot(context, ProviderID::simpleAnalytics, id(), summarize(response, context.now, days),
                                   provider);
}

} // namespace tw
