// The Mixpanel fetch: the target, two segmentation queries and their counts per day.
#include "Providers/Mixpanel/MixpanelStrategy.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Mixpanel/MixpanelDescriptor.hpp"
#include "Providers/Shared/BasicCredentials.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/Shared/NumericText.hpp"
#include "Providers/Shared/ObjectBody.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Shared/TrafficDays.hpp"
#include "Providers/Shared/TrimmedCredential.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/JSONNumber.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <array>
#include <utility>
#include <vector>

namespace tw {
namespace {

// Turns a pasted username and project into two segmentation queries and folds the answers into
// daily traffic. target splits the text, asks project which piece names a project and takes the
// other as the username. fetch then builds a URL per query type and sends it through expectOK,
// counts reduces each answer to a total per day, and summarize merges the two maps. The parsing
// helpers report failure as an absent value, which fetch turns into a credentials error.
const std::string provider(MixpanelDescriptor::providerName);
const std::string targetHint = "Enter the service account username, a space, then the project URL or id.";

// Splits at commas and whitespace and drops empty pieces, so "name, 123" gives "name" and "123".
// It walks code points rather than bytes, which keeps a multi-byte character whole.
std::vector<std::string> piecesOf(std::string_view text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (const char32_t c : Text::codePoints(text)) {
        if (c == U',' || Text::isWhitespaceOrNewline(c)) {
            if (!piece.empty()) {
                pieces.push_back(std::move(piece));
                // A moved-from string has an unspecified value, so it is cleared before the next
                // piece is collected.
                piece.clear();
            }
            continue;
        }
        piece += Text::fromCodePoint(c);
    }
    // The last piece usually has no separator after it and would be lost without this step.
    if (!piece.empty()) {
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// Reads the short form: "EU:12345" gives the EU host and 12345, as the key is lower-cased first. A
// full address comes through here too; its "https" is no region key, so the result is absent and
// project goes on to try it as an address.
std::optional<MixpanelStrategy::Project> regionPrefixed(const std::string& piece) {
    const std::size_t colon = piece.find(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    const auto& regions = MixpanelDescriptor::regions();
    const auto region = regions.find(Text::lowercased(std::string_view(piece).substr(0, colon)));
    const std::string id = piece.substr(colon + 1);
    if (region == regions.end() || !detail::isNumericText(id)) {
        return std::nullopt;
    }
    return MixpanelStrategy::Project{region->second, id};
}

std::optional<MixpanelStrategy::Project> projectAddress(const std::string& piece) {
    const std::optional<URL> address = URL::make(piece);
    const std::optional<std::string> rawHost = address ? address->host() : std::nullopt;
    if (!rawHost) {
        return std::nullopt;
    }
    std::string host = Text::lowercased(*rawHost);
    if (host == "www." + std::string(MixpanelDescriptor::usHost)) {
        host = std::string(MixpanelDescriptor::usHost);
    }
    // The host must equal a table entry exactly. It is where the username and secret will be sent,
    // so a name that merely resembles one is refused.
    bool isRegionHost = false;
    for (const auto& [key, regionHost] : MixpanelDescriptor::regions()) {
        isRegionHost = isRegionHost || regionHost == host;
    }
    if (!isRegionHost) {
        return std::nullopt;
    }
    // Only the first "project" component counts, even when a later one is followed by digits.
    const std::vector<std::string> components = address->pathComponents();
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (components[i] == "project") {
            // The bound is tested first because an address may end right at "project".
            if (i + 1 < components.size() && detail::isNumericText(components[i + 1])) {
                return MixpanelStrategy::Project{host, components[i + 1]};
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

HTTPResponse expectOK(const FetchContext& context, const HTTPRequest& request) {
    HTTPResponse response = context.send(request);
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    return response;
}

} // namespace

// Tries the forms in turn: a bare number means the US region, then a region prefix, then an
// address. An absent result is not an error by itself; target uses it to recognise the piece that
// is the username.
std::optional<MixpanelStrategy::Project> MixpanelStrategy::project(std::string_view piece) {
    const std::string trimmed = Text::trimmed(piece);
    if (detail::isNumericText(trimmed)) {
        return Project{std::string(MixpanelDescriptor::usHost), trimmed};
    }
    if (std::optional<Project> prefixed = regionPrefixed(trimmed)) {
        return prefixed;
    }
    return projectAddress(trimmed);
}

std::optional<MixpanelStrategy::Target> MixpanelStrategy::target(std::string_view text) {
    // Besides guarding the split into code points, this check is what lets fetch blame the secret
    // when the authorization header cannot be built.
    if (!Text::isValidUTF8(text)) {
        return std::nullopt;
    }
    std::vector<std::string> pieces = piecesOf(text);
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    // Both pieces are tested so that either order works, and exactly one may be a project. "name
    // 123" and "123 name" give the same target, while "123 456" is ambiguous and gives none.
    const std::optional<Project> first = project(pieces[0]);
    const std::optional<Project> second = project(pieces[1]);
    if (first && !second) {
        return Target{std::move(pieces[1]), first->host, first->id};
    }
    if (second && !first) {
        return Target{std::move(pieces[0]), second->host, second->id};
    }
    return std::nullopt;
}

std::optional<URL> MixpanelStrategy::segmentationURL(const Target& target, std::string_view type, std::string_view from,
                                                     std::string_view to) {
    URLComponents components;
    components.scheme = "https";
    components.host = target.host;
    components.setPath("/api/query/segmentation");
    // The daily unit matters to counts, which reads the keys of a series as single dates. Only the
    // type differs between the two queries.
    components.queryItems = std::vector<URLQueryItem>{
        {"project_id", target.project},
        {"event", "$mp_web_page_view"},
        {"from_date", std::string(from)},
        {"to_date", std::string(to)},
        {"unit", "day"},
        {"type", std::string(type)},
    };
    return components.url();
}

// Walks data, then values, then each event's series of date and count. A body without data or
// values gives an empty map rather than an error, so it counts as no traffic.
std::map<Date, double> MixpanelStrategy::counts(const HTTPResponse& response) {
    const JSONValue body = detail::objectBody(response, provider);
    std::map<Date, double> byDay;
    const std::optional<JSONValue> data = body.object("data");
    const std::optional<JSONValue> values = data ? data->object("values") : std::nullopt;
    if (!values) {
        return byDay;
    }
    for (const auto& [name, series] : values->json().items()) {
        if (!series.is_object()) {
            continue;
        }
        for (const auto& [key, count] : series.items()) {
            // Keys are dates, sometimes with a time after them; the date names the local day.
            if (const std::optional<Date> day = ISO8601::parse(Text::prefixCharacters(key, 10))) {
                // Counts are added, not assigned, because two series or two keys can fall on the
                // same day: 40 and 2 make 42. A count that cannot be read adds 0 but still enters
                // the day in the map.
                byDay[*day] += JSONNumber::parse(count).value_or(0);
            }
        }
    }
    return byDay;
}

SpendSummary MixpanelStrategy::summarize(const std::map<Date, double>& visitors,
                                         const std::map<Date, double>& pageviews, Date now, int64_t days) {
    const detail::LocalDays localDays;
    detail::TrafficDays sums;
    // The maps are added separately, so a day found in only one of them still contributes its
    // figure.
    for (const auto& [day, count] : visitors) {
        sums.addVisitors(day, count);
    }
    for (const auto& [day, count] : pageviews) {
        sums.addFigure(day, "pageviews", count);
    }
    // This id must match the one given to addFigure above and the one in the metric below, as it
    // ties the stored figure to its label.
    const std::array<std::string, 1> figureIDs{"pageviews"};
    std::vector<DailySpend> daily = sums.series(localDays.window(now, days), figureIDs);
    const std::vector<SpendMetric> metrics{{"pageviews", "Page views", 0, SpendMetric::Kind::count, std::nullopt}};
    return detail::trafficSummary(std::move(daily), sums.visitors(localDays.today(now)), days, metrics,
                                  "Mixpanel's segmentation query, daily unique users");
}

UsageSnapshot MixpanelStrategy::fetch(const FetchContext& context) const {
    // Made before it is needed because two places throw it: a missing secret here and a header
    // that cannot be built further down.
    const ProviderError noSecret =
        ProviderError::missingCredentials(provider, "Paste a Mixpanel service account secret.");
    const std::string secret = context.requireSecret(noSecret);
    const std::optional<std::string> second = detail::trimmedCredential(context.secondarySecret);
    // A missing second field and one that cannot be read end in the same hint, since the cure is
    // the same.
    const std::optional<Target> found = second ? target(*second) : std::nullopt;
    if (!found) {
        throw ProviderError::missingCredentials(provider, targetHint);
    }

    const detail::LocalDays localDays;
    const int64_t days = context.daysToFetch();
    // Both ends of the range come from the context's time, which is also passed to summarize. The
    // dates asked for and the days summed therefore agree even if midnight passes during the
    // requests.
    const std::string from = localDays.dashedKey(localDays.windowStart(context.now, days));
    const std::string to = localDays.dashedKey(localDays.today(context.now));
    const std::optional<std::string> authorization = BasicCredentials::header(found->username, secret);
    if (!authorization) {
        // The username passed the UTF-8 check with the field, so only the secret can be at fault.
        throw noSecret;
    }

    // Unique users first, then every page view; a failure of either ends the fetch.
    std::array<std::map<Date, double>, 2> answers;
    // The position of a type decides its slot in answers: slot 0 is passed to summarize as
    // visitors and slot 1 as page views. Changing the order here means changing that call too.
    const std::array<const char*, 2> types{"unique", "general"};
    for (std::size_t i = 0; i < types.size(); ++i) {
        const std::optional<URL> url = segmentationURL(*found, types[i], from, to);
        if (!url) {
            throw ProviderError::missingCredentials(provider, "That project id could not be read.");
        }
        // The second request goes out only after the first has been answered and read.
        answers[i] = counts(expectOK(
            context,
            ProviderHTTP::get(*url, {{"Authorization", *authorization}, {"Accept", "application/json"}}, timeout)));
    }
    return detail::trafficSnapshot(context, ProviderID::mixpanel, id(),
                                   summarize(answers[0], answers[1], context.now, days), provider);
}

} // namespace tw
