// The Firecrawl fetch: key check, one credit-usage request, status mapping and the snapshot.
#include "Providers/Firecrawl/FirecrawlStrategy.hpp"

#include "Providers/FetchContext.hpp"
#include "Providers/Firecrawl/FirecrawlCreditUsageEnvelope.hpp"
#include "Providers/Firecrawl/FirecrawlDescriptor.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/Shared/FiniteFigures.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/UsageSnapshot.hpp"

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
    const UsageSnapshot snapshot = envelope.data->snapshot(context.accountID, id(), context.now);
    if (!detail::hasFiniteFigures(snapshot)) {
        throw ProviderError::parseFailed(provider, "the figures were too large to read");
    }
    return snapshot;
}

} // namespace tw
