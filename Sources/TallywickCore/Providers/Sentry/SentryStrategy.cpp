// The Sentry fetch: token check, the organisation (pinned or the first listed), the statistics
// over the window, and the snapshot of accepted events with their daily series.
#include "Providers/Sentry/SentryStrategy.hpp"
#include "Providers/AccountSettings.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Sentry/SentryDescriptor.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/JSONNumber.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// The name is turned into a std::string once, and every error thrown here borrows that copy.
const std::string& provider() {
    static const std::string name(SentryDescriptor::providerName);
    return name;
}

// The test is a pointer to a member such as is_string, applied to each element, so one element of
// another kind refuses the whole array. A null pointer gives false. An empty array gives true,
// which is why firstOrganization also checks for emptiness.
bool isArrayOf(const nlohmann::json* value, bool (nlohmann::json::*test)() const noexcept) {
    return value != nullptr && value->is_array() &&
           std::all_of(value->begin(), value->end(),
                       [test](const nlohmann::json& element) { return (element.*test)(); });
}

// A count as the statistics give it: a number or numeric text; anything else counts as 0.
double count(const nlohmann::json* value) {
    return JSONNumber::parse(value).value_or(0);
}

// Only status 200 passes; another success code such as 204 is also turned into an error by
// mapStatus. The readers below therefore get only bodies that came with a 200.
HTTPResponse sendExpectingSuccess(const FetchContext& context, const URL& url, const ProviderHTTP::Headers& headers) {
    HTTPResponse response = context.send(ProviderHTTP::get(url, headers, SentryStrategy::timeout));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider(), response, context.now);
    }
    return response;
}

} // namespace

SentryStrategy::Organization SentryStrategy::firstOrganization(const HTTPResponse& response) {
    // The body's bytes are viewed as characters in place, without a copy.
    const std::optional<nlohmann::json> parsed =
        detail::parseJSON(std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
    // The order of the tests matters: front() may only be called on an array known to be
    // non-empty. Only the first element is looked at, so [{"slug":"a"},{"slug":"b"}] gives "a",
    // while a first element without a slug throws even if the second has one.
    if (parsed && isArrayOf(&*parsed, &nlohmann::json::is_object) && !parsed->empty()) {
        if (std::optional<std::string> slug = BalanceJSON::string(parsed->front(), "slug")) {
            return Organization{std::move(*slug), BalanceJSON::string(parsed->front(), "name")};
        }
    }
    // An unreadable body, a list with a non-object in it, an empty list and a first entry without
    // a slug all end in this one error.
    throw ProviderError::notAvailable(provider(), "this token can see no organisations. Check it has org:read.");
}

URL SentryStrategy::statsURL(std::string_view organization, int64_t days) {
    // The error is made up front so that each way of failing below throws the same one.
    const ProviderError unbuildable = ProviderError::parseFailed(provider(), "could not build the stats URL");
    // Encoding that changes nothing proves that the slug holds only unreserved characters:
    // "my-org" stays as it is, while "a/b" would become "a%2Fb" and is refused.
    if (detail::percentEncodedUnreserved(organization) != organization) {
        throw unbuildable;
    }
    URLComponents components;
    components.scheme = "https";
    components.host = std::string(SentryDescriptor::apiHost);
    components.setPath("/api/0/organizations");
    // The closing slash is added to the already encoded path through the encoded setter, after
    // both segments are in place. For "acme" the path ends as /api/0/organizations/acme/stats_v2/.
    if (!components.appendPathSegment(organization) || !components.appendPathSegment("stats_v2") ||
        !components.setPercentEncodedPath(components.percentEncodedPath() + "/")) {
        throw unbuildable;
    }
    // Grouping by outcome is what lets stats() tell accepted events from dropped ones, and the
    // one-day interval gives its series one figure per day. A window of 30 days is sent as "30d".
    components.queryItems = std::vector<URLQueryItem>{
        {"field", "sum(quantity)"}, {"groupBy", "outcome"},
        {"category", "error"},      {"statsPeriod", NumberText::integer(days) + "d"},
        {"interval", "1d"},
    };
    std::optional<URL> url = components.url();
    if (!url) {
        throw unbuildable;
    }
    return std::move(*url);
}

// The intervals are read before the groups because the daily entries must exist before a series
// can be added to them. Without usable intervals the daily list stays empty, but the totals are
// still summed.
SentryStrategy::Stats SentryStrategy::stats(const HTTPResponse& response) {
    const BalanceJSON::Object root = BalanceJSON::object(response, provider());
    Stats result;
    if (const nlohmann::json* intervals = BalanceJSON::walk(&root, {"intervals"});
        isArrayOf(intervals, &nlohmann::json::is_string)) {
        for (const nlohmann::json& interval : *intervals) {
            if (const std::optional<Date> start = ISO8601::parse(interval.get_ref<const std::string&>())) {
                // Each day starts at zero, so a day to which no accepted series adds anything
                // still appears in the list.
                result.daily.push_back(DailySpend{*start, 0, 0, std::nullopt});
            }
        }
    }

    const nlohmann::json* groups = BalanceJSON::walk(&root, {"groups"});
    // Missing or malformed groups are not an error: the result keeps the days read so far, with
    // both totals at zero.
    if (!isArrayOf(groups, &nlohmann::json::is_object)) {
        return result;
    }
    for (const nlohmann::json& group : *groups) {
        // A group without an outcome gets the empty text, which matches neither branch below, so
        // it is left out of both totals.
        const std::string outcome = BalanceJSON::string(group, "by", "outcome").value_or("");
        const double total = count(BalanceJSON::walk(&group, {"totals", "sum(quantity)"}));
        if (outcome == "accepted") {
            // Totals are added rather than assigned, so several groups with the same outcome are
            // summed.
            result.accepted += total;
            const nlohmann::json* series = BalanceJSON::walk(&group, {"series", "sum(quantity)"});
            if (series != nullptr && series->is_array()) {
                // Only positions present in both lists are added. With 30 days and a series of 31
                // figures, the last figure is ignored and nothing is read or written past an end.
                const size_t shared = std::min(series->size(), result.daily.size());
                for (size_t j = 0; j < shared; ++j) {
                    result.daily[j].value += count(&(*series)[j]);
                }
            }
        } else if (outcome == "rate_limited" || outcome == "abuse" || outcome == "cardinality_limited") {
            result.rateLimited += total;
        }
    }
    return result;
}

SentryStrategy::Organization SentryStrategy::resolveOrganization(const FetchContext& context,
                                                                 const ProviderHTTP::Headers& headers) {
    // A pinned slug is returned without any request and has no display name, so fetch shows the
    // slug itself in the identity.
    if (std::optional<std::string> pinned = AccountSettings::readable(
            SentryDescriptor::descriptor(), SentryDescriptor::organizationOverrideKey, context.overrides)) {
        return Organization{std::move(*pinned), std::nullopt};
    }
    const std::optional<URL>& url = SentryDescriptor::organizationsURL();
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the organisations URL");
    }
    return firstOrganization(sendExpectingSuccess(context, *url, headers));
}

