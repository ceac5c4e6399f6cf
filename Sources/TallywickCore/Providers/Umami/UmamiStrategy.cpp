// The Umami fetch: key and website, the page-view series, the range statistics, and their summary.
#include "Providers/Umami/UmamiStrategy.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/ObjectBody.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Shared/TrafficDays.hpp"
#include "Providers/Umami/UmamiDescriptor.hpp"
#include "Support/Model/JSONNumber.hpp"
#include "Support/Model/SpendMetric.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

namespace tw {
namespace {

const std::string provider(UmamiDescriptor::providerName);

const char* const keyHint = "Paste an Umami Cloud API key.";
const char* const websiteHint = "Paste the website ID from Umami's website settings.";

// Tests the characters, not the UUID shape: "my-site" passes, while "a/b", a space inside or empty
// text fails. It works on code points, so a letter outside ASCII is judged as one character.
bool isWebsiteID(std::string_view text) {
    const std::u32string characters = Text::codePoints(text);
    return !characters.empty() && std::all_of(characters.begin(), characters.end(), [](char32_t c) {
        return Text::isLetter(c) || Text::isNumber(c) || c == U'-';
    });
}

// "<base>/v1/websites/<id>/<what>", the id as one encoded segment.
std::optional<URL> websiteURL(std::string_view websiteID, std::string_view what, std::vector<URLQueryItem> query) {
    // Starts from the shared API origin and replaces its path, so scheme and host come from one
    // place. Nothing is returned when a segment cannot be added.
    URLComponents parts(UmamiDescriptor::apiURL());
    parts.setPath("/v1/websites");
    if (!parts.appendPathSegment(websiteID) || !parts.appendPathSegment(what)) {
        return std::nullopt;
    }
    parts.queryItems = std::move(query);
    return parts.url();
}

// Both requests call this with the same moment, so the series and the statistics cover exactly the
// same range.
std::vector<URLQueryItem> rangeItems(Date now) {
    const UmamiStrategy::Range range = UmamiStrategy::range(now);
    return {{"startAt", NumberText::integer(range.start)}, {"endAt", NumberText::integer(range.end)}};
}

// One GET; only a 200 answer comes back.
HTTPResponse get(const URL& url, const ProviderHTTP::Headers& headers, const FetchContext& context) {
    HTTPResponse response = context.send(ProviderHTTP::get(url, headers, 30));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    return response;
}

// The points of one series of the page-view answer, added up per day.
std::map<Date, double> byDay(const JSONValue& series, std::string_view key, const detail::LocalDays& days) {
    // A missing series gives an empty map, which sumOf later reads as 0 for every day.
    std::map<Date, double> totals;
    const std::optional<std::vector<JSONValue>> points = series.arrayOfObjects(key);
    if (!points) {
        return totals;
    }
    for (const JSONValue& point : *points) {
        const std::optional<std::string> x = point.string("x");
        // A date followed by a time of day counts toward that date.
        const std::optional<Date> day = x ? days.dayFromDashedKey(Text::prefixCharacters(*x, 10)) : std::nullopt;
        // A point without a readable date is skipped on its own; the rest of the series still
        // counts.
        if (!day) {
            continue;
        }
        const std::optional<JSONValue> y = point.value("y");
        // Points that fall on the same day add up, so 3 and 4 become 7. A missing or unreadable
        // count adds 0.
        totals[*day] += y ? JSONNumber::parse(y->json()).value_or(0) : 0;
    }
    return totals;
}

// One figure of the statistics answer: a number or numeric text, or an object's "value" read the
// same way; 0 otherwise.
double total(const JSONValue& stats, std::string_view key) {
    const std::optional<JSONValue> member = stats.value(key);
    if (!member) {
        return 0;
    }
    // The type test comes first, so a boolean, null or array counts as 0 without reaching the
    // number parser.
    const auto figure = [](const nlohmann::json& value) {
        return value.is_number() || value.is_string() ? JSONNumber::parse(value).value_or(0) : 0.0;
    };
    // Takes both shapes of a figure: "visits": 40 and "visits": {"value": 40} each give 40. Only
    // one level is opened, so an object inside "value" counts as 0.
    if (member->isObject()) {
        const std::optional<JSONValue> value = member->value("value");
        return value ? figure(value->json()) : 0;
    }
    return figure(member->json());
}

// Looks the day up with find because the map is const, and a day with no points has no entry; it
// reads as 0.
double sumOf(const std::map<Date, double>& totals, Date day) {
    const auto it = totals.find(day);
    return it == totals.end() ? 0 : it->second;
}

} // namespace

UmamiStrategy::Range UmamiStrategy::range(Date now) {
    const detail::LocalDays days;
    const Date first = days.windowStart(now, UmamiDescriptor::windowDays);
    // Seconds become whole milliseconds with the fraction cut off: 1700000000.5 turns into
    // 1700000000500.
    return Range{truncInt64(first.timeIntervalSince1970() * 1000), truncInt64(now.timeIntervalSince1970() * 1000)};
}

UsageSnapshot UmamiStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret([] { return ProviderError::missingCredentials(provider, keyHint); });
    // A missing website ID becomes empty text, which the check below turns down, so missing and
    // malformed IDs end in the same hint.
    const std::string websiteID = Text::trimmed(context.secondarySecret.value_or(""));
    if (!isWebsiteID(websiteID)) {
        throw ProviderError::missingCredentials(provider, websiteHint);
    }
    std::vector<URLQueryItem> seriesQuery = rangeItems(context.now);
    seriesQuery.emplace_back("unit", "day");
    // Asks for days cut in the app calendar's time zone. The points are later matched by date
    // alone, so days cut in another zone would put sessions under the wrong date.
    seriesQuery.emplace_back("timezone", Calendar::tallywick().timeZone().identifier());
    const std::optional<URL> seriesURL = websiteURL(websiteID, "pageviews", std::move(seriesQuery));
    const std::optional<URL> statsURL = websiteURL(websiteID, "stats", rangeItems(context.now));
    // Both addresses are built before the first request, so an ID that cannot form one fails
    // without anything being sent.
    if (!seriesURL || !statsURL) {
        throw ProviderError::missingCredentials(provider, websiteHint);
    }

