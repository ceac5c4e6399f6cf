// The context.dev fetch: key check, one usage request, status mapping and the snapshot.
#include "Providers/ContextDev/ContextDevStrategy.hpp"

#include "Providers/ContextDev/ContextDevDescriptor.hpp"
#include "Providers/ContextDev/ContextDevUsage.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <utility>

namespace tw {

// Reads an organisation's credits with the user's API key and returns them as a snapshot. The key
// is obtained before the request is built, the status is checked before the body is decoded, and
// the result passes a last check for finite figures. That check has to follow the conversion,
// because the limit is a sum and two finite numbers can add up to infinity.
UsageSnapshot ContextDevStrategy::fetch(const FetchContext& context) const {
    const std::string provider(ContextDevDescriptor::providerName);
    const std::string key = context.requireSecret(
        [&] { return ProviderError::missingCredentials(provider, "Paste a " + provider + " API key."); });
    const HTTPResponse response = context.send(
        ProviderHTTP::get(ContextDevDescriptor::usageURL(), {{"Authorization", "Bearer " + key}}, timeout));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    UsageSnapshot snapshot =
        ProviderHTTP::decode<ContextDevUsage>(response, provider).snapshot(context.accountID, id(), context.now);
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
