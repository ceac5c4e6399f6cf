// The ClickHouse Cloud fetch: the organisation list, then one usage cost report of at most 31 days.
#include "Providers/ClickHouseCloud/ClickHouseCloudStrategy.hpp"

#include "CryptoKit/Base64.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/ClickHouseCloud/ClickHouseCloudDescriptor.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LabelTotals.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace tw {
namespace {

// Two GET requests run in sequence with the same headers: the first yields an organisation id,
// which the second needs in its path along with the date range. The report's cost entries are then
// summed by local day and by service, and fetch wraps the resulting summary in a snapshot.
// Choosing the organisation and summing the report are static steps that work on a response alone,
// without sending anything. Nothing is kept between fetches, and errors raised here carry this
// provider name.
const std::string provider(ClickHouseCloudDescriptor::providerName);

// Anything but 200 throws, other 2xx codes included, so callers can go straight to parsing the
// body.
HTTPResponse sendExpectingOK(const FetchContext& context, const URL& url, const ProviderHTTP::Headers& headers) {
    HTTPResponse response = context.send(ProviderHTTP::get(url, headers, 15));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    return response;
}

// For an id "abc" the path ends in /organizations/abc/usageCost. The id comes from a response, so
// it is appended as one segment rather than joined as text; absent when a part cannot be appended
// or the URL cannot be formed.
std::optional<URL> usageCostURL(const std::string& organizationID, const std::string& from, const std::string& to) {
    URLComponents parts(ClickHouseCloudDescriptor::organizationsURL());
    if (!parts.appendPathSegment(organizationID) || !parts.appendPathSegment("usageCost")) {
        return std::nullopt;
    }
    parts.queryItems = std::vector<URLQueryItem>{{"from_date", from}, {"to_date", to}};
    return parts.url();
}

} // namespace

ClickHouseCloudStrategy::Organization ClickHouseCloudStrategy::organization(const HTTPResponse& response,
                                                                            const std::optional<std::string>& pinned) {
    const JSONValue body(BalanceJSON::object(response, provider));
    // When no list can be read from the body, the result is treated as empty and ends in
    // notAvailable below, not in a parse error.
    const std::vector<JSONValue> listed = body.arrayOfObjects("result").value_or(std::vector<JSONValue>{});
    const std::string pin = Text::trimmed(pinned.value_or(""));

    // Points into the list above, which therefore has to stay alive and unchanged until the
    // function returns.
    const JSONValue* chosen = listed.empty() ? nullptr : &listed.front();
    if (!pin.empty()) {
        // A pin that matches nothing keeps the first organisation.
        const auto match = std::find_if(listed.begin(), listed.end(), [&pin](const JSONValue& candidate) {
            const std::optional<std::string> name = candidate.string("name");
            // Name and id are tested on each entry in turn, so the earliest listed match wins: an
            // organisation named like the pin beats a later one whose id equals it.
            return (name && Text::caseInsensitiveEquals(*name, pin)) || candidate.string("id") == pin;
        });
        if (match != listed.end()) {
            chosen = &*match;
        }
    }
    // An empty list leaves no id either, so the one check below covers both cases and guarantees
    // that chosen is not null at the return.
    std::optional<std::string> id = chosen ? chosen->string("id") : std::nullopt;
    if (!id || id->empty()) {
        throw ProviderError::notAvailable(provider, "this key can see no organizations");
    }
    return Organization{std::move(*id), chosen->string("name")};
}

