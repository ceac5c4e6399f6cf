// The Neon fetch: key check, the project id (pinned or chosen from the list), the project detail,
// and the snapshot of compute seconds against the quota.
#include "Providers/Neon/NeonStrategy.hpp"

#include "Foundation/Text.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Neon/NeonDescriptor.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/LettersAndNumbers.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <vector>

#include <utility>

namespace tw {

namespace {

// Turns an API key into a usage snapshot with at most two requests, made one after the other. The
// project id comes either from the account's pin or from the listed projects, and it then forms
// the address of the detail request. The detail reply is read into a Project, whose values fill
// the snapshot. Failures leave as exceptions carrying the provider name returned here, so no
// partly filled snapshot reaches the caller.
const std::string& provider() {
    static const std::string name(NeonDescriptor::providerName);
    return name;
}

ProviderError noProjects() {
    return ProviderError::notAvailable(provider(), "this key can see no projects");
}

// "projects" when it is an array whose every element is an object; otherwise no projects.
std::vector<const nlohmann::json*> listedProjects(const BalanceJSON::Object& root) {
    // These pointers refer into the caller's parsed root, so root must outlive the returned
    // vector.
    std::vector<const nlohmann::json*> projects;
    const nlohmann::json* list = BalanceJSON::walk(&root, {"projects"});
    if (list == nullptr || !list->is_array()) {
        return projects;
    }
    for (const nlohmann::json& element : *list) {
        if (!element.is_object()) {
            // One element of another type discards those already collected too, so firstProjectID
            // reports no projects instead of choosing from part of a list.
            return {};
        }
        projects.push_back(&element);
    }
    return projects;
}

// Tries the name first and falls back to the id when the name is missing or different. A project
// without a string id compares as an empty optional, which never equals a pin.
bool matchesPin(const nlohmann::json& project, const std::string& pin) {
    const std::optional<std::string> name = BalanceJSON::string(project, "name");
    if (name && Text::caseInsensitiveEquals(*name, pin)) {
        return true;
    }
    // Ids are compared byte for byte.
    return BalanceJSON::string(project, "id") == pin;
}

HTTPResponse sendExpectingSuccess(const FetchContext& context, const URL& url, const ProviderHTTP::Headers& headers) {
    HTTPResponse response = context.send(ProviderHTTP::get(url, headers, NeonStrategy::timeout));
    // Only 200 counts as success. Another 2xx status, such as 204, is also handed to mapStatus and
    // thrown, so callers can go straight to reading the body.
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider(), response, context.now);
    }
    return response;
}

} // namespace

bool NeonStrategy::isProjectIDPin(std::string_view pin) {
    // A blank override arrives here as an empty string after trimming, and the false result sends
    // projectID on to the list.
    if (pin.empty()) {
        return false;
    }
    // "-" is a character of its own, so the pieces between hyphens must be letters and numbers.
    size_t start = 0;
    // Checks one piece per turn. For "ab-12" the hyphen is at 2, so "ab" is checked and start
    // becomes 3; no further hyphen is found, "12" is checked as the rest, and the result is true.
    while (true) {
        const size_t hyphen = pin.find('-', start);
        if (!detail::isLettersAndNumbers(
                pin.substr(start, hyphen == std::string_view::npos ? hyphen : hyphen - start))) {
            return false;
        }
        if (hyphen == std::string_view::npos) {
            return true;
        }
        // After a trailing hyphen, start equals the length of the pin. Both find and substr accept
        // that position, so the last piece is simply empty and nothing is thrown.
        start = hyphen + 1;
    }
}

std::string NeonStrategy::firstProjectID(const HTTPResponse& response, const std::optional<std::string>& pinned) {
    // Kept in a local for the whole method because the project pointers below point into it.
    const BalanceJSON::Object root = BalanceJSON::object(response, provider());
    const std::vector<const nlohmann::json*> projects = listedProjects(root);
    if (projects.empty()) {
        throw noProjects();
    }
    // The default, which stays in place when the pin is absent, blank or matches nothing. The
    // empty list has already been thrown out, so front() is valid.
    const nlohmann::json* chosen = projects.front();
    if (pinned) {
        const std::string pin = Text::trimmed(*pinned);
        if (!pin.empty()) {
            // List order decides between several matches: if the first project is named "abc" and
            // the second has the id "abc", the pin "abc" picks the first.
            const auto match = std::find_if(projects.begin(), projects.end(),
                                            [&](const nlohmann::json* project) { return matchesPin(*project, pin); });
            if (match != projects.end()) {
                chosen = *match;
            }
        }
    }
    // Only the chosen project is examined. When its id is missing or empty the fetch fails, and no
    // other listed project is tried in its place.
    std::optional<std::string> chosenID = BalanceJSON::string(*chosen, "id");
    if (!chosenID || chosenID->empty()) {
        throw noProjects();
    }
    return std::move(*chosenID);
}

