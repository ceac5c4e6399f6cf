// The Browserbase fetch: key check, the project (pinned or the only one listed), the usage read,
// and the snapshot of browser minutes with proxy gigabytes beside them.
#include "Providers/Browserbase/BrowserbaseStrategy.hpp"
#include "Providers/AccountSettings.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"
#include "Providers/Browserbase/BrowserbaseDescriptor.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Turns an API key and at most two GET requests into one usage snapshot. `fetch` obtains the key
// first, then gets a project from `resolveProject`: either the override, or the answer to the list
// request as judged by `onlyProject`. The project's id builds the address of the usage request,
// whose JSON supplies the minutes and, when positive, a proxy window. Both requests go through
// `sendExpectingSuccess`, so within a fetch the parsing steps see 200 answers only. The steps
// share no state beyond the context, the key and this provider name, which goes into the errors
// raised here.
const std::string& provider() {
    static const std::string name(BrowserbaseDescriptor::providerName);
    return name;
}

// Only 200 counts as success: another 2xx status, such as 204, is mapped to an error too, since
// the callers need a body to read.
HTTPResponse sendExpectingSuccess(const FetchContext& context, const URL& url, const std::string& key) {
    HTTPResponse response = context.send(
        ProviderHTTP::get(url, {{"X-BB-API-Key", key}, {"Accept", "application/json"}}, BrowserbaseStrategy::timeout));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider(), response, context.now);
    }
    return response;
}

} // namespace

BrowserbaseStrategy::Project BrowserbaseStrategy::onlyProject(const HTTPResponse& response) {
    const std::optional<nlohmann::json> parsed =
        detail::parseJSON(std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
    const bool listOfObjects =
        parsed && parsed->is_array() && !parsed->empty() &&
        std::all_of(parsed->begin(), parsed->end(), [](const nlohmann::json& element) { return element.is_object(); });
    // The first element's id is checked before the count, so two projects whose first has no
    // string id are reported as none visible. A present id also implies that the body parsed,
    // which is what allows `parsed` to be dereferenced from here on.
    std::optional<std::string> projectID = listOfObjects ? BalanceJSON::string(parsed->front(), "id") : std::nullopt;
    if (!projectID) {
        throw ProviderError::notAvailable(provider(), "no project is visible to this key");
    }
    if (parsed->size() > 1) {
        throw ProviderError::notAvailable(provider(), "this key sees " +
                                                          NumberText::integer(static_cast<int64_t>(parsed->size())) +
                                                          " projects. Set the project override to pick one");
    }
    return Project{std::move(*projectID), BalanceJSON::string(parsed->front(), "name")};
}

// 1,234,567,890 bytes are 1.23456789 GB; times 100 and rounded that is 123, so the result is 1.23.
// 4,000,000 bytes round to 0.
double BrowserbaseStrategy::gigabytes(double bytes) {
    return std::round(bytes / 1'000'000'000 * 100) / 100;
}

BrowserbaseStrategy::Project BrowserbaseStrategy::resolveProject(const FetchContext& context, const std::string& key) {
    if (std::optional<std::string> pinned = AccountSettings::readable(
            BrowserbaseDescriptor::descriptor(), BrowserbaseDescriptor::projectOverrideKey, context.overrides)) {
        // No list was read for a pinned project, so it has no name and the snapshot's identity
        // goes without one. The id is not checked here; `usageURL` refuses an unfit one in
        // `fetch`.
        return Project{std::move(*pinned), std::nullopt};
    }
    const std::optional<URL>& url = BrowserbaseDescriptor::projectsURL();
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the projects URL");
    }
    return onlyProject(sendExpectingSuccess(context, *url, key));
}

UsageSnapshot BrowserbaseStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider(), "Paste a Browserbase API key."); });

    Project project = resolveProject(context, key);
    const std::optional<URL> url = BrowserbaseDescriptor::usageURL(project.id);
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the usage URL");
    }
    const HTTPResponse response = sendExpectingSuccess(context, *url, key);
    const BalanceJSON::Object usage = BalanceJSON::object(response, provider());
    const double minutes =
        BalanceJSON::require(BalanceJSON::number(usage, "browserMinutes"), provider(), "browserMinutes");

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::browserbase;
    snapshot.used = minutes;
    snapshot.unit = UsageUnit::credits;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{std::nullopt, std::move(project.name), "Browser minutes"};
    // Proxy traffic is optional where the minutes are required: when it is absent, zero or
    // negative the snapshot just has no proxy window. The test is on the raw bytes, before
    // rounding.
    if (const std::optional<double> bytes = BalanceJSON::number(usage, "proxyBytes"); bytes && *bytes > 0) {
        snapshot.extraWindows.push_back(NamedWindow{"proxy", "Proxy traffic, GB", gigabytes(*bytes), std::nullopt,
                                                    UsageUnit::credits, std::nullopt});
    }
    return snapshot;
}

} // namespace tw
