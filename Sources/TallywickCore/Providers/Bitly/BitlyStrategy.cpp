// The Bitly fetch: token check, the organisation list and choice, the plan limits, and the
// snapshot with the headline limit and the others as extra windows.
#include "Providers/Bitly/BitlyStrategy.hpp"

#include "Foundation/Text.hpp"
#include "Providers/Bitly/BitlyDescriptor.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/CapitalizedWords.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>

#include <utility>

namespace tw {

namespace {

// Fetches one Bitly organisation's plan limits in two dependent requests and folds them into one
// snapshot. The private organization overload loads the list and the public one chooses from it;
// the chosen guid then forms the second address, whose reply limits() reads. One limit becomes the
// headline and those with other names become extra windows. The functions that read replies take
// only the response and plain values, so they work without a context. The name returned here is
// built once and carried by the errors thrown below.
const std::string& provider() {
    static const std::string name(BitlyDescriptor::providerName);
    return name;
}

// The member when it is an array whose every element is an object; otherwise no elements.
std::vector<const nlohmann::json*> objectsAt(const BalanceJSON::Object& root, std::string_view key) {
    // The pointers lead into the tree held by root, so root must outlive the returned vector. A
    // missing list, one of another type and an empty one all give the same empty result, and
    // callers cannot tell them apart.
    std::vector<const nlohmann::json*> objects;
    const nlohmann::json* list = BalanceJSON::walk(&root, {key});
    if (list == nullptr || !list->is_array()) {
        return objects;
    }
    for (const nlohmann::json& element : *list) {
        if (!element.is_object()) {
            return {};
        }
        objects.push_back(&element);
    }
    return objects;
}

// Expects a pin that is already trimmed and not empty, as an empty one would match an organisation
// whose name is empty. A pin "acme" matches the name "Acme", but "og1" does not match the guid
// "Og1". An organisation without a guid simply fails the last comparison.
bool matchesPin(const nlohmann::json& organization, const std::string& pin) {
    const std::optional<std::string> name = BalanceJSON::string(organization, "name");
    if (name && Text::caseInsensitiveEquals(*name, pin)) {
        return true;
    }
    // Guids are compared byte for byte.
    return BalanceJSON::string(organization, "guid") == pin;
}

// Both requests pass through here, so neither body is read unless the status is exactly 200; even
// another 2xx status ends in the mapped error.
HTTPResponse sendExpectingSuccess(const FetchContext& context, const URL& url, const ProviderHTTP::Headers& headers) {
    HTTPResponse response = context.send(ProviderHTTP::get(url, headers, BitlyStrategy::timeout));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider(), response, context.now);
    }
    return response;
}

} // namespace

BitlyStrategy::Organization BitlyStrategy::organization(const HTTPResponse& response,
                                                        const std::optional<std::string>& pinned) {
    const BalanceJSON::Object root = BalanceJSON::object(response, provider());
    const std::vector<const nlohmann::json*> organizations = objectsAt(root, "organizations");
    // Prepared up front because two cases share it: an empty list, and a chosen organisation
    // without a usable guid.
    const ProviderError none = ProviderError::notAvailable(provider(), "this token can see no organizations");
    if (organizations.empty()) {
        throw none;
    }
    // The list is not empty here, so front() is valid. This choice stands when there is no pin, a
    // blank one or one without a match.
    const nlohmann::json* chosen = organizations.front();
    if (pinned) {
        const std::string pin = Text::trimmed(*pinned);
        if (!pin.empty()) {
            // The search stops at the first organisation that matches either way, so an earlier
            // match by name wins over a later match by guid.
            const auto match =
                std::find_if(organizations.begin(), organizations.end(),
                             [&](const nlohmann::json* organization) { return matchesPin(*organization, pin); });
            if (match != organizations.end()) {
                chosen = *match;
            }
        }
    }
    // The guid is checked only after the choice. A chosen organisation without one ends in the
    // error even if others in the list have a guid, so another organisation's figures are never
    // shown in its place.
    std::optional<std::string> guid = BalanceJSON::string(*chosen, "guid");
    if (!guid || guid->empty()) {
        throw none;
    }
    return Organization{std::move(*guid), BalanceJSON::string(*chosen, "name"),
                        BalanceJSON::string(*chosen, "tier_display_name")};
}

