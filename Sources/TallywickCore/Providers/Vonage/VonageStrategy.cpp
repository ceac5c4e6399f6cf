// The Vonage fetch: credential checks, one GET with the credentials as query items, the balance.
#include "Providers/Vonage/VonageStrategy.hpp"

#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/EchoedSecrets.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Shared/TrimmedCredential.hpp"
#include "Providers/Vonage/VonageDescriptor.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <string_view>
#include <vector>

namespace tw {

namespace {

const std::string& provider() {
    static const std::string name(VonageDescriptor::providerName);
    return name;
}

} // namespace

UsageSnapshot VonageStrategy::fetch(const FetchContext& context) const {
    const std::optional<std::string> key = detail::trimmedCredential(context.secret);
    if (!key) {
        throw ProviderError::missingCredentials(provider(), "Paste the API key.");
    }
    const std::optional<std::string> secret = detail::trimmedCredential(context.secondarySecret);
    if (!secret) {
        throw ProviderError::missingCredentials(provider(), "Add the API secret that goes with this key.");
    }
    const std::optional<URL> url = VonageDescriptor::balanceURL(*key, *secret);
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the balance URL");
    }
    const HTTPResponse response = context.send(ProviderHTTP::get(*url, {}, timeout));
    if (response.statusCode != 200) {
        // A server that echoes its request would quote both credentials, and no redaction rule knows
        // "api_secret": they are blanked out of the body before any excerpt of it is taken.
        throw ProviderHTTP::mapStatus(provider(), detail::withoutEchoedSecrets(response, {*key, *secret}), context.now);
    }

    const BalanceJSON::Object root = BalanceJSON::object(response, provider());
    const double balance = BalanceJSON::require(BalanceJSON::number(root, "value"), provider(), "value");
    const nlohmann::json* reload = BalanceJSON::walk(&root, {"autoReload"});
    const bool autoReload = reload != nullptr && reload->is_boolean() && reload->get<bool>();

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::vonage;
    snapshot.used = 0;
    snapshot.remaining = balance;
    snapshot.unit = UsageUnit::credits;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{std::nullopt, std::nullopt, autoReload ? "EUR · auto reload on" : "EUR"};
    return snapshot;
}

} // namespace tw
