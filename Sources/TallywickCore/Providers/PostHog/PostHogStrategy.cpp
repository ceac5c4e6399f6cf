// The PostHog fetch: the target, the query on each host in turn, and the daily sums of its rows.
#include "Providers/PostHog/PostHogStrategy.hpp"

#include "Foundation/JSONEncoder.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/PostHog/PostHogDescriptor.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/NumericText.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Shared/TrafficDays.hpp"
#include "Providers/Shared/TrimmedCredential.hpp"
#include "Support/Model/JSONNumber.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace tw {
namespace {

// Works out which project to read and where, runs one fixed query there and turns the rows into
// daily traffic. target reduces the pasted text to a project id and an ordered list of hosts;
// fetch tries those in turn with the same body, using queryURL for each address, and gives the
// first 200 reply to summarize. The constants here are shared by the functions below: provider
// names the errors, and figureIDs has to match the ids under which summarize stores and lists its
// figures.
const std::string provider(PostHogDescriptor::providerName);
const std::array<std::string, 2> figureIDs{"pageviews", "sessions"};

// The dot is part of the test so that only whole labels match: x.eu.posthog.com is under
// eu.posthog.com, but myeu.posthog.com is not.
bool isOrUnder(const std::string& host, std::string_view domain) {
    return host == domain || host.ends_with("." + std::string(domain));
}

// Expects a lower-cased host, which target supplies. The former app host has to match exactly, and
// the bare base domain names no region, so it gives nothing.
std::optional<std::vector<std::string>> regionOf(const std::string& host) {
    if (isOrUnder(host, PostHogDescriptor::usHost) || host == PostHogDescriptor::formerAppHost) {
        return std::vector<std::string>{std::string(PostHogDescriptor::usHost)};
    }
    if (isOrUnder(host, PostHogDescriptor::euHost)) {
        return std::vector<std::string>{std::string(PostHogDescriptor::euHost)};
    }
    return std::nullopt;
}

// The component after the first "project" one, when it is a numeric id.
std::optional<std::string> projectOf(const URL& address) {
    // /project/12345/insights gives 12345. Only the first "project" is considered, so
    // /project/new/project/7 gives nothing.
    const std::vector<std::string> components = address.pathComponents();
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (components[i] != "project") {
            continue;
        }
        if (i + 1 < components.size() && detail::isNumericText(components[i + 1])) {
            return components[i + 1];
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::string bodyText(const HTTPResponse& response) {
    return std::string(reinterpret_cast<const char*>(response.body.data()), response.body.size());
}

} // namespace

std::optional<PostHogStrategy::Target> PostHogStrategy::target(std::string_view text) {
    const std::string trimmed = Text::trimmed(text);
    // A bare number such as 12345 has neither scheme nor host, so it falls through to the numeric
    // test below.
    if (const std::optional<URL> address = URL::make(trimmed); address && address->scheme() && address->host()) {
        // A text with a host is judged by it alone and never read as a bare id.
        const std::optional<std::vector<std::string>> hosts = regionOf(Text::lowercased(*address->host()));
        std::optional<std::string> project = projectOf(*address);
        if (!hosts || !project) {
            return std::nullopt;
        }
        return Target{*hosts, std::move(*project)};
    }
    if (detail::isNumericText(trimmed)) {
        // Digits alone name no region, so both hosts are listed. fetch follows this order, which
        // puts the US region first.
        return Target{{std::string(PostHogDescriptor::usHost), std::string(PostHogDescriptor::euHost)}, trimmed};
    }
    return std::nullopt;
}

std::optional<URL> PostHogStrategy::queryURL(std::string_view host, std::string_view project) {
    URLComponents components;
    components.scheme = "https";
    components.host = std::string(host);
    components.setPath("/api/projects");
    // One segment whatever the id holds, so it can neither add a level nor start a query.
    if (!components.appendPathSegment(project) || !components.appendPathSegment("query") ||
        !components.setPercentEncodedPath(components.percentEncodedPath() + "/")) {
        return std::nullopt;
    }
    return components.url();
}

// Takes no argument because nothing the user typed enters the query; the project is named by the
// address alone. That lets fetch reuse one body for both regions.
std::string PostHogStrategy::requestBody() {
    nlohmann::ordered_json body;
    body["query"] = {{"kind", "HogQLQuery"}, {"query", std::string(hogQL)}};
    body["name"] = "Tallywick daily visitors";
    return JSONEncoder().encode(body);
}

SpendSummary PostHogStrategy::summarize(const HTTPResponse& response, Date now) {
    const std::optional<JSONValue> body = JSONValue::parse(bodyText(response));
    if (!body || !body->isObject()) {
        throw ProviderError::parseFailed(provider, "the response was not a JSON object");
    }
    const detail::LocalDays localDays;
    detail::TrafficDays sums;
    const std::optional<JSONValue> results = body->value("results");
    // Points into results, which therefore has to outlive the loop over the rows.
    const nlohmann::json* rows = results ? &results->json() : nullptr;
    // A single element that is not an array makes the whole table unreadable, and the summary then
    // holds zeros. An array that is merely too short is skipped on its own further down.
    const bool rowsReadable = rows != nullptr && rows->is_array() &&
                              std::all_of(rows->begin(), rows->end(), [](const auto& row) { return row.is_array(); });
    if (rowsReadable) {
        for (const nlohmann::json& row : *rows) {
            // The columns are read by position as day, visitors, page views and sessions, so they
            // have to keep the order the query selects. ["2026-01-05T00:00:00", 10, 40, 12] counts
            // 10 visitors, 40 views and 12 sessions for 5 January.
            if (row.size() < 4 || !row[0].is_string()) {
                continue;
            }
            // Days may come as dates or as date-times; the date part names the local day.
            const std::optional<Date> day =
                localDays.dayFromDashedKey(Text::prefixCharacters(row[0].get_ref<const std::string&>(), 10));
            if (!day) {
                continue;
            }
            // An unreadable number counts as 0 and the rest of the row is still used.
            sums.addVisitors(*day, JSONNumber::parse(row[1]).value_or(0));
            sums.addFigure(*day, "pageviews", JSONNumber::parse(row[2]).value_or(0));
            sums.addFigure(*day, "sessions", JSONNumber::parse(row[3]).value_or(0));
        }
    }
    // The query reaches back 30 times 24 hours, which can touch a 31st day; only 30 are reported.
    std::vector<DailySpend> daily = sums.series(localDays.window(now, 30), figureIDs);
    using Kind = SpendMetric::Kind;
    const std::vector<SpendMetric> metrics{{"pageviews", "Page views", 0, Kind::count, std::nullopt},
                                           {"sessions", "Sessions", 0, Kind::count, std::nullopt}};
    return detail::trafficSummary(std::move(daily), sums.visitors(localDays.today(now)), 30, metrics,
                                  "PostHog's query API, daily unique visitors");
}

UsageSnapshot PostHogStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret([] {
        return ProviderError::missingCredentials(provider,
                                                 "Paste a PostHog personal API key with the Query Read scope.");
    });
    const std::optional<std::string> projectText = detail::trimmedCredential(context.secondarySecret);
    const std::optional<Target> found = projectText ? target(*projectText) : std::nullopt;
    // An absent project and one that target refuses end in the same hint, before anything is sent.
    if (!found) {
        throw ProviderError::missingCredentials(provider, "Paste your project's URL, like " +
                                                              std::string(PostHogDescriptor::exampleProjectAddress) +
                                                              ", or its id.");
    }

    const std::string body = requestBody();
    std::optional<ProviderError> lastError;
    for (const std::string& host : found->hosts) {
        const std::optional<URL> url = queryURL(host, found->project);
        // Skips this host without recording an error. If no host yields an address, the
        // notAvailable error at the end is what the caller sees.
        if (!url) {
            continue;
        }
        const HTTPResponse response = context.send(ProviderHTTP::post(
            *url, std::vector<uint8_t>(body.begin(), body.end()), {{"Authorization", "Bearer " + key}}, timeout));
        // The first 200 settles the matter: if summarize throws on its body, the error leaves
        // fetch and the other region is not tried.
        if (response.statusCode == 200) {
            return detail::trafficSnapshot(context, ProviderID::posthog, id(), summarize(response, context.now),
                                           provider);
        }
        ProviderError error = ProviderHTTP::mapStatus(provider, response, context.now);
        // A key or project unknown in one region may belong to the other; anything else is final.
        const int64_t status = response.statusCode;
        // For a bare id, a 404 from the US host leads on to the EU one, while a 500 is thrown at
        // once. A pasted address has a single host, so its 404 simply ends the loop.
        if (status != 401 && status != 403 && status != 404) {
            throw error;
        }
        lastError = std::move(error);
    }
    // The last refusal is the one reported: 403 from the US and then 404 from the EU surfaces as
    // the 404.
    if (lastError) {
        throw *lastError;
    }
    throw ProviderError::notAvailable(provider, "no region answered for that project");
}

} // namespace tw
