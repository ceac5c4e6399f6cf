// The RevenueCat fetch: key, project, the window's and today's proceeds, the overview figures.
#include "Providers/RevenueCat/RevenueCatStrategy.hpp"
#include "Providers/AccountSettings.hpp"

#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/RevenueCat/RevenueCatDescriptor.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/BestEffort.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <utility>

namespace tw {
namespace {

// Reads the proceeds of one RevenueCat project and packs them into a snapshot. The fetch settles
// on a project first, since its id is part of the later addresses, then asks the revenue metric
// twice, for the window and for today, and asks for the overview figures last. A failure in the
// project or revenue steps ends the fetch, while the overview is wrapped in bestEffort as an
// extra. Addresses that contain a project id are built through projectURL, which refuses an id
// that could alter the path. Nothing is kept between fetches.
const std::string provider(RevenueCatDescriptor::providerName);
constexpr double timeout = 15;

std::string projectsAddress() {
    return "https://" + std::string(RevenueCatDescriptor::apiHost) + "/v2/projects";
}

// An id is put into the path as it is only when no character of it could change the address: every
// one unreserved, and not a segment that names the current or the parent folder.
bool isPlainSegment(std::string_view id) {
    // An id passes when percent-encoding leaves it as it was: "a/b" would come back changed and is
    // refused. The empty text, "." and ".." would pass that comparison, so they are ruled out
    // separately.
    return !id.empty() && id != "." && id != ".." && detail::percentEncodedUnreserved(id) == id;
}

std::optional<URL> projectURL(const std::string& project, std::string_view tail) {
    if (!isPlainSegment(project)) {
        return std::nullopt;
    }
    // The tail is appended as it stands, so it may bring its own query, as the one for the
    // overview does.
    return URL::make(projectsAddress() + "/" + project + std::string(tail));
}

HTTPResponse sendExpectingOK(const FetchContext& context, const URL& url, const ProviderHTTP::Headers& headers) {
    HTTPResponse response = context.send(ProviderHTTP::get(url, headers, timeout));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    return response;
}

// "P28D" gives "28": the period without its first and its last character.
std::string periodNumber(std::string_view period) {
    const std::size_t count = Text::characterCount(period);
    // Stops short periods such as "P" before the subtraction below, where the unsigned count minus
    // 2 would wrap around to a huge number.
    if (count <= 2) {
        return "";
    }
    const std::string first = Text::firstCharacter(period);
    // The substring is cut by the byte size of the first character, the prefix by characters. For
    // "P28D" the count is 4, the rest is "28D", and its first 2 characters are "28".
    return Text::prefixCharacters(period.substr(first.size()), count - 2);
}

std::optional<SpendMetric> overviewMetric(const nlohmann::json& item) {
    const std::optional<std::string> id = BalanceJSON::string(item, "id");
    const std::optional<std::string> name = BalanceJSON::string(item, "name");
    const std::optional<double> value = BalanceJSON::number(item, "value");
    // The proceeds come from the revenue metric, which answers for the chosen window.
    if (!id || !name || !value || *id == "revenue") {
        return std::nullopt;
    }
    // A missing period is read as "P0D", which adds nothing to the title.
    const std::string period = BalanceJSON::string(item, "period").value_or("P0D");
    const std::string days = periodNumber(period);
    // A metric named "New Customers" with period "P28D" becomes "New Customers (28d)". The metric
    // with id "mrr" keeps its plain name whatever its period.
    const std::string title = period == "P0D" || days.empty() || *id == "mrr" ? *name : *name + " (" + days + "d)";
    // A missing unit compares unequal to "$", so such a metric is shown as a count.
    const SpendMetric::Kind kind =
        BalanceJSON::string(item, "unit") == "$" ? SpendMetric::Kind::money : SpendMetric::Kind::count;
    return SpendMetric{*id, title, *value, kind, std::nullopt};
}

} // namespace

RevenueCatStrategy::Project RevenueCatStrategy::firstProject(const HTTPResponse& response) {
    const BalanceJSON::Object root = BalanceJSON::object(response, provider);
    const nlohmann::json* items = BalanceJSON::walk(&root, {"items"});
    // The tests run left to right, so the list is walked only once it is known to be an array. One
    // entry that is not an object rejects the whole list, even when the first entry is fine.
    const bool allObjects =
        items != nullptr && items->is_array() &&
        std::all_of(items->begin(), items->end(), [](const auto& item) { return item.is_object(); });
    std::optional<std::string> id;
    // all_of is true for an empty array, so emptiness needs its own test before front is called.
    if (allObjects && !items->empty()) {
        id = BalanceJSON::string(items->front(), "id");
    }
    if (!id) {
        throw ProviderError::notAvailable(provider,
                                          "this key can see no projects. Check it is a v2 key for the right account.");
    }
    // An id can only have been found after the tests above, so items is not null and has a first
    // entry here.
    return Project{std::move(*id), BalanceJSON::string(items->front(), "name")};
}

RevenueCatStrategy::Project RevenueCatStrategy::resolveProject(const FetchContext& context,
                                                               const ProviderHTTP::Headers& headers) {
    // A pinned id saves the list request but brings no name, so the snapshot then shows no project
    // name. Its characters are checked later, when projectURL builds an address from it.
    if (std::optional<std::string> pinned = AccountSettings::readable(
            RevenueCatDescriptor::descriptor(), RevenueCatDescriptor::projectOverrideKey, context.overrides)) {
        return Project{std::move(*pinned), std::nullopt};
    }
    const std::optional<URL> url = URL::make(projectsAddress());
    if (!url) {
        throw ProviderError::parseFailed(provider, "could not build the projects URL");
    }
    return firstProject(sendExpectingOK(context, *url, headers));
}

URL RevenueCatStrategy::revenueURL(const std::string& project, const std::string& from, const std::string& to) {
    std::optional<URL> url;
    if (const std::optional<URL> base = projectURL(project, "/metrics/revenue")) {
        URLComponents parts(*base);
        parts.queryItems = std::vector<URLQueryItem>{
            {"start_date", from}, {"end_date", to}, {"currency", "USD"}, {"revenue_type", "proceeds"}};
        url = parts.url();
    }
    // The address is still empty here when the id was refused or the parts did not form a URL. The
    // host is compared on the finished address, because the request sent there carries the key.
    if (!url || url->host() != RevenueCatDescriptor::apiHost) {
        throw ProviderError::parseFailed(provider, "could not build the revenue metric URL");
    }
    return *url;
}

double RevenueCatStrategy::amount(const HTTPResponse& response) {
    const BalanceJSON::Object root = BalanceJSON::object(response, provider);
    // The value is looked at before the currency, so a response lacking a value is a parseFailed
    // error in whatever currency it reports.
    const std::optional<double> value = BalanceJSON::number(root, "value");
    if (!value) {
        throw ProviderError::parseFailed(provider, "the revenue metric carried no value");
    }
    // A response that names no currency is taken as dollars, which is what the request asked for.
    // Uppercasing lets "usd" pass, while "eur" is refused and shown as "EUR".
    if (const std::optional<std::string> currency = BalanceJSON::string(root, "currency")) {
        const std::string code = Text::uppercased(*currency);
        if (code != "USD") {
            throw ProviderError::notAvailable(provider, "this project reports in " + code +
                                                            ", and this app does not convert currencies. Nothing "
                                                            "here would be right to add to a dollar total.");
        }
    }
    return *value;
}

std::vector<SpendMetric> RevenueCatStrategy::overviewMetrics(const HTTPResponse& response) {
    const BalanceJSON::Object root = BalanceJSON::object(response, provider);
    const nlohmann::json* items = BalanceJSON::walk(&root, {"metrics"});
    std::vector<SpendMetric> metrics;
    // A list of the wrong shape gives no metrics instead of an error. Within a good list, an item
    // that overviewMetric turns down is left out and the others are kept.
    if (items == nullptr || !items->is_array() ||
        !std::all_of(items->begin(), items->end(), [](const auto& item) { return item.is_object(); })) {
        return metrics;
    }
    for (const nlohmann::json& item : *items) {
        if (std::optional<SpendMetric> metric = overviewMetric(item)) {
            metrics.push_back(std::move(*metric));
        }
    }
    return metrics;
}

std::vector<SpendMetric> RevenueCatStrategy::overview(const FetchContext& context, const ProviderHTTP::Headers& headers,
                                                      const std::string& project) {
    const std::optional<URL> url = projectURL(project, "/metrics/overview?currency=USD");
    if (!url) {
        return {};
    }
    // Sent directly and not through sendExpectingOK, which would throw on a status that should
    // here only mean no figures.
    const HTTPResponse response = context.send(ProviderHTTP::get(*url, headers, timeout));
    if (response.statusCode != 200) {
        return {};
    }
    return overviewMetrics(response);
}

UsageSnapshot RevenueCatStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider, "Paste a RevenueCat v2 secret API key."); });
    const ProviderHTTP::Headers headers{{"Authorization", "Bearer " + key}, {"Accept", "application/json"}};
    const Project project = resolveProject(context, headers);

    const detail::LocalDays localDays;
    const Date today = localDays.today(context.now);
    const DateInterval window = context.windowRange();
    // The metric is asked by day keys, not by times, so the window's ends are brought to their
    // local days. If no day can be found, the time itself is used.
    const Date first = localDays.dayOf(window.start).value_or(window.start);
    // A window that ends in the future is asked for up to today only.
    const Date last = std::min(localDays.dayOf(window.end()).value_or(window.end()), today);
    const std::string todayKey = localDays.dashedKey(today);

    const double windowProceeds = amount(sendExpectingOK(
        context, revenueURL(project.id, localDays.dashedKey(first), localDays.dashedKey(last)), headers));
    // The same key as start and end asks for a single day.
    const double todayProceeds = amount(sendExpectingOK(context, revenueURL(project.id, todayKey, todayKey), headers));
    // Comes after both revenue requests, so that the figures the snapshot cannot do without are
    // already in hand when this extra is tried.
    std::optional<std::vector<SpendMetric>> metrics =
        detail::bestEffort([&] { return overview(context, headers, project.id); });

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::revenuecat;
    // The account's figure is today's proceeds; the window's proceeds go only into the summary
    // below.
    snapshot.used = todayProceeds;
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{std::nullopt, project.name, std::nullopt};
    // Today's proceeds are read on their own; the window decides whether they count as today's.
    snapshot.spendSummary = context.windowSummary(
        SpendSummary(UsageUnit::usd, todayProceeds, 0, windowProceeds, 0, std::max<int64_t>(context.windowDays, 1),
                     project.name, "Project", {}, "RevenueCat's revenue metric, as proceeds", false, false, false, true,
                     "USD", std::move(metrics)));
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
