// The Vast.ai descriptor, built once.
#include "Providers/VastAI/VastAIDescriptor.hpp"

#include "Providers/VastAI/VastAIStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Supplies the provider's fixed description and the one address its strategy requests. Both are
// function-local statics, built on the first call and shared by reference afterwards, with
// initialisation that C++ makes thread-safe. The descriptor takes its endpoint text and its
// allowed host from the balance address, so changing that address moves all three together.
const URL& VastAIDescriptor::balanceURL() {
    static const URL url = *URL::make("https://console.vast.ai/api/v0/users/current/");
    return url;
}

const ProviderDescriptor& VastAIDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        const std::string name(providerName);
        ProviderDescriptor d;
        d.id = ProviderID::vastAI;
        d.displayName = name;
        // Matches the unit the strategy writes into its snapshots; change both together.
        d.unit = UsageUnit::usd;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "API key",
            "Paste the " + name + " key",
            "A read scope is enough. Checking the balance costs nothing.",
            "https://cloud.vast.ai/manage-keys/",
            false,
            {"Sign in to " + name + " and open the Keys page.",
             "Create a new API key and limit it to read permissions.", "Copy the key."},
        });
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://docs.vast.ai/api-reference/accounts/show-user";
        d.docCheckedAt = "2026-09-16";
        d.endpoints = {{"GET", balanceURL().absoluteString(), "prepaid credit balance and the account it belongs to"}};
        // The dereference relies on the fixed address having a host; an address without one would
        // make it undefined behaviour.
        d.allowedHosts = {*balanceURL().host()};
        d.minimumRefreshInterval = 300;
        d.dashboardURL = "https://cloud.vast.ai/billing/";
        d.accentHex = 0x3B82F6;
        d.symbolName = "server.rack";
        d.caveat = "Credit is consumed per second while instances run, so it moves between refreshes.";
        d.reportsWindowAsRange = false;
        // The chain has one strategy, so there is no fallback after it.
        d.strategies = {std::make_shared<const VastAIStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
