// The Algolia fetch: one usage request for three statistics over the spend window.
#include "Providers/Algolia/AlgoliaStrategy.hpp"

#include "Foundation/URLComponents.hpp"
#include "Providers/Algolia/AlgoliaDescriptor.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Shared/TrimmedCredential.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <map>

namespace tw {
namespace {

// Asks for three daily series in one request and turns them into a spend summary and a snapshot.
// The fetch method checks both credentials, builds the dated URL and passes a 200 response to
// usage, which reads each series and nets the Query Suggestions share off the total, day by day.
// The window length, the time and the calendar go from fetch into usage, so the dates requested
// and the days summed rest on the same values.
const std::string& provider() {
    static const std::string name(AlgoliaDescriptor::providerName);
    return name;
}

} // namespace

std::vector<AlgoliaStrategy::Point> AlgoliaStrategy::series(const nlohmann::json& root, std::string_view key) {
    std::vector<Point> points;
    const nlohmann::json* entries = BalanceJSON::walk(&root, {key});
    // A missing list, or one with any element that is not an object, makes the whole series empty.
    // An object that merely lacks a number for t or v is skipped on its own below.
    if (entries == nullptr || !entries->is_array() ||
        !std::all_of(entries->begin(), entries->end(), [](const nlohmann::json& e) { return e.is_object(); })) {
        return points;
    }
    for (const nlohmann::json& entry : *entries) {
        const std::optional<double> t = BalanceJSON::number(entry, "t");
        const std::optional<double> v = BalanceJSON::number(entry, "v");
        if (t && v) {
            points.push_back(Point{*t, *v});
        }
    }
    return points;
}

AlgoliaStrategy::Usage AlgoliaStrategy::usage(const HTTPResponse& response, int64_t days, Date now,
                                              const Calendar& calendar) {
    const BalanceJSON::Object root = BalanceJSON::object(response, provider());
    const detail::LocalDays localDays(calendar);

    // Matched on the times exactly as written: a Query Suggestions entry belongs to the total entry
    // of the same millisecond, never to a neighbour that converts to the same day or second.
    std::map<double, double> suggestions;
    for (const Point& point : series(root, "querysuggestions_total_search_requests")) {
        // If a time appears twice, the later entry replaces the earlier one.
        suggestions[point.day] = point.value;
    }

    detail::LocalDays::Sums perDay;
    for (const Point& point : series(root, "total_search_requests")) {
        double billed = point.value;
        // A total with no partner at its time is billed in full.
        if (const auto match = suggestions.find(point.day); match != suggestions.end()) {
            billed -= match->second;
        }
        // The times are in milliseconds, hence the division by 1000. The floor applies per entry:
        // a total of 120 with a share of 150 counts as 0, not as -30 that would eat into other
        // counts.
        localDays.add(perDay, Date::fromTimeIntervalSince1970(point.day / 1000), std::max(billed, 0.0));
    }

    std::vector<DailySpend> daily = detail::LocalDays::series(localDays.window(now, days), perDay);
    double windowValue = 0;
    // Adds up the listed days, not all of perDay, so the window figure agrees with the daily
    // series shown beside it.
    for (const DailySpend& entry : daily) {
        windowValue += entry.value;
    }
    const double todayValue = detail::LocalDays::sum(perDay, localDays.today(now));

    Usage read{SpendSummary(UsageUnit::requests, todayValue, 0, windowValue, 0, std::max<int64_t>(days, 1),
                            std::nullopt, "Volume", std::move(daily),
                            "Algolia's usage API, search requests less the Query Suggestions share", false, false,
                            false, std::nullopt, "USD"),
               std::nullopt};
    const std::vector<Point> records = series(root, "records");
    // The last entry in the order received is taken as the current count. With no entries the
    // count stays empty, and fetch then adds no Records window.
    if (!records.empty()) {
        read.records = records.back().value;
    }
    return read;
}

UsageSnapshot AlgoliaStrategy::fetch(const FetchContext& context) const {
    // Both credentials are checked before the URL is built, so an incomplete account costs no
    // request.
    const std::string key = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider(), "Paste an Algolia Usage API key."); });
    const std::optional<std::string> application = detail::trimmedCredential(context.secondarySecret);
    if (!application) {
        throw ProviderError::missingCredentials(provider(), "Add the Application ID that goes with this key.");
    }

    // A window of 0 or fewer days is read as one day, for the dates asked for and for the sums
    // alike.
    const int64_t days = std::max<int64_t>(context.windowDays, 1);
    const Calendar calendar = Calendar::tallywick();
    const detail::LocalDays localDays(calendar);
    URLComponents parts(AlgoliaDescriptor::usageURL());
    parts.queryItems =
        std::vector<URLQueryItem>{{"startDate", ISO8601::string(localDays.windowStart(context.now, days))},
                                  {"endDate", ISO8601::string(context.now)},
                                  {"granularity", "daily"}};
    const std::optional<URL> url = parts.url();
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the usage URL");
    }

    const HTTPResponse response = context.send(
        ProviderHTTP::get(*url, {{"X-Algolia-API-Key", key}, {"X-Algolia-Application-Id", *application}}, timeout));
    // Any status but 200, other successes included, becomes an error here and its body is not read
    // as usage.
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider(), response, context.now);
    }
    Usage read = usage(response, days, context.now, calendar);

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::algolia;
    // The headline figure is the sum over the window, not today's count.
    snapshot.used = read.summary.windowValue;
    snapshot.unit = UsageUnit::requests;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{std::nullopt, *application, std::nullopt};
    if (read.records) {
        snapshot.extraWindows = {
            NamedWindow{"records", "Records", *read.records, std::nullopt, UsageUnit::requests, std::nullopt}};
    }
    snapshot.spendSummary = context.windowSummary(read.summary);
    return detail::requireFiniteSnapshot(std::move(snapshot), provider());
}

} // namespace tw
