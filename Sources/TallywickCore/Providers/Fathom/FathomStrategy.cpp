// The Fathom fetch: one day-grouped aggregation and its rows summed per local day.
#include "Providers/Fathom/FathomStrategy.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/Fathom/FathomDescriptor.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Shared/TrafficDays.hpp"
#include "Providers/Shared/TrimmedCredential.hpp"
#include "Support/Model/JSONNumber.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <array>
#include <utility>
#include <vector>

namespace tw {
namespace {

// Fetches one day-grouped aggregation for a site and turns its rows into a 30-day traffic
// snapshot. fetch checks the token and the site ID, url forms the address, and summarize dates
// each row from rowsOf and adds its figures to per-day sums. Bounces and visit time are summed as
// amounts and set against visits afterwards, so busy days weigh more than quiet ones. url and
// summarize work out their days from the same reference time, which keeps the requested range and
// the reported series together.
const std::string provider(FathomDescriptor::providerName);
// The ids must match the ones summarize passes to addFigure and names as the parts of its ratios.
const std::array<std::string, 4> figureIDs{"pageviews", "bounces", "duration", "visits"};

std::vector<JSONValue> rowsOf(const HTTPResponse& response) {
    const std::optional<JSONValue> body =
        JSONValue::parse(std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
    std::optional<std::vector<JSONValue>> rows;
    if (body) {
        // An object is searched for "data" and anything else is tried as the list itself. A body
        // that does not parse leaves rows absent and ends in the same error as a wrong shape.
        rows = body->isObject() ? body->arrayOfObjects("data") : body->arrayOfObjects();
    }
    if (!rows) {
        throw ProviderError::parseFailed(provider, "the response was not a list of days");
    }
    return std::move(*rows);
}

// "date" whenever the row has that key, even when it is not usable; "timestamp" only without it.
std::optional<std::string> dayText(const JSONValue& row) {
    const nlohmann::json& object = row.json();
    const auto date = object.find("date");
    const auto chosen = date != object.end() ? date : object.find("timestamp");
    if (chosen == object.end() || !chosen->is_string()) {
        return std::nullopt;
    }
    return chosen->get<std::string>();
}

// A figure that cannot be read counts as 0, so one bad field does not cost the row its other
// figures.
double figure(const JSONValue& row, const char* key) {
    const nlohmann::json& object = row.json();
    const auto found = object.find(key);
    return JSONNumber::parse(found == object.end() ? nullptr : &*found).value_or(0);
}

} // namespace

std::optional<URL> FathomStrategy::url(std::string_view site, Date now) {
    const detail::LocalDays localDays;
    const Date today = localDays.today(now);
    // 29 days back plus today makes 30: with today 2026-09-30 the range runs from 2026-09-01
    // 00:00:00 to 2026-09-30 23:59:59.
    const std::optional<Date> start = localDays.daysBefore(today, 29);
    if (!start) {
        return std::nullopt;
    }
    URLComponents components;
    components.scheme = "https";
    components.host = std::string(FathomDescriptor::apiHost);
    components.setPath("/v1/aggregations");
    components.queryItems = std::vector<URLQueryItem>{
        {"entity", "pageview"},
        {"entity_id", std::string(site)},
        {"aggregates", "visits,uniques,pageviews,avg_duration,bounce_rate"},
        {"date_grouping", "day"},
        {"date_from", localDays.dashedKey(*start) + " 00:00:00"},
        {"date_to", localDays.dashedKey(today) + " 23:59:59"},
        {"sort_by", "timestamp:asc"},
    };
    return components.url();
}

SpendSummary FathomStrategy::summarize(const HTTPResponse& response, Date now) {
    const std::vector<JSONValue> rows = rowsOf(response);
    const detail::LocalDays localDays;
    detail::TrafficDays sums;
    for (const JSONValue& row : rows) {
        const std::optional<std::string> text = dayText(row);
        // The first 10 characters hold the day, so "2026-09-18 00:00:00" is read as 2026-09-18 and
        // the time is ignored.
        const std::optional<Date> day =
            text ? localDays.dayFromDashedKey(Text::prefixCharacters(*text, 10)) : std::nullopt;
        if (!day) {
            continue;
        }
        const double visits = figure(row, "visits");
        const double duration = figure(row, "avg_duration");
        double bounce = figure(row, "bounce_rate");
        // Fathom has sent the rate both as a fraction and as a percentage; above 1 it is the latter.
        if (bounce > 1) {
            // 45 becomes 0.45, while 0.45 and exactly 1 stay as they are.
            bounce /= 100;
        }
        sums.addVisitors(*day, visits);
        // Visits are added a second time as a figure because both ratios below divide by them.
        sums.addFigure(*day, "visits", visits);
        sums.addFigure(*day, "pageviews", figure(row, "pageviews"));
        // Rates cannot be added across days, but bounces can: 10 visits at 0.5 and 30 at 0.1 give
        // 5 + 3 = 8 bounces in 40 visits, a rate of 0.2, where averaging the two rates would give
        // 0.3. The next figure turns the average duration into total time for the same reason.
        sums.addFigure(*day, "bounces", bounce * visits);
        sums.addFigure(*day, "duration", visits * duration);
    }
    // The 30 here and in trafficSummary must match the range url asks for, today and the 29 days
    // before it.
    std::vector<DailySpend> daily = sums.series(localDays.window(now, 30), figureIDs);
    using Kind = SpendMetric::Kind;
    const std::vector<SpendMetric> metrics{
        {"pageviews", "Page views", 0, Kind::count, std::nullopt},
        {"bounce_rate", "Bounce rate", 0, Kind::percent, std::vector<std::string>{"bounces", "visits"}},
        {"avg_duration", "Avg. visit", 0, Kind::duration, std::vector<std::string>{"duration", "visits"}},
    };
    return detail::trafficSummary(std::move(daily), sums.visitors(localDays.today(now)), 30, metrics,
                                  "Fathom's aggregations API, daily unique site visits");
}

UsageSnapshot FathomStrategy::fetch(const FetchContext& context) const {
    const std::string token =
        context.requireSecret([] { return ProviderError::missingCredentials(provider, "Paste a Fathom API token."); });
    // Prepared up front because two checks throw it: no usable site ID, and an address that cannot
    // be formed.
    const ProviderError noSite =
        ProviderError::missingCredentials(provider, "Paste the site ID from Fathom's site settings.");
    const std::optional<std::string> site = detail::trimmedCredential(context.secondarySecret);
    if (!site) {
        throw noSite;
    }
    const std::optional<URL> address = url(*site, context.now);
    if (!address) {
        throw noSite;
    }
    const HTTPResponse response = context.send(
        ProviderHTTP::get(*address, {{"Authorization", "Bearer " + token}, {"Accept", "application/json"}}, timeout));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    // The summary uses the same context.now as the address, so a fetch that runs past midnight
    // still reports the days it asked for.
    return detail::trafficSnapshot(context, ProviderID::fathom, id(), summarize(response, context.now), provider);
}

} // namespace tw
