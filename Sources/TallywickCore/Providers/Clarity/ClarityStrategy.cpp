// The Clarity fetch: one live-insights request and its metric groups as a one-day series.
#include "Providers/Clarity/ClarityStrategy.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/Text.hpp"
#include "Providers/Clarity/ClarityDescriptor.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Shared/TrafficDays.hpp"
#include "Support/Model/JSONNumber.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace tw {
namespace {

// Reads one live-insights answer and reshapes it into a traffic summary of a single day. `fetch`
// sends the request and passes a 200 answer to `summarize`, which has `groups` index the metrics
// by normalised name and then picks figures out of that index with `member`. Only the traffic
// group is indispensable; the other groups add counts or optional metrics. Names are normalised on
// the way in, so the lookups must be spelt in lower case without spaces. No state is kept between
// fetches.
const std::string provider(ClarityDescriptor::providerName);

// The first information object with its keys normalised, in the order the answer wrote them.
nlohmann::json normalizedObject(const nlohmann::ordered_json& information) {
    // `emplace` leaves a key that is already there alone, so of "Total Session Count" followed by
    // "totalSessionCount" the former's value stays. This relies on the ordered input: a plain
    // `nlohmann::json` object would hand its keys over sorted by name instead of as written.
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : information.items()) {
        object.emplace(ClarityStrategy::normalized(key), nlohmann::json(value));
    }
    return object;
}

// Null means that the group or the key is missing. A key holding a JSON null still gives a
// pointer, which lets a caller tell missing from unreadable. The pointer reaches into `groups`, so
// it must not outlive that map or be used after the map's entry is replaced.
const nlohmann::json* member(const ClarityStrategy::Groups& groups, const std::string& group, const char* key) {
    const auto found = groups.find(group);
    if (found == groups.end()) {
        return nullptr;
    }
    const auto value = found->second.find(key);
    return value == found->second.end() ? nullptr : &*value;
}

// A value that yields no number counts as 0, so one unreadable figure does not cost the whole
// summary.
double countOr0(const nlohmann::json* value) {
    return JSONNumber::parse(value).value_or(0);
}

} // namespace

std::string ClarityStrategy::normalized(std::string_view name) {
    std::string spaceless;
    spaceless.reserve(name.size());
    for (const char c : name) {
        if (c != ' ') {
            spaceless.push_back(c);
        }
    }
    return Text::lowercased(spaceless);
}

