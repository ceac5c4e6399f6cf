// The RunPod fetch: pods, endpoints and network volumes, 30 days, summed per local day.
#include "Providers/RunPod/RunPodStrategy.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/RunPod/RunPodDescriptor.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LabelTotals.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <string_view>

namespace tw {
namespace {

// Adds up what RunPod charged for pods, endpoints and network volumes. The fetch goes through the
// three lists one after another, turns each response into a Records value, and merges the daily
// amounts into one set of sums while keeping a total per list for the top label. The window,
// today's figure and the daily series are then all read from the merged sums. A status other than
// 200 for one list ends the whole fetch, so a snapshot is not made from part of the charges.
const std::string provider(RunPodDescriptor::providerName);

std::optional<URL> listURL(std::string_view list, Date start, Date now) {
    URLComponents parts(RunPodDescriptor::apiURL());
    parts.setPath("/v1/billing");
    if (!parts.appendPathSegment(list)) {
        return std::nullopt;
    }
    // The service groups its records by "hour", "day", "week", "month" or "year"; a day each is
    // what the daily series shows.
    parts.queryItems = std::vector<URLQueryItem>{
        {"startTime", ISO8601::string(start)}, {"endTime", ISO8601::string(now)}, {"bucketSize", "day"}};
    return parts.url();
}

} // namespace

RunPodStrategy::Records RunPodStrategy::records(const HTTPResponse& response, const Calendar& calendar) {
    Records read;
    const std::optional<JSONValue> body =
        JSONValue::parse(std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
    const std::optional<std::vector<JSONValue>> entries = body ? body->arrayOfObjects() : std::nullopt;
    if (!entries) {
        // A body that is not an array of objects gives an empty result, not an error.
        return read;
    }
    const detail::LocalDays localDays(calendar);
    for (const JSONValue& entry : *entries) {
        const std::optional<double> amount = BalanceJSON::number(entry.json(), "amount");
        if (!amount) {
            continue;
        }
        // The amount joins the list's total before its time is looked at. With one record of 2.00
        // that has a readable time and one of 1.00 that has none, the total is 3.00 but the days
        // hold only 2.00.
        read.total += *amount;
        const std::optional<std::string> time = entry.string("time");
        if (const std::optional<Date> at = time ? ISO8601::parse(*time) : std::nullopt) {
            localDays.add(read.days, *at, *amount);
        }
    }
    return read;
}

UsageSnapshot RunPodStrategy::fetch(const FetchContext& context) const {
    const std::string key =
        context.requireSecret([] { return ProviderError::missingCredentials(provider, "Paste a RunPod API key."); });
    const ProviderHTTP::Headers headers{{"Authorization", "Bearer " + key}, {"Accept", "application/json"}};
    const Calendar calendar = Calendar::tallywick();
    const detail::LocalDays localDays(calendar);
    // Worked out once, before the loop, so that the three lists are asked for the same span.
    const Date start = localDays.windowStart(context.now, RunPodDescriptor::windowDays);

    detail::LocalDays::Sums daySums;
    detail::LabelTotals listTotals;
    for (const std::string_view list : RunPodDescriptor::lists) {
        const std::optional<URL> url = listURL(list, start, context.now);
        if (!url) {
            continue;
        }
        const HTTPResponse response = context.send(ProviderHTTP::get(*url, headers, 15));
        if (response.statusCode != 200) {
            // Lists already read are dropped with the error, and later lists are never asked.
            throw ProviderHTTP::mapStatus(provider, response, context.now);
        }
        const Records read = records(response, calendar);
        // Charges from different lists on the same day end up in one sum: 1.50 for pods and 0.50
        // for endpoints give 2.00.
        for (const auto& [day, amount] : read.days) {
            daySums[day] += amount;
        }
        // Only a list with a positive total competes for the top label, so one without charges
        // cannot be named the biggest line.
        if (read.total > 0) {
            listTotals.add(list, read.total);
        }
    }

    const std::vector<DailySpend> daily =
        detail::LocalDays::series(localDays.window(context.now, RunPodDescriptor::windowDays), daySums);
    // Every day the lists reported counts, also a day outside the 30 shown.
    double windowValue = 0;
    for (const auto& [day, amount] : daySums) {
        windowValue += amount;
    }
    // Read from the merged sums, so it covers the three lists together; it also becomes the
    // account's figure.
    const double todayValue = detail::LocalDays::sum(daySums, localDays.today(context.now));

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::runpod;
    snapshot.used = todayValue;
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.spendSummary = context.windowSummary(
        SpendSummary(UsageUnit::usd, todayValue, 0, windowValue, 0, RunPodDescriptor::windowDays, listTotals.top(),
                     "Biggest line", daily, "RunPod's billing API", false, false, false, std::nullopt, "USD"));
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