// The steps depend on each other: the token gives the headers, the headers may be needed to find
// the organisation, and its slug goes into the statistics address. Any step that fails throws, so
// no partly filled snapshot is returned.
UsageSnapshot SentryStrategy::fetch(const FetchContext& context) const {
    const std::string token = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider(), "Paste a Sentry auth token with org:read."); });
    const ProviderHTTP::Headers headers{{"Authorization", "Bearer " + token}};

    Organization organization = resolveOrganization(context, headers);
    // A window of zero or fewer days is raised to 1. The same number goes into the request and
    // into the summary, so both speak of the same length.
    const int64_t days = std::max<int64_t>(context.windowDays, 1);
    const Stats read = stats(sendExpectingSuccess(context, statsURL(organization.slug, days), headers));
    // The totals and the daily figures come from different parts of the answer, so each is
    // checked; one can overflow while the other stays finite.
    const bool finite = std::isfinite(read.accepted) && std::isfinite(read.rateLimited) &&
                        std::all_of(read.daily.begin(), read.daily.end(),
                                    [](const DailySpend& day) { return std::isfinite(day.value); });
    // Every count is finite, but enough huge ones add up to infinity, which no snapshot can store.
    if (!finite) {
        throw ProviderError::parseFailed(provider(), "the figures were too large to read");
    }

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::sentry;
    snapshot.used = read.accepted;
    snapshot.unit = UsageUnit::requests;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    // The slug is moved out only when there is no name, and both moves come after statsURL has
    // used the slug. The organisation must not be read after this statement.
    snapshot.identity = AccountIdentity{
        std::nullopt, organization.name ? std::move(organization.name) : std::optional(std::move(organization.slug)),
        std::nullopt};
    // The extra window appears only when something was dropped; a count of zero adds none.
    if (read.rateLimited > 0) {
        snapshot.extraWindows.push_back(NamedWindow{"rate-limited", "Dropped, over quota", read.rateLimited,
                                                    std::nullopt, UsageUnit::requests, std::nullopt});
    }
    // Today's figure is the last interval in response order, or 0 when no interval was read.
    const double today = read.daily.empty() ? 0 : read.daily.back().value;
    // The window's total is the service's own accepted total, not a sum of the daily figures, so
    // it still holds when the daily list is empty.
    snapshot.spendSummary = context.windowSummary(
        SpendSummary(UsageUnit::requests, today, 0, read.accepted, 0, days, std::nullopt, "", read.daily,
                     "Sentry's organisation event counts, accepted only", false, false, false, std::nullopt, "USD"));
    return snapshot;
}

} // namespace tw
