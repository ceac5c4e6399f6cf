// The Vast.ai fetch: one GET, the rejected-key test on the error text, then the credit.
#include "Providers/VastAI/VastAIStrategy.hpp"

#include "Foundation/JSONValue.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/VastAI/VastAIDescriptor.hpp"
#include "Support/Model/UsageSnapshot.hpp"

namespace tw {

namespace {

// Turns one authorised GET into a snapshot of the credit left. A missing key ends the fetch before
// anything is sent, and a reply other than 200 becomes an error, chosen first by its body and then
// by its status. Only a 200 reply is read for the credit and the e-mail address.
const std::string& provider() {
    static const std::string name(VastAIDescriptor::providerName);
    return name;
}

// The body's "error" text holds "auth" (exactly that case, anywhere).
bool namesAuthentication(const HTTPResponse& response) {
    // A view of the body bytes with an explicit length, since the body need not end in a null
    // byte.
    const std::string_view text(reinterpret_cast<const char*>(response.body.data()), response.body.size());
    const std::optional<nlohmann::json> parsed = detail::parseJSON(text);
    if (!parsed || !parsed->is_object()) {
        // An HTML error page, for example, ends here, and the status mapping decides instead.
        return false;
    }
    const std::optional<std::string> error = BalanceJSON::string(*parsed, "error");
    // "unauthorized" matches, but "Authentication required" does not, because its A is a capital.
    return error && error->find("auth") != std::string::npos;
}

} // namespace

UsageSnapshot VastAIStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret(
        [] { return ProviderError::missingCredentials(provider(), "Paste a " + provider() + " API key."); });
    const HTTPResponse response =
        context.send(ProviderHTTP::get(VastAIDescriptor::balanceURL(), {{"Authorization", "Bearer " + key}}, timeout));
    if (response.statusCode != 200) {
        if (namesAuthentication(response)) {
            throw ProviderError::invalidCredentials(provider());
        }
        throw ProviderHTTP::mapStatus(provider(), response, context.now);
    }

    const BalanceJSON::Object object = BalanceJSON::object(response, provider());
    // The credit is required, while the e-mail below may be absent.
    const double credit = BalanceJSON::require(BalanceJSON::number(object, "credit"), provider(), "credit");

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::vastAI;
    snapshot.used = 0;
    snapshot.remaining = credit;
    snapshot.unit = UsageUnit::usd;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{BalanceJSON::string(object, "email"), std::nullopt, std::nullopt};
    return snapshot;
}

} // namespace tw
