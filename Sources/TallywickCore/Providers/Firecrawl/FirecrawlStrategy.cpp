// The Firecrawl fetch: key check, one credit-usage request, status mapping and the snapshot.
#include "Providers/Firecrawl/FirecrawlStrategy.hpp"

#include "Providers/FetchContext.hpp"
#include "Providers/Firecrawl/FirecrawlCreditUsageEnvelope.hpp"
#include "Providers/Firecrawl/FirecrawlDescriptor.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/Shared/FiniteSnapshot.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <utility>

namespace tw {

UsageSnapshot FirecrawlStrategy::fetch(const FetchContext& context) const {
    const std::string provider(FirecrawlDescriptor::providerName);
    const std::string key = context.requireSecret(
        [&] { return ProviderError::missingCredentials(provider, "Paste a " + provider + " API key."); });
    const HTTPResponse response = context.send(
        ProviderHTTP::get(FirecrawlDescriptor::creditUsageURL(), {{"Authorization", "Bearer " + key}}, timeout));
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(provider, response, context.now);
    }
    // The "success" flag is not consulted: readable figures are shown whatever it says.
    const auto envelope = ProviderHTTP::decode<FirecrawlCreditUsageEnvelope>(response, provider);
    if (!envelope.data) {
        throw ProviderError::parseFailed(provider, "the response carried no data object");
    }
    UsageSnapshot snapshot = envelope.data->snapshot(context.accountID, id(), context.now);
    return detail::requireFiniteSnapshot(std::move(snapshot), provider);
}

} // namespace tw
