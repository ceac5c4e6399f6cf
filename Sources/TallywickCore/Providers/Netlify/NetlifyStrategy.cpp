// The Netlify fetch: key check, the account (pinned or the first listed), the build status, and
// the snapshot of minutes used against minutes included.
#include "Providers/Netlify/NetlifyStrategy.hpp"
#include "Providers/AccountSettings.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/Text.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Netlify/NetlifyDescriptor.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/JSONNumber.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>

#include <utility>

namespace tw {

namespace {

// Turns an access token into a snapshot of build minutes with one or two requests. A pinned
// account goes straight to the build status request; otherwise the account list is fetched first
// and its first entry is used. The status reply is reduced to used minutes, included minutes and
// the period end, which fill the snapshot together with the account's name and type. Failures are
// thrown as provider errors under the name returned here.
const std::string& provider() {
    static const std::string name(NetlifyDescriptor::providerName);
    return name;
}

std::optional<nlohmann::json> bodyJSON(const HTTPResponse& response) {
    // The view borrows the response's bytes without copying them, so the response has to stay
    // alive during the call.
    return detail::parseJSON(
        std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
}

// An empty array passes, because all_of is true when there is nothing to test. Callers therefore
// check for emptiness themselves before they use front().
bool isArrayOfObjects(const nlohmann::json& value) {
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const nlohmann::json& element) { return element.is_object(); });
}

HTTPResponse sendExpectingSuccess(const FetchContext& context, const URL& url, const ProviderHTTP::Headers& headers) {
    HTTPResponse response = context.send(ProviderHTTP::get(url, headers, NetlifyStrategy::timeout));
    // Any status other than 200 is thrown here, other 2xx codes included, so the parsing methods
    // do not look at the status again.
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider(), response, context.now);
    }
    return response;
}

} // namespace

// A body that is not JSON, not an array, holds an element that is not an object, or is empty gives
// the same notAvailable error as an account without a string id.
NetlifyStrategy::Account NetlifyStrategy::firstAccount(const HTTPResponse& response) {
    const std::optional<nlohmann::json> parsed = bodyJSON(response);
    if (!parsed || !isArrayOfObjects(*parsed) || parsed->empty()) {
        throw ProviderError::notAvailable(provider(), "this token can see no accounts");
    }
    // Only this entry is considered; when it lacks an id, the search does not move on to the
    // second account.
    const nlohmann::json& first = parsed->front();
    std::optional<std::string> accountID = BalanceJSON::string(first, "id");
    if (!accountID) {
        throw ProviderError::notAvailable(provider(), "this token can see no accounts");
    }
    return Account{std::move(*accountID), BalanceJSON::string(first, "name"), BalanceJSON::string(first, "type_name")};
}

// Accepts the status either as a bare object or as a list of objects, so {"minutes": {}} and
// [{"minutes": {}}] read the same. Entries after the first are ignored, and an empty list is a
// parse failure.
BalanceJSON::Object NetlifyStrategy::firstObject(const HTTPResponse& response) {
    std::optional<nlohmann::json> parsed = bodyJSON(response);
    if (parsed && parsed->is_object()) {
        return std::move(*parsed);
    }
    if (parsed && isArrayOfObjects(*parsed) && !parsed->empty()) {
        return std::move(parsed->front());
    }
    throw ProviderError::parseFailed(provider(), "the build status was neither an object nor a list");
}

NetlifyStrategy::Minutes NetlifyStrategy::minutes(const HTTPResponse& response) {
    const BalanceJSON::Object status = firstObject(response);
    const nlohmann::json* block = BalanceJSON::walk(&status, {"minutes"});
    if (block == nullptr || !block->is_object()) {
        throw ProviderError::parseFailed(provider(), "the build status carried no minutes block");
    }
    Minutes result;
    // A missing count reads as 0 minutes used, whereas a missing minutes block has already been
    // thrown as an error above.
    result.used = BalanceJSON::number(block, "current").value_or(0);
    // An allowance that is absent, zero or negative stays empty, so the snapshot gets no limit and
    // no remaining figure.
    if (const std::optional<double> included = BalanceJSON::number(block, "included_minutes");
        included && *included > 0) {
        result.included = included;
    }
    result.periodEnd = ISO8601::parse(BalanceJSON::string(block, "period_end_date"));
    return result;
}

NetlifyStrategy::Account NetlifyStrategy::resolveAccount(const FetchContext& context,
                                                         const ProviderHTTP::Headers& headers) {
    // A readable pin saves the list request, at the price of the account's name and type, which
    // only the list supplies. The snapshot's identity then carries neither.
    if (std::optional<std::string> pinned = AccountSettings::readable(
            NetlifyDescriptor::descriptor(), NetlifyDescriptor::accountOverrideKey, context.overrides)) {
        return Account{std::move(*pinned), std::nullopt, std::nullopt};
    }
    const std::optional<URL>& url = NetlifyDescriptor::accountsURL();
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the accounts URL");
    }
    return firstAccount(sendExpectingSuccess(context, *url, headers));
}

UsageSnapshot NetlifyStrategy::fetch(const FetchContext& context) const {
    const std::string token = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider(), "Paste a Netlify personal access token."); });
    const ProviderHTTP::Headers headers{{"Authorization", "Bearer " + token}};

    // Not const, since its name and type are moved into the identity further down.
    Account account = resolveAccount(context, headers);
    // Pinned and listed ids both pass through the same character check, so an unsuitable id ends
    // here, before the second request is sent.
    const std::optional<URL> url = NetlifyDescriptor::buildStatusURL(account.accountID);
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the build status URL");
    }
    const Minutes read = minutes(sendExpectingSuccess(context, *url, headers));

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::netlify;
    snapshot.used = read.used;
    snapshot.limit = read.included;
    if (read.included) {
        // Minutes over the allowance are not shown as a negative remainder: 320 used of 300 gives
        // -20, which becomes 0, while used itself keeps the full 320.
        snapshot.remaining = std::max(*read.included - read.used, 0.0);
    }
    snapshot.unit = UsageUnit::percent;
    snapshot.resetsAt = read.periodEnd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{std::nullopt, std::move(account.name), std::move(account.typeName)};
    // A negative "current" beside a huge allowance overflows the difference.
    return detail::requireFiniteSnapshot(std::move(snapshot), provider());
}

} // namespace tw
