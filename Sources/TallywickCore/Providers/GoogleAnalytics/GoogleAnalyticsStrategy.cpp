// The Google Analytics fetch: key file, property, token, one report, and its daily summary.
#include "Providers/GoogleAnalytics/GoogleAnalyticsStrategy.hpp"

#include "CryptoKit/SecureBytes.hpp"
#include "Foundation/ICUText.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/GoogleAnalytics/GoogleAnalyticsDescriptor.hpp"
#include "Providers/GoogleAnalytics/GoogleServiceAccount.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/ObjectBody.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Shared/TrafficDays.hpp"
#include "Support/Model/JSONNumber.hpp"
#include "Support/Model/SpendMetric.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <nlohmann/json.hpp>
#include <unicode/regex.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace tw {
namespace {

// Turns a key file and a property ID into daily traffic figures. fetch() checks both inputs, gets
// a token, posts one report request, and passes a 200 reply to summarize() and any other to
// reportFailure(). summarize() lets accumulate() gather the rows by day and joins them with
// metricTemplate(). Those two are tied together by metric IDs such as "sessions" and
// "session_seconds", so an ID renamed in one has to be renamed in the other.
const std::string provider(GoogleAnalyticsDescriptor::providerName);

const char* const noKeyHint = "Paste the service account's JSON key file.";
const char* const notAKeyHint = "That is not a service account key. Paste the whole JSON file Google Cloud downloaded.";
const char* const propertyHint = "Paste the GA4 property ID, a number like 123456789 from Admin, Property details.";
const char* const apiDisabled = "the Google Analytics Data API is not enabled in the service account's Cloud "
                                "project. Enable it under APIs and services, then refresh.";

// The report's metrics, in the order the request names them.
const std::array<const char*, 6> reportMetrics{"activeUsers",     "sessions", "screenPageViews",
                                               "engagedSessions", "newUsers", "averageSessionDuration"};

using Figures = std::map<std::string, double>;

// The test for empty text is needed because all_of is true for an empty range, which would let a
// blank property ID through.
bool allNumberCharacters(std::string_view text) {
    const std::u32string characters = Text::codePoints(text);
    return !characters.empty() && std::all_of(characters.begin(), characters.end(), Text::isNumber);
}

// The digits of the first "/p<digits>" that ends the text or is followed by "/".
std::optional<std::string> addressPropertyID(std::string_view text) {
    // Compiled on the first call and kept. A failed compile is kept too, as null, and each later
    // call then finds no ID.
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(detail::unicode("/p[0-9]+(/|$)"), 0, parseError, status));
        return U_SUCCESS(status) ? std::move(compiled) : nullptr;
    }();
    if (!pattern) {
        return std::nullopt;
    }
    const icu::UnicodeString input = detail::unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    // find() reports its errors through status, which is why status is tested again after the
    // call.
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) {
        return std::nullopt;
    }
    std::string digits;
    // The match still carries its frame, as in "/p123456789/"; keeping only the number characters
    // leaves "123456789". In "/a12p345" nothing matches, because the p has to follow a slash
    // directly.
    for (const char32_t c : Text::codePoints(detail::utf8(matcher->group(status)))) {
        if (Text::isNumber(c)) {
            digits += Text::fromCodePoint(c);
        }
    }
    return U_SUCCESS(status) && !digits.empty() ? std::optional(digits) : std::nullopt;
}

// A metric value: a JSON number as itself, a numeric text read whole; anything else is 0.
double metricValue(const nlohmann::json& element) {
    if (!element.is_object()) {
        return 0;
    }
    const auto value = element.find("value");
    if (value == element.end()) {
        return 0;
    }
    if (value->is_number()) {
        return value->get<double>();
    }
    return value->is_string() ? JSONNumber::parse(*value).value_or(0) : 0;
}

// The names come from the reply's own headers and not from reportMetrics, so a reply with its
// metrics in another order is still paired correctly. Without headers there are no names, and
// every figure of a row reads as 0.
std::vector<std::string> metricNames(const nlohmann::json& report) {
    std::vector<std::string> names;
    const auto headers = report.find("metricHeaders");
    if (headers == report.end() || !headers->is_array()) {
        return names;
    }
    for (const nlohmann::json& header : *headers) {
        if (header.is_object()) {
            const auto name = header.find("name");
            if (name != header.end() && name->is_string()) {
                names.push_back(name->get<std::string>());
            }
        }
    }
    return names;
}