// A description is taken as it stands, even if it holds only blanks. Without one, "custom_links"
// becomes "Custom Links".
std::string BitlyStrategy::title(std::string_view name, const std::optional<std::string>& description) {
    if (description && !description->empty()) {
        return *description;
    }
    std::string words(name);
    std::replace(words.begin(), words.end(), '_', ' ');
    return detail::capitalizedWords(words);
}

std::vector<BitlyStrategy::Limit> BitlyStrategy::limits(const HTTPResponse& response) {
    const BalanceJSON::Object root = BalanceJSON::object(response, provider());
    std::vector<Limit> result;
    for (const nlohmann::json* entry : objectsAt(root, "plan_limits")) {
        std::optional<std::string> name = BalanceJSON::string(*entry, "name");
        if (!name || name->empty()) {
            continue;
        }
        Limit limit;
        // The title must be made before the next line moves the name away, because it may be
        // derived from that name.
        limit.title = title(*name, BalanceJSON::string(*entry, "description"));
        limit.name = std::move(*name);
        limit.count = BalanceJSON::number(*entry, "count").value_or(0);
        // A limit of 0, a negative one and a missing one all leave the field empty, meaning no
        // known ceiling. An entry with count 7 and limit 0 is kept as 7 without a limit.
        if (const std::optional<double> allowed = BalanceJSON::number(*entry, "limit"); allowed && *allowed > 0) {
            limit.limit = allowed;
        }
        result.push_back(std::move(limit));
    }
    return result;
}

BitlyStrategy::Organization BitlyStrategy::organization(const FetchContext& context,
                                                        const ProviderHTTP::Headers& headers) {
    const std::optional<URL>& url = BitlyDescriptor::organizationsURL();
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the organizations URL");
    }
    // The override is passed on untrimmed, since the public overload trims it and treats a blank
    // one as no pin.
    std::optional<std::string> pinned;
    if (const auto found = context.overrides.find(std::string(BitlyDescriptor::organizationOverrideKey));
        found != context.overrides.end()) {
        pinned = found->second;
    }
    return organization(sendExpectingSuccess(context, *url, headers), pinned);
}

UsageSnapshot BitlyStrategy::fetch(const FetchContext& context) const {
    // The token is required before anything is sent, so an account without one fails with its own
    // message and not with a status from the service.
    const std::string token = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider(), "Paste a Bitly access token."); });
    const ProviderHTTP::Headers headers{{"Authorization", "Bearer " + token}, {"Accept", "application/json"}};

    Organization chosen = organization(context, headers);
    const std::optional<URL> url = BitlyDescriptor::planLimitsURL(chosen.guid);
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the plan limits URL");
    }
    const std::vector<Limit> read = limits(sendExpectingSuccess(context, *url, headers));
    // Also covers a reply whose list is missing or malformed, and guarantees that front() below
    // has an element.
    if (read.empty()) {
        throw ProviderError::notAvailable(provider(), "this plan publishes no limits");
    }
    const auto encodes =
        std::find_if(read.begin(), read.end(), [](const Limit& limit) { return limit.name == "encodes"; });
    // Falls back to the first limit in response order when none is named "encodes". This is a
    // reference into read, which therefore has to stay alive and unchanged until the snapshot is
    // complete.
    const Limit& headline = encodes != read.end() ? *encodes : read.front();

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::bitly;
    snapshot.used = headline.count;
    snapshot.limit = headline.limit;
    // Without a limit, remaining stays empty rather than 0, which would look like a used-up plan.
    // With a limit of 100, a count of 30 leaves 70 and a count of 120 leaves 0.
    if (headline.limit) {
        snapshot.remaining = std::max(*headline.limit - headline.count, 0.0);
    }
    snapshot.unit = UsageUnit::requests;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    // The name and tier are moved out, which is fine this late because the guid was the only other
    // part needed and the address is already built.
    snapshot.identity = AccountIdentity{std::nullopt, std::move(chosen.name), std::move(chosen.tierDisplayName)};
    // A second entry under the headline's name is dropped as well.
    for (const Limit& limit : read) {
        if (limit.name != headline.name) {
            snapshot.extraWindows.push_back(
                NamedWindow{limit.name, limit.title, limit.count, limit.limit, UsageUnit::requests, std::nullopt});
        }
    }
    // A negative count beside a huge limit overflows the difference.
    return detail::requireFiniteSnapshot(std::move(snapshot), provider());
}

} // namespace tw