    const ProviderHTTP::Headers headers{{std::string(UmamiDescriptor::keyHeader), key}, {"Accept", "application/json"}};
    // The requests run in turn, and a failed one throws: if the series fails, the statistics are
    // never asked for, and no partial summary is made.
    const HTTPResponse series = get(*seriesURL, headers, context);
    const HTTPResponse stats = get(*statsURL, headers, context);
    return detail::trafficSnapshot(context, ProviderID::umami, id(), summarize(series, stats, context.now), provider);
}

SpendSummary UmamiStrategy::summarize(const HTTPResponse& series, const HTTPResponse& stats, Date now) {
    const JSONValue seriesBody = detail::objectBody(series, provider);
    const JSONValue statsBody = detail::objectBody(stats, provider);
    const detail::LocalDays localDays;
    const std::map<Date, double> sessions = byDay(seriesBody, "sessions", localDays);
    const std::map<Date, double> pageviews = byDay(seriesBody, "pageviews", localDays);

    std::vector<DailySpend> daily;
    double windowValue = 0;
    // Walks the window's days rather than the points received, so a day without data still gets an
    // entry with 0, and points outside the window do not count toward the total.
    for (const Date day : localDays.window(now, UmamiDescriptor::windowDays)) {
        const double value = sumOf(sessions, day);
        // Sessions are the day's main value, and page views ride along under "pageviews", the same
        // id as the metric listed below.
        daily.push_back(DailySpend{day, value, 0, std::map<std::string, double>{{"pageviews", sumOf(pageviews, day)}}});
        windowValue += value;
    }

    using Kind = SpendMetric::Kind;
    std::vector<SpendMetric> metrics{{"pageviews", "Page views", 0, Kind::count, std::nullopt}};
    const double visits = total(statsBody, "visits");
    // Both figures in this block divide by visits, so with no visits they are left out rather than
    // shown as 0.
    if (visits > 0) {
        // A fraction, not a percentage: 10 bounces in 40 visits give 0.25. The cap on bounces
        // keeps it at 1 or below, so 45 bounces in 40 visits give 1.
        metrics.push_back({"bounce_rate", "Bounce rate", std::min(visits, total(statsBody, "bounces")) / visits,
                           Kind::percent, std::nullopt});
        // Average time per visit: a total time of 3600 over 40 visits gives 90.
        metrics.push_back(
            {"avg_duration", "Avg. visit", total(statsBody, "totaltime") / visits, Kind::duration, std::nullopt});
    }
    // Must stay ahead of the return, which moves the daily list away. When narrowing yields
    // nothing, the summary carries an empty metric list.
    std::vector<SpendMetric> narrowed = SpendMetric::narrow(metrics, daily, daily).value_or(std::vector<SpendMetric>{});
    // Read straight from the sessions map, so a day the service has not reported yet shows 0.
    const double todayValue = sumOf(sessions, localDays.today(now));
    return SpendSummary(UsageUnit::visitors, todayValue, 0, windowValue, 0, UmamiDescriptor::windowDays, std::nullopt,
                        "", std::move(daily), "Umami Cloud's API, daily sessions as visitors", false, false, false,
                        std::nullopt, "USD", std::move(narrowed));
}

} // namespace tw