// Looks at the first dimension only, which is enough because the request asks for "date" alone.
// The value is a compact day such as "20260928". A row without a readable day gives nothing, and
// accumulate() skips it.
std::optional<Date> rowDay(const nlohmann::json& row, const detail::LocalDays& days) {
    const auto dimensions = row.find("dimensionValues");
    if (dimensions == row.end() || !dimensions->is_array() || dimensions->empty() || !dimensions->front().is_object()) {
        return std::nullopt;
    }
    const auto value = dimensions->front().find("value");
    if (value == dimensions->front().end() || !value->is_string()) {
        return std::nullopt;
    }
    return days.dayFromCompactKey(value->get_ref<const std::string&>());
}

// Names and values paired by position, as far as the shorter list reaches; a repeated name keeps
// its later value.
Figures rowValues(const nlohmann::json& row, const std::vector<std::string>& names) {
    Figures values;
    const auto metrics = row.find("metricValues");
    if (metrics == row.end() || !metrics->is_array()) {
        return values;
    }
    const std::size_t count = std::min(names.size(), metrics->size());
    for (std::size_t i = 0; i < count; ++i) {
        values[names[i]] = metricValue((*metrics)[i]);
    }
    return values;
}

detail::TrafficDays accumulate(const nlohmann::json& report, const detail::LocalDays& days) {
    detail::TrafficDays read;
    const std::vector<std::string> names = metricNames(report);
    const auto rows = report.find("rows");
    if (rows == report.end() || !rows->is_array()) {
        return read;
    }
    for (const nlohmann::json& row : *rows) {
        if (!row.is_object()) {
            continue;
        }
        const std::optional<Date> day = rowDay(row, days);
        if (!day) {
            continue;
        }
        // Not const, because operator[] inserts 0 for a missing name; a metric the reply left out
        // therefore adds 0 to its day.
        Figures values = rowValues(row, names);
        read.addVisitors(*day, values["activeUsers"]);
        read.addFigure(*day, "sessions", values["sessions"]);
        read.addFigure(*day, "views", values["screenPageViews"]);
        read.addFigure(*day, "engaged_sessions", values["engagedSessions"]);
        read.addFigure(*day, "new_users", values["newUsers"]);
        // Averages cannot be added across days, so the total seconds are stored and divided by the
        // sessions later. Ten sessions of 60 s and thirty of 100 s give 600 + 3000 = 3600 s over
        // 40 sessions, or 90 s; the mean of the two averages would be 80 s.
        read.addFigure(*day, "session_seconds", values["sessions"] * values["averageSessionDuration"]);
    }
    return read;
}

// The last two entries are ratios and name their numerator first, then their denominator.
// "session_seconds" has no entry of its own and serves only as the numerator of the average
// session.
std::vector<SpendMetric> metricTemplate() {
    using Kind = SpendMetric::Kind;
    return {
        {"sessions", "Sessions", 0, Kind::count, std::nullopt},
        {"views", "Views", 0, Kind::count, std::nullopt},
        {"new_users", "New users", 0, Kind::count, std::nullopt},
        {"engaged_sessions", "Engaged sessions", 0, Kind::count, std::nullopt},
        {"engagement_rate", "Engagement rate", 0, Kind::percent,
         std::vector<std::string>{"engaged_sessions", "sessions"}},
        {"avg_session", "Avg. session", 0, Kind::duration, std::vector<std::string>{"session_seconds", "sessions"}},
    };
}

std::vector<uint8_t> reportBody(int64_t days) {
    nlohmann::ordered_json metrics = nlohmann::ordered_json::array();
    for (const char* name : reportMetrics) {
        metrics.push_back({{"name", name}});
    }
    // Both ends of the range count, hence the minus one: for 30 days the range runs from
    // "29daysAgo" to "today". One row per date is expected, so a limit of 35 leaves five to spare,
    // and the saturating add keeps a huge day count from overflowing. keepEmptyRows asks for rows
    // whose metrics are all zero as well. The ordered JSON type keeps the members in the order
    // written here.
    const nlohmann::ordered_json body{
        {"dateRanges", {{{"startDate", NumberText::integer(days - 1) + "daysAgo"}, {"endDate", "today"}}}},
        {"dimensions", {{{"name", "date"}}}},
        {"metrics", metrics},
        {"keepEmptyRows", true},
        {"limit", saturatingAdd(days, 5)},
    };
    const std::string text = JSONEncoder().encode(body);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The error of a report that did not answer 200. A 401 means the token was refused, so the cached
// tokens of the account go first and the next refresh exchanges a fresh one.
ProviderError reportFailure(const HTTPResponse& response, const FetchContext& context,
                            const GoogleServiceAccount& account, const std::string& propertyID) {
    if (response.statusCode == 403) {
        const std::string_view body(reinterpret_cast<const char*>(response.body.data()), response.body.size());
        // A body that is not valid UTF-8 is treated as empty, so none of the searches match and
        // the general status mapping at the end decides.
        const std::string_view text = Text::isValidUTF8(body) ? body : std::string_view();
        // Tested before PERMISSION_DENIED, because a reply about a disabled API can carry that
        // word too. In the other order the user would be told to add a Viewer when the API has to
        // be enabled.
        if (text.find("SERVICE_DISABLED") != std::string_view::npos ||
            text.find("has not been used in project") != std::string_view::npos) {
            return ProviderError::insufficientPermissions(provider, apiDisabled);
        }
        if (text.find("PERMISSION_DENIED") != std::string_view::npos) {
            return ProviderError::insufficientPermissions(
                provider, account.clientEmail + " cannot read property " + propertyID + ". Add it as a Viewer in GA4 " +
                              "Admin, Property access management, and check the property ID.");
        }
    }
    if (response.statusCode == 401) {
        GoogleServiceAccount::discardToken(context.accountID);
    }
    return ProviderHTTP::mapStatus(provider, response, context.now);
}

// The key file read from the trimmed secret; the working copy of the key text is wiped either way.
GoogleServiceAccount readAccount(const FetchContext& context) {
    std::string keyFile = context.requireSecret([] { return ProviderError::missingCredentials(provider, noKeyHint); });
    std::optional<GoogleServiceAccount> account = GoogleServiceAccount::make(keyFile);
    // Placed before the check, because the throw below would otherwise leave the function without
    // wiping the text.
    secureWipe(keyFile);
    if (!account) {
        throw ProviderError::missingCredentials(provider, notAKeyHint);
    }
    return std::move(*account);
}

} // namespace

