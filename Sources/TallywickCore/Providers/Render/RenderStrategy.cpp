// The Render fetch: the service list, one bandwidth request for up to 25 services, daily sums.
#include "Providers/Render/RenderStrategy.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Render/RenderDescriptor.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LabelTotals.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/Money.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

namespace tw {
namespace {

// Turns a Render API key into a snapshot of outbound bandwidth. The fetch runs in a fixed order:
// the service list comes first because its ids become the resource parameters of the single
// bandwidth request, and summarize then gathers the returned points by local day and by service.
// The two static readers work on a response alone and send nothing. The request's start and the
// daily sums use one calendar, so both draw day borders in the same place. A status other than 200
// in either request ends the fetch with an error.
const std::string provider(RenderDescriptor::providerName);

// What an empty result means is left to the caller: services turns it into an empty list,
// summarize into a parseFailed error.
std::optional<JSONValue> parseBody(const HTTPResponse& response) {
    return JSONValue::parse(
        std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
}

HTTPResponse sendExpectingOK(const FetchContext& context, const HTTPRequest& request) {
    HTTPResponse response = context.send(request);
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    return response;
}

// The items replace the whole query of the base address, and what serves only to name the address
// in the error text.
URL urlWithQuery(const URL& base, std::vector<URLQueryItem> items, const char* what) {
    URLComponents parts(base);
    parts.queryItems = std::move(items);
    std::optional<URL> url = parts.url();
    if (!url) {
        throw ProviderError::parseFailed(provider, std::string("could not build the ") + what + " URL");
    }
    return std::move(*url);
}

// The resource a series is about: the text value of its first "resource" or "service" label.
std::optional<std::string> resourceOf(const JSONValue& series) {
    const std::optional<std::vector<JSONValue>> labels = series.arrayOfObjects("labels");
    if (!labels) {
        return std::nullopt;
    }
    for (const JSONValue& label : *labels) {
        const std::optional<std::string> field = label.string("field");
        if (!field) {
            continue;
        }
        // Lowercasing first makes a field written "Resource" match as well.
        const std::string lowered = Text::lowercased(*field);
        if (lowered == "resource" || lowered == "service") {
            // The first matching label decides. If it has no text value the result is empty, and
            // later labels are not tried.
            return label.string("value");
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<RenderStrategy::Service> RenderStrategy::services(const HTTPResponse& response) {
    std::vector<Service> listed;
    const std::optional<JSONValue> body = parseBody(response);
    const std::optional<std::vector<JSONValue>> elements = body ? body->arrayOfObjects() : std::nullopt;
    if (!elements) {
        return listed;
    }
    for (const JSONValue& element : *elements) {
        const std::optional<JSONValue> service = element.object("service");
        if (!service) {
            continue;
        }
        std::optional<std::string> id = service->string("id");
        if (!id || id->empty()) {
            continue;
        }
        listed.push_back(Service{std::move(*id), service->string("name")});
    }
    return listed;
}

SpendSummary RenderStrategy::summarize(const HTTPResponse& response, const std::vector<Service>& services, int64_t days,
                                       Date now, const Calendar& calendar) {
    const std::optional<JSONValue> body = parseBody(response);
    const std::optional<std::vector<JSONValue>> allSeries = body ? body->arrayOfObjects() : std::nullopt;
    if (!allSeries) {
        throw ProviderError::parseFailed(provider, "the bandwidth response was not a list of time series");
    }

    // Maps an id to the label shown for it. A service without a name goes under its id, and when
    // an id is listed twice try_emplace keeps the first name.
    std::map<std::string, std::string> names;
    for (const Service& service : services) {
        names.try_emplace(service.id, service.name.value_or(service.id));
    }

    const detail::LocalDays localDays(calendar);
    detail::LocalDays::Sums perDay;
    detail::LabelTotals perService;
    for (const JSONValue& series : *allSeries) {
        const std::optional<std::string> resource = resourceOf(series);
        const std::optional<std::vector<JSONValue>> points = series.arrayOfObjects("values");
        if (!points) {
            continue;
        }
        for (const JSONValue& point : *points) {
            const std::optional<std::string> stamp = point.string("timestamp");
            const std::optional<Date> at = stamp ? ISO8601::parse(*stamp) : std::nullopt;
            const std::optional<double> value = BalanceJSON::number(point.json(), "value");
            // The order matters: add runs only once both the time and the value are known. A point
            // that add turns down is also left out of the service totals below, so days and
            // services are counted from the same points.
            if (!at || !value || !localDays.add(perDay, *at, *value)) {
                continue;
            }
            // A point whose series names no resource still counts for its day, but for no service.
            // A resource that is not in the list goes under its raw id.
            if (resource) {
                const auto named = names.find(*resource);
                perService.add(named == names.end() ? *resource : named->second, *value);
            }
        }
    }

    std::vector<DailySpend> daily = detail::LocalDays::series(localDays.window(now, days), perDay);
    double windowValue = 0;
    for (DailySpend& day : daily) {
        // Days are rounded before they are added up, so the window total agrees with the days
        // shown: 1.004 and 2.004 become 1.00 and 2.00 and give 3.00, where the raw sum 3.008 would
        // give 3.01. "USD" is passed for its two decimal places; the values are gigabytes.
        day.value = Money::round(day.value, "USD");
        windowValue += day.value;
    }
    const double todayValue = Money::round(detail::LocalDays::sum(perDay, localDays.today(now)), "USD");
    return SpendSummary(UsageUnit::requests, todayValue, 0, Money::round(windowValue, "USD"), 0,
                        std::max<int64_t>(days, 1), perService.top(), "Top service", std::move(daily),
                        "Render's bandwidth metrics, in gigabytes", false, false, false, std::nullopt, "USD");
}

UsageSnapshot RenderStrategy::fetch(const FetchContext& context) const {
    const std::string key =
        context.requireSecret([] { return ProviderError::missingCredentials(provider, "Paste a Render API key."); });
    const ProviderHTTP::Headers headers{{"Authorization", "Bearer " + key}, {"Accept", "application/json"}};

    const URL servicesURL = urlWithQuery(RenderDescriptor::servicesURL(),
                                         {{"limit", std::to_string(RenderDescriptor::serviceLimit)}}, "services");
    const std::vector<Service> listed = services(sendExpectingOK(context, ProviderHTTP::get(servicesURL, headers, 15)));
    // Without this stop the bandwidth request would go out with no resource parameter at all.
    if (listed.empty()) {
        throw ProviderError::notAvailable(provider, "this key can see no services");
    }

    // A window of zero or fewer days is read as one day, for the request's start and for the
    // summary alike.
    const int64_t days = std::max<int64_t>(context.windowDays, 1);
    const Calendar calendar = Calendar::tallywick();
    const detail::LocalDays localDays(calendar);
    std::vector<URLQueryItem> query{{"startTime", ISO8601::string(localDays.windowStart(context.now, days))},
                                    {"endTime", ISO8601::string(context.now)}};
    // The limit parameter only asks the service for a short list, so the cap is applied again
    // here: 30 listed services would give 25 resource parameters, while the identity text below
    // would still say 30.
    const std::size_t asked = std::min(listed.size(), RenderDescriptor::serviceLimit);
    for (std::size_t i = 0; i < asked; ++i) {
        query.emplace_back("resource", listed[i].id);
    }
    const URL bandwidthURL = urlWithQuery(RenderDescriptor::bandwidthURL(), std::move(query), "bandwidth");
    const HTTPResponse bandwidth = sendExpectingOK(context, ProviderHTTP::get(bandwidthURL, headers, 15));

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::render;
    snapshot.spendSummary = context.windowSummary(summarize(bandwidth, listed, days, context.now, calendar));
    // The account's figure is the window total, not today's value. It is read back from the
    // finished summary so that the two cannot differ.
    snapshot.used = snapshot.spendSummary->windowValue;
    snapshot.unit = UsageUnit::requests;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{std::nullopt, std::to_string(listed.size()) + " services", std::nullopt};
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
