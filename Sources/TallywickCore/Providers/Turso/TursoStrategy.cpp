// The Turso fetch: token check, the organisation list and choice, the cycle usage, and the
// snapshot of rows read with rows written beside it.
#include "Providers/Turso/TursoStrategy.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/Text.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Turso/TursoDescriptor.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <vector>

namespace tw {

namespace {

// The function-local static builds the name once, on first use, and hands out a reference, so the
// error paths below need no copy of their own.
const std::string& provider() {
    static const std::string name(TursoDescriptor::providerName);
    return name;
}

// Shared by both failures of the list step, an unusable list and a chosen entry without a slug, so
// the user gets the same hint about the kind of token in either case.
ProviderError noOrganizations() {
    return ProviderError::notAvailable(provider(), "this token can see no organizations. A database auth token "
                                                   "cannot read usage; mint a platform API token.");
}

bool isTrue(const nlohmann::json& organization, std::string_view key) {
    const nlohmann::json* value = BalanceJSON::walk(&organization, {key});
    // Only a JSON boolean says yes; a 1 or "true" does not.
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

// Checks one entry at a time, slug before name. The caller walks the list in order, so an earlier
// entry whose name matches wins over a later one whose slug matches: with slug "a", name "Beta"
// first and slug "beta" second, the pin "beta" picks "a".
bool matchesPin(const nlohmann::json& organization, const std::string& pin) {
    for (const char* key : {"slug", "name"}) {
        const std::optional<std::string> text = BalanceJSON::string(organization, key);
        if (text && Text::caseInsensitiveEquals(*text, pin)) {
            return true;
        }
    }
    return false;
}

HTTPResponse sendExpectingSuccess(const FetchContext& context, const URL& url, const ProviderHTTP::Headers& headers) {
    HTTPResponse response = context.send(ProviderHTTP::get(url, headers, TursoStrategy::timeout));
    // Any status but 200 becomes an error here, other 2xx codes included, so both parsers only
    // ever see the body of a 200 answer.
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider(), response, context.now);
    }
    return response;
}

} // namespace

TursoStrategy::Organization TursoStrategy::organization(const HTTPResponse& response,
                                                        const std::optional<std::string>& pinned) {
    const std::optional<nlohmann::json> parsed =
        detail::parseJSON(std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
    // The list is read leniently: anything but an array of objects is simply no organisation.
    if (!parsed || !parsed->is_array() || parsed->empty() ||
        !std::all_of(parsed->begin(), parsed->end(), [](const nlohmann::json& e) { return e.is_object(); })) {
        throw noOrganizations();
    }
    // Points into the parsed list, which stays unchanged until the function returns. The first
    // entry is the starting choice and remains so when the pin is blank or matches nothing.
    const nlohmann::json* chosen = &parsed->front();
    if (pinned) {
        const std::string pin = Text::trimmed(*pinned);
        if (!pin.empty()) {
            const auto match = std::find_if(parsed->begin(), parsed->end(), [&](const nlohmann::json& organization) {
                return matchesPin(organization, pin);
            });
            if (match != parsed->end()) {
                chosen = &*match;
            }
        }
    }
    std::optional<std::string> slug = BalanceJSON::string(*chosen, "slug");
    // The slug is needed to build the usage address. An entry without one ends the fetch, and no
    // other entry of the list is tried in its place.
    if (!slug || slug->empty()) {
        throw noOrganizations();
    }
    Organization result{std::move(*slug), BalanceJSON::string(*chosen, "name"),
                        BalanceJSON::string(*chosen, "plan_id")};
    // A block replaces the plan name read from "plan_id". Reads are tested first, so an
    // organisation with both flags set shows only the reads message.
    if (isTrue(*chosen, "blocked_reads")) {
        result.plan = "Reads blocked, over quota";
    } else if (isTrue(*chosen, "blocked_writes")) {
        result.plan = "Writes blocked, over quota";
    }
    return result;
}

TursoStrategy::Usage TursoStrategy::usage(const HTTPResponse& response) {
    const BalanceJSON::Object root = BalanceJSON::object(response, provider());
    Usage result;
    // Rows read is the headline figure, so its absence is an error, while missing rows written
    // become 0. A usage object holding only "rows_read": 1200 gives 1200 read and 0 written.
    result.rowsRead = BalanceJSON::require(BalanceJSON::number(root, "organization", "usage", "rows_read"), provider(),
                                           "organization.usage.rows_read");
    result.rowsWritten = BalanceJSON::number(root, "organization", "usage", "rows_written").value_or(0);
    return result;
}

TursoStrategy::Organization TursoStrategy::organization(const ProviderHTTP::Headers& headers,
                                                        const FetchContext& context) {
    const std::optional<URL>& url = TursoDescriptor::organizationsURL();
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the organizations URL");
    }
    // Stays empty when the account has no override, which the parser takes as "use the first
    // organisation".
    std::optional<std::string> pinned;
    if (const auto found = context.overrides.find(std::string(TursoDescriptor::organizationOverrideKey));
        found != context.overrides.end()) {
        pinned = found->second;
    }
    return organization(sendExpectingSuccess(context, *url, headers), pinned);
}

UsageSnapshot TursoStrategy::fetch(const FetchContext& context) const {
    const std::string token = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider(), "Paste a Turso platform API token."); });
    const ProviderHTTP::Headers headers{{"Authorization", "Bearer " + token}};

    // The list has to be read before the usage, because the slug it yields is part of the second
    // address.
    Organization chosen = organization(headers, context);
    const std::optional<URL> url = TursoDescriptor::usageURL(chosen.slug);
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the usage URL for " + chosen.slug);
    }
    const Usage read = usage(sendExpectingSuccess(context, *url, headers));

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::turso;
    // Only rows read fill the main figure, and no limit is set on the snapshot. Rows written
    // travel in the extra window below, so the two counts are never added together.
    snapshot.used = read.rowsRead;
    snapshot.unit = UsageUnit::requests;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    // Name and plan are moved out of the chosen organisation, so this must come after its last
    // use. Only the slug was needed above, for the address and its error text.
    snapshot.identity = AccountIdentity{std::nullopt, std::move(chosen.name), std::move(chosen.plan)};
    snapshot.extraWindows = {
        NamedWindow{"rows-written", "Rows written", read.rowsWritten, std::nullopt, UsageUnit::requests, std::nullopt}};
    return snapshot;
}

} // namespace tw