// Accepts "123456789", "properties/123456789", or an address with "/p123456789" in it. The prefix
// is 11 characters long and is cut first, so the first two forms pass the same test. Text that
// fits none of them gives nothing, and fetch() then asks for the property ID.
std::optional<std::string> GoogleAnalyticsStrategy::propertyID(std::string_view text) {
    std::string rest = Text::trimmed(text);
    if (rest.starts_with("properties/")) {
        rest.erase(0, 11);
    }
    if (allNumberCharacters(rest)) {
        return rest;
    }
    return addressPropertyID(rest);
}

std::optional<URL> GoogleAnalyticsStrategy::reportURL(std::string_view propertyID) {
    URLComponents parts(GoogleAnalyticsDescriptor::dataAPIURL());
    parts.setPath("/v1beta/properties");
    // The ID is added as a segment of its own, and ":runReport" is then joined to the encoded path
    // so that it stays in that segment: "/v1beta/properties/123456789:runReport". Text joined at
    // that point must already be in encoded form.
    if (!parts.appendPathSegment(propertyID) ||
        !parts.setPercentEncodedPath(parts.percentEncodedPath() + ":runReport")) {
        return std::nullopt;
    }
    return parts.url();
}

UsageSnapshot GoogleAnalyticsStrategy::fetch(const FetchContext& context) const {
    const GoogleServiceAccount account = readAccount(context);
    // A missing property, an unreadable one and one that gives no URL all leave url empty and end
    // in the same error below.
    const std::optional<std::string> property =
        context.secondarySecret ? propertyID(*context.secondarySecret) : std::nullopt;
    const std::optional<URL> url = property ? reportURL(*property) : std::nullopt;
    if (!url) {
        throw ProviderError::missingCredentials(provider, propertyHint);
    }
    // Comes after the local checks, so a mistyped property ID fails without asking for a token.
    const std::string token = account.accessToken(context, provider);
    // The same count goes to reportBody() and summarize(), which keeps the requested range and the
    // summarised window equally long.
    const int64_t days = context.daysToFetch();

    const HTTPResponse response =
        context.send(ProviderHTTP::post(*url, reportBody(days), {{"Authorization", "Bearer " + token}}, 30));
    if (response.statusCode != 200) {
        // The property can be dereferenced here because url is set only when a property was read.
        throw reportFailure(response, context, account, *property);
    }
    return detail::trafficSnapshot(context, ProviderID::googleAnalytics, id(), summarize(response, context.now, days),
                                   provider);
}

SpendSummary GoogleAnalyticsStrategy::summarize(const HTTPResponse& response, Date now, int64_t days) {
    const JSONValue body = detail::objectBody(response, provider);
    // One instance serves both the row dates and the window, so days are compared under the same
    // calendar.
    const detail::LocalDays localDays;
    const detail::TrafficDays read = accumulate(body.json(), localDays);
    const std::vector<std::string> ids(dayMetricIDs.begin(), dayMetricIDs.end());
    // The window is worked out from now and days and not from the rows, so a reply with few rows
    // or none takes the same path. Today's visitors are looked up separately from the series.
    return detail::trafficSummary(read.series(localDays.window(now, days), ids), read.visitors(localDays.today(now)),
                                  days, metricTemplate(), "Google Analytics Data API, daily active users");
}

} // namespace tw
