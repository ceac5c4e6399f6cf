// The Plausible fetch: key and site, one query for the window, and its daily summary.
#include "Providers/Plausible/PlausibleStrategy.hpp"

#include "Foundation/JSONEncoder.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URL.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Plausible/PlausibleDescriptor.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/ObjectBody.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Shared/TrafficDays.hpp"
#include "Support/Model/JSONNumber.hpp"
#include "Support/Model/SpendMetric.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <vector>

namespace tw {
namespace {

// Asks Plausible for one site's daily traffic and builds the window's summary from the answer.
// fetch checks the credentials, posts a single query and passes a 200 reply to summarize, which
// adds the rows up per day and lays them over the window. Averages and rates are turned into daily
// totals on the way in, so the window's rates can be worked out again from sums.
const std::string provider(PlausibleDescriptor::providerName);

// The result rows, when "results" is an array of objects only; anything else holds no rows.
std::vector<nlohmann::json> resultRows(const JSONValue& body) {
    const std::optional<std::vector<JSONValue>> rows = body.arrayOfObjects("results");
    std::vector<nlohmann::json> read;
    if (rows) {
        for (const JSONValue& row : *rows) {
            read.push_back(row.json());
        }
    }
    return read;
}

// The day of a row: the first ten characters of its first dimension.
std::optional<Date> rowDay(const nlohmann::json& row, const detail::LocalDays& days) {
    const auto dimensions = row.find("dimensions");
    // The query asks for a single dimension, the day, so the first element is the date. A row in
    // any other shape has no day and is skipped by accumulate.
    if (dimensions == row.end() || !dimensions->is_array() || dimensions->empty() || !dimensions->front().is_string()) {
        return std::nullopt;
    }
    // Ten characters cover a date written YYYY-MM-DD; a time following it is ignored.
    return days.dayFromDashedKey(Text::prefixCharacters(dimensions->front().get_ref<const std::string&>(), 10));
}

// Rows are added per day; each must carry its day and at least the five metrics asked for.
detail::TrafficDays accumulate(const JSONValue& body, const detail::LocalDays& days) {
    detail::TrafficDays read;
    for (const nlohmann::json& row : resultRows(body)) {
        const std::optional<Date> day = rowDay(row, days);
        const auto metrics = row.find("metrics");
        if (!day || metrics == row.end() || !metrics->is_array() || metrics->size() < 5) {
            continue;
        }
        double values[5];
        for (std::size_t i = 0; i < 5; ++i) {
            // A metric that is null or not a number counts as 0 and the rest of the row is kept.
            // The index follows the order of the metrics in queryBody.
            values[i] = JSONNumber::parse((*metrics)[i]).value_or(0);
        }
        // Visits weight both the bounce rate and the duration. A day with 200 visits, a rate of 45
        // and a duration of 30 is stored as 90 bounces and 6000 seconds.
        const double visits = values[2];
        read.addVisitors(*day, values[0]);
        read.addFigure(*day, "pageviews", values[1]);
        read.addFigure(*day, "visits", visits);
        // The rate is a percentage of the day's visits; halves round away from zero.
        read.addFigure(*day, "bounces", std::round(visits * (values[3] / 100)));
        read.addFigure(*day, "duration_total", visits * values[4]);
    }
    return read;
}

std::vector<SpendMetric> metricTemplate() {
    using Kind = SpendMetric::Kind;
    // The two ratios divide daily totals, so quiet days weigh less. With 200 visits of 30 seconds
    // and 100 of 60, the duration is 12000 / 300 = 40, not the plain mean of 45. The names used
    // here must match those added in accumulate.
    return {
        {"pageviews", "Page views", 0, Kind::count, std::nullopt},
        {"visits", "Visits", 0, Kind::count, std::nullopt},
        {"bounce_rate", "Bounce rate", 0, Kind::percent, std::vector<std::string>{"bounces", "visits"}},
        {"visit_duration", "Visit duration", 0, Kind::duration, std::vector<std::string>{"duration_total", "visits"}},
    };
}

std::vector<uint8_t> queryBody(const std::string& site, const std::string& first, const std::string& last) {
    // The order of the metrics is a contract with accumulate, which reads them by position:
    // visitors 0, page views 1, visits 2, bounce rate 3, duration 4. A change here needs the same
    // change there.
    const nlohmann::ordered_json body{
        {"site_id", site},
        {"metrics", {"visitors", "pageviews", "visits", "bounce_rate", "visit_duration"}},
        {"date_range", {first, last}},
        {"dimensions", {"time:day"}},
    };
    const std::string text = JSONEncoder().encode(body);
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

UsageSnapshot PlausibleStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider, "Paste a Plausible Stats API key."); });
    // Trimming comes before the check, so a domain of spaces alone is treated as missing and no
    // request is sent.
    const std::string site = Text::trimmed(context.secondarySecret.value_or(""));
    if (site.empty()) {
        throw ProviderError::missingCredentials(provider, "Paste the site's domain as Plausible names it, like " +
                                                              std::string(PlausibleDescriptor::exampleDomain) + ".");
    }
    const detail::LocalDays localDays;
    const int64_t days = context.daysToFetch();
    // Both ends of the date range are local days derived from the same context.now that summarize
    // receives, so the days asked for match the days shown.
    const Date today = localDays.today(context.now);
    const Date start = localDays.windowStart(context.now, days);
    const std::optional<URL> url = URL::make(PlausibleDescriptor::queryURL);
    if (!url) {
        throw ProviderError::notAvailable(provider, "bad URL");
    }

    const HTTPResponse response =
        context.send(ProviderHTTP::post(*url, queryBody(site, localDays.dashedKey(start), localDays.dashedKey(today)),
                                        {{"Authorization", "Bearer " + key}}, 30));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    return detail::trafficSnapshot(context, ProviderID::plausible, id(), summarize(response, days, context.now),
                                   provider);
}

SpendSummary PlausibleStrategy::summarize(const HTTPResponse& response, int64_t days, Date now) {
    const JSONValue body = detail::objectBody(response, provider);
    const detail::LocalDays localDays;
    const detail::TrafficDays read = accumulate(body, localDays);
    // Visitors are not among these ids because they are each day's main value, passed on
    // separately from the extra figures.
    const std::vector<std::string> ids(dayFigureIDs.begin(), dayFigureIDs.end());
    return detail::trafficSummary(read.series(localDays.window(now, days), ids), read.visitors(localDays.today(now)),
                                  days, metricTemplate(), "Plausible's Stats API, daily unique visitors");
}

} // namespace tw
