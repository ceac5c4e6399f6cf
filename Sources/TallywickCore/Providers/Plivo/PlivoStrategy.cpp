// The Plivo fetch: credential checks, one Basic-authenticated GET, the account record.
#include "Providers/Plivo/PlivoStrategy.hpp"

#include "Foundation/Text.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Plivo/PlivoDescriptor.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/BasicCredentials.hpp"
#include "Providers/Shared/CapitalizedWords.hpp"
#include "Providers/Shared/LettersAndNumbers.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Shared/TrimmedCredential.hpp"
#include "Support/Model/UsageSnapshot.hpp"

namespace tw {

namespace {

// Turns an Auth ID and an auth token into a snapshot of the cash credits left on the account.
// fetch trims and checks both credentials, builds the address and the Basic header, sends one GET
// and hands a 200 reply to account, which reads the JSON fields; another status becomes an error
// mapped from the reply. Nothing is kept between calls except the provider name, converted to a
// std::string on first use.
const std::string& provider() {
    static const std::string name(PlivoDescriptor::providerName);
    return name;
}

} // namespace

PlivoStrategy::Account PlivoStrategy::account(const HTTPResponse& response) {
    const BalanceJSON::Object root = BalanceJSON::object(response, provider());
    Account account;
    // The one mandatory field. The billing mode and the name simply stay empty when they cannot be
    // read.
    account.cashCredits = BalanceJSON::require(BalanceJSON::number(root, "cash_credits"), provider(), "cash_credits");
    if (const std::optional<std::string> mode = BalanceJSON::string(root, "billing_mode")) {
        const nlohmann::json* recharge = BalanceJSON::walk(&root, {"auto_recharge"});
        // Only a JSON true counts; an absent field, null or a quoted "true" reads as off. The type
        // test has to come before get<bool>, which throws on other types.
        const bool autoRecharge = recharge != nullptr && recharge->is_boolean() && recharge->get<bool>();
        // Recharge is mentioned for prepaid accounts alone: "postpaid" with the flag set still
        // becomes "Postpaid".
        account.plan =
            (*mode == "prepaid" && autoRecharge) ? "Prepaid, auto recharge on" : detail::capitalizedWords(*mode);
    }
    account.name = BalanceJSON::string(root, "name");
    return account;
}

UsageSnapshot PlivoStrategy::fetch(const FetchContext& context) const {
    const std::optional<std::string> authID = detail::trimmedCredential(context.secret);
    if (!authID) {
        throw ProviderError::missingCredentials(provider(), "Paste the Auth ID.");
    }
    const std::optional<std::string> token = detail::trimmedCredential(context.secondarySecret);
    if (!token) {
        throw ProviderError::missingCredentials(provider(), "Add the auth token that goes with this Auth ID.");
    }
    if (!detail::isLettersAndNumbers(*authID)) {
        throw ProviderError::missingCredentials(provider(),
                                                "That does not look like a Plivo Auth ID. It starts with MA or SA.");
    }
    const std::optional<URL> url = PlivoDescriptor::accountURL(*authID);
    const std::optional<std::string> authorization = BasicCredentials::header(*authID, *token);
    if (!url || !authorization) {
        throw ProviderError::parseFailed(provider(), "could not build the request");
    }
    const HTTPResponse response = context.send(ProviderHTTP::get(*url, {{"Authorization", *authorization}}, timeout));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider(), response, context.now);
    }
    Account read = account(response);

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::plivo;
    // The reply gives a balance and no spend, so used stays 0 and the credits go into remaining,
    // with their sign kept.
    snapshot.used = 0;
    snapshot.remaining = read.cashCredits;
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{std::nullopt, std::move(read.name), std::move(read.plan)};
    return snapshot;
}

} // namespace tw
