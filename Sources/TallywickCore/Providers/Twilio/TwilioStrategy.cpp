// The Twilio fetch: credential checks, one Basic-authenticated GET, balance and currency.
#include "Providers/Twilio/TwilioStrategy.hpp"

#include "Foundation/Text.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/BasicCredentials.hpp"
#include "Providers/Shared/LettersAndNumbers.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Shared/TrimmedCredential.hpp"
#include "Providers/Twilio/TwilioDescriptor.hpp"
#include "Support/Model/UsageSnapshot.hpp"

namespace tw {

namespace {

// Built on first use and returned by reference, so each error below carries the name from the
// descriptor.
const std::string& provider() {
    static const std::string name(TwilioDescriptor::providerName);
    return name;
}

} // namespace

UsageSnapshot TwilioStrategy::fetch(const FetchContext& context) const {
    const std::optional<std::string> sid = detail::trimmedCredential(context.secret);
    if (!sid) {
        throw ProviderError::missingCredentials(provider(), "Paste the Account SID.");
    }
    const std::optional<std::string> token = detail::trimmedCredential(context.secondarySecret);
    if (!token) {
        throw ProviderError::missingCredentials(provider(), "Add the auth token that goes with this SID.");
    }
    // Runs after the token check, so a malformed SID with no token reports the missing token
    // first. It also comes before the address is built, so only a SID of letters and numbers
    // reaches the path and the header.
    if (!detail::isLettersAndNumbers(*sid)) {
        throw ProviderError::missingCredentials(provider(), "That does not look like an Account SID.");
    }
    const std::optional<URL> url = TwilioDescriptor::balanceURL(*sid);
    const std::optional<std::string> authorization = BasicCredentials::header(*sid, *token);
    // Both parts must exist before the request goes out; if either could not be formed, nothing is
    // sent.
    if (!url || !authorization) {
        throw ProviderError::parseFailed(provider(), "could not build the request");
    }
    const HTTPResponse response = context.send(ProviderHTTP::get(*url, {{"Authorization", *authorization}}, timeout));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider(), response, context.now);
    }

    const BalanceJSON::Object root = BalanceJSON::object(response, provider());
    const double balance = BalanceJSON::require(BalanceJSON::number(root, "balance"), provider(), "balance");
    // A missing currency counts as US dollars. Uppercasing lets "usd" pass the exact comparison
    // that picks the unit below.
    const std::string currency = Text::uppercased(BalanceJSON::string(root, "currency").value_or("USD"));

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::twilio;
    // The code reads only what is left on the account, so used is 0 and the balance goes to
    // remaining. A balance of 12.5 with currency "eur" gives 12.5 remaining, in credits.
    snapshot.used = 0;
    snapshot.remaining = balance;
    snapshot.unit = currency == "USD" ? UsageUnit::usd : UsageUnit::credits;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    // The currency code takes the plan's place in the identity, so a balance counted in credits
    // still says which currency it is in.
    snapshot.identity = AccountIdentity{std::nullopt, std::nullopt, currency};
    return snapshot;
}

} // namespace tw