ClarityStrategy::Groups ClarityStrategy::groups(const HTTPResponse& response) {
    const std::optional<nlohmann::ordered_json> body = detail::parseOrderedJSON(
        std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
    const auto isObject = [](const nlohmann::ordered_json& element) { return element.is_object(); };
    // An empty array passes, because `all_of` is true for no elements. `groups` then returns an
    // empty map, and it is `summarize` that refuses it for lack of a traffic group.
    if (!body || !body->is_array() || !std::all_of(body->begin(), body->end(), isObject)) {
        throw ProviderError::parseFailed(provider, "the response was not a list of metrics");
    }
    Groups found;
    for (const nlohmann::ordered_json& group : *body) {
        const auto name = group.find("metricName");
        const auto information = group.find("information");
        // One malformed group is skipped, not fatal, so the rest of the answer can still be used.
        // The checks run left to right: the iterators are compared with `end()` before they are
        // dereferenced, and the list is known to be non-empty before `front()` is taken.
        if (name == group.end() || !name->is_string() || information == group.end() || !information->is_array() ||
            information->empty() || !std::all_of(information->begin(), information->end(), isObject)) {
            continue;
        }
        found.insert_or_assign(normalized(name->get_ref<const std::string&>()), normalizedObject(information->front()));
    }
    return found;
}

// Counts that cannot be read become 0 and their metrics stay in the list, whereas scroll depth and
// active time are listed only when they hold a number.
SpendSummary ClarityStrategy::summarize(const HTTPResponse& response, Date now) {
    const Groups found = groups(response);
    const auto traffic = found.find("traffic");
    if (traffic == found.end()) {
        throw ProviderError::parseFailed(provider, "the response had no Traffic metric");
    }
    // The misspelt key is an older name for the same figure; it counts only when the right one is
    // missing altogether, not when that one is merely unreadable.
    const nlohmann::json* users = member(found, "traffic", "distinctusercount");
    if (users == nullptr) {
        users = member(found, "traffic", "distantusercount");
    }
    const double distinctUsers = countOr0(users);
    const double sessions = countOr0(member(found, "traffic", "totalsessioncount"));
    const double pagesPerSession = countOr0(member(found, "traffic", "pagespersessionpercentage"));

    // Page views are derived, as sessions times pages per session, rounded to a whole number: 120
    // sessions at 2.46 pages give 295.2, hence 295. If either factor is unreadable the result is
    // 0.
    std::map<std::string, double> figures{
        {"sessions", sessions},
        {"botsessions", countOr0(member(found, "traffic", "totalbotsessioncount"))},
        {"pageviews", std::round(sessions * pagesPerSession)},
        {"deadclicks", countOr0(member(found, "deadclickcount", "subtotal"))},
        {"rageclicks", countOr0(member(found, "rageclickcount", "subtotal"))},
        {"quickbacks", countOr0(member(found, "quickbackclick", "subtotal"))},
        {"scripterrors", countOr0(member(found, "scripterrorcount", "subtotal"))},
    };
    // The whole 24-hour window is filed under the day of `now`, although it usually reaches back
    // into the day before: at 09:00, fifteen of its hours belong to yesterday.
    const Date today = detail::LocalDays().today(now);
    std::vector<DailySpend> daily{DailySpend{today, distinctUsers, 0, std::move(figures)}};

    using Kind = SpendMetric::Kind;
    // The ids of these metrics match keys in `figures`, except for pages per session, which names
    // the two figures it rests on. Renaming a key there means renaming it here as well.
    std::vector<SpendMetric> metrics{
        {"sessions", "Sessions", 0, Kind::count, std::nullopt},
        {"pagespersession", "Pages per session", 0, Kind::count, std::vector<std::string>{"pageviews", "sessions"}},
        {"deadclicks", "Dead clicks", 0, Kind::count, std::nullopt},
        {"rageclicks", "Rage clicks", 0, Kind::count, std::nullopt},
        {"quickbacks", "Quick backs", 0, Kind::count, std::nullopt},
        {"scripterrors", "Script errors", 0, Kind::count, std::nullopt},
        {"botsessions", "Bot sessions", 0, Kind::count, std::nullopt},
    };
    if (const std::optional<double> depth = JSONNumber::parse(member(found, "scrolldepth", "averagescrolldepth"))) {
        // The service's figure is divided by 100 for the percent kind, so 55 becomes 0.55.
        metrics.push_back({"scrolldepth", "Scroll depth", *depth / 100, Kind::percent, std::nullopt});
    }
    if (const std::optional<double> active = JSONNumber::parse(member(found, "engagementtime", "activetime"))) {
        metrics.push_back({"activetime", "Active time", *active, Kind::duration, std::nullopt});
    }
    // With a single day in the series, the total is that day's distinct users, so no visitor is
    // counted twice across days.
    return detail::trafficSummary(std::move(daily), distinctUsers, 1, metrics,
                                  "Clarity's Data Export API, distinct users in the last 24 hours");
}

UsageSnapshot ClarityStrategy::fetch(const FetchContext& context) const {
    const std::string token = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider, "Paste a Clarity Data Export API token."); });
    // The window is always the last 24 hours, whatever spend window is selected.
    const HTTPResponse response = context.send(
        ProviderHTTP::get(ClarityDescriptor::liveInsightsURL(),
                          {{"Authorization", "Bearer " + token}, {"Accept", "application/json"}}, timeout));
    // Any other status is turned into a provider error before the body is looked at, so an error
    // page is not reported as a malformed list of metrics.
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    return detail::trafficSnapshot(context, ProviderID::clarity, id(), summarize(response, context.now), provider);
}

} // namespace tw