SpendSummary ClickHouseCloudStrategy::summarize(const HTTPResponse& response, int64_t days, Date now,
                                                const Calendar& calendar) {
    const JSONValue body(BalanceJSON::object(response, provider));
    // Without a result object the report reads as one with no costs, giving zero rather than an
    // error.
    const JSONValue result = body.object("result").value_or(JSONValue(nlohmann::json::object()));
    const detail::LocalDays localDays(calendar);

    detail::LocalDays::Sums perDay;
    detail::LabelTotals perService;
    for (const JSONValue& entry : result.arrayOfObjects("costs").value_or(std::vector<JSONValue>{})) {
        const std::optional<std::string> date = entry.string("date");
        const std::optional<Date> day = date ? localDays.dayFromDashedKey(*date) : std::nullopt;
        const std::optional<double> cost = BalanceJSON::number(entry.json(), "totalCHC");
        // The add comes last in the condition because it changes perDay: an entry with no readable
        // date or cost must not reach it. A skipped entry counts toward neither its day nor its
        // service.
        if (!day || !cost || !localDays.add(perDay, *day, *cost)) {
            continue;
        }
        // A cost without a service name still counts in its day; it just cannot become the top
        // service.
        if (const std::optional<std::string> service = entry.string("entityName"); service && !service->empty()) {
            perService.add(*service, *cost);
        }
    }

    // The series covers the requested window, while perService holds every accepted entry, whether
    // or not its day lies in that window.
    std::vector<DailySpend> daily = detail::LocalDays::series(localDays.window(now, days), perDay);
    double seriesTotal = 0;
    for (const DailySpend& day : daily) {
        seriesTotal += day.value;
    }
    // The service's own grand total wins over the sum of the days when it gives one.
    const double windowValue = BalanceJSON::number(result.json(), "grandTotalCHC").value_or(seriesTotal);
    // Today's figure comes from the daily sums, the window's from the grand total when given. With
    // days adding up to 9.5 and a grand total of 10, the window shows 10 while the daily series
    // still adds up to 9.5.
    return SpendSummary(UsageUnit::credits, detail::LocalDays::sum(perDay, localDays.today(now)), 0, windowValue, 0,
                        days, perService.top(), "Top service", std::move(daily),
                        "ClickHouse Cloud's usage cost report, in ClickHouse Credits", false, false, false,
                        std::nullopt, "USD");
}

// Both credentials are checked before the first request, so an incomplete account fails without
// touching the network.
UsageSnapshot ClickHouseCloudStrategy::fetch(const FetchContext& context) const {
    const std::string keyID = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider, "Paste the ClickHouse Cloud key ID."); });
    // Trimming makes a secret of blanks count as missing and keeps a pasted line break out of the
    // encoded header.
    const std::string keySecret = Text::trimmed(context.secondarySecret.value_or(""));
    if (keySecret.empty()) {
        throw ProviderError::missingCredentials(provider, "Add the key secret that goes with this key ID.");
    }
    const ProviderHTTP::Headers headers{{"Authorization", "Basic " + Base64::encode(keyID + ":" + keySecret)},
                                        {"Accept", "application/json"}};

    std::optional<std::string> pinned;
    // An absent override leaves the pin empty, which organization treats the same as a blank one.
    if (const auto found = context.overrides.find(std::string(ClickHouseCloudDescriptor::organizationOverrideKey));
        found != context.overrides.end()) {
        pinned = found->second;
    }
    const Organization chosen =
        organization(sendExpectingOK(context, ClickHouseCloudDescriptor::organizationsURL(), headers), pinned);

    // A window of 90 days becomes 31 and one of 0 becomes 1. The clamped value goes into both the
    // request's dates and the summary, so the two cover the same days.
    const int64_t days = std::clamp<int64_t>(context.windowDays, 1, ClickHouseCloudDescriptor::maximumWindowDays);
    const Calendar calendar = Calendar::tallywick();
    const detail::LocalDays localDays(calendar);
    // Dates are written as local days of the same calendar that summarize uses to sort the
    // entries.
    const std::optional<URL> url =
        usageCostURL(chosen.id, localDays.dashedKey(localDays.windowStart(context.now, days)),
                     localDays.dashedKey(localDays.today(context.now)));
    if (!url) {
        throw ProviderError::parseFailed(provider, "could not build the usage cost URL");
    }
    const HTTPResponse report = sendExpectingOK(context, *url, headers);

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::clickhouseCloud;
    snapshot.spendSummary = context.windowSummary(summarize(report, days, context.now, calendar));
    // Read back from the stored summary, so it must follow that assignment and reflects whatever
    // windowSummary returned.
    snapshot.used = snapshot.spendSummary->windowValue;
    snapshot.unit = UsageUnit::credits;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{std::nullopt, chosen.name, std::nullopt};
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