NeonStrategy::Project NeonStrategy::project(const HTTPResponse& response) {
    const BalanceJSON::Object root = BalanceJSON::object(response, provider());
    const nlohmann::json* detail = BalanceJSON::walk(&root, {"project"});
    if (detail == nullptr || !detail->is_object()) {
        throw ProviderError::parseFailed(provider(), "the response carried no project");
    }
    Project result;
    result.computeSeconds = BalanceJSON::number(detail, "compute_time_seconds").value_or(0);
    result.activeSeconds = BalanceJSON::number(detail, "active_time_seconds");
    // A missing, zero or negative quota leaves the field empty, and fetch then sets neither a
    // limit nor a remaining amount.
    if (const auto quota = BalanceJSON::number(detail, "settings", "quota", "compute_time_seconds");
        quota && *quota > 0) {
        result.quota = quota;
    }
    result.periodEnd = ISO8601::parse(BalanceJSON::string(detail, "consumption_period_end"));
    result.name = BalanceJSON::string(detail, "name");
    result.plan = BalanceJSON::string(detail, "owner", "subscription_type");
    return result;
}

// Settles the id with as few requests as possible. The pin "my-app" has the form of an id and is
// returned without a request, while "my app" contains a space, so the list is fetched and searched
// for it.
std::string NeonStrategy::projectID(const ProviderHTTP::Headers& headers, const FetchContext& context) {
    std::optional<std::string> pinned;
    if (const auto found = context.overrides.find(std::string(NeonDescriptor::projectOverrideKey));
        found != context.overrides.end()) {
        // The pin is kept as typed, since firstProjectID does its own trimming before it compares.
        pinned = found->second;
        std::string trimmed = Text::trimmed(found->second);
        if (isProjectIDPin(trimmed)) {
            return trimmed;
        }
    }
    const std::optional<URL>& url = NeonDescriptor::projectsURL();
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the projects URL");
    }
    return firstProjectID(sendExpectingSuccess(context, *url, headers), pinned);
}

UsageSnapshot NeonStrategy::fetch(const FetchContext& context) const {
    // Comes before anything is sent, so a missing key ends the fetch without a request.
    const std::string key =
        context.requireSecret([] { return ProviderError::missingCredentials(provider(), "Paste a Neon API key."); });
    const ProviderHTTP::Headers headers{{"Authorization", "Bearer " + key}, {"Accept", "application/json"}};

    const std::string chosenID = projectID(headers, context);
    const std::optional<URL> url = NeonDescriptor::projectURL(chosenID);
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the project URL for " + chosenID);
    }
    // Not const, because the name and plan are moved out of it when the identity is filled.
    Project read = project(sendExpectingSuccess(context, *url, headers));

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::neon;
    snapshot.used = read.computeSeconds;
    snapshot.limit = read.quota;
    if (read.quota) {
        // Use beyond the quota shows as nothing left, not as a negative amount: 5000 seconds used
        // of 3600 gives -1400, which is raised to 0.
        snapshot.remaining = std::max(*read.quota - read.computeSeconds, 0.0);
    }
    snapshot.unit = UsageUnit::percent;
    snapshot.resetsAt = read.periodEnd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{std::nullopt, std::move(read.name), std::move(read.plan)};
    // A reply without an active time adds no window, which keeps "not reported" apart from a
    // reported zero.
    if (read.activeSeconds) {
        snapshot.extraWindows.push_back(NamedWindow{"active-time", "Active time", *read.activeSeconds, std::nullopt,
                                                    UsageUnit::requests, read.periodEnd});
    }
    // A negative compute figure beside a huge quota overflows the difference.
    return detail::requireFiniteSnapshot(std::move(snapshot), provider());
}

} // namespace tw
