// The Whop descriptor, built once.
#include "Providers/Whop/WhopDescriptor.hpp"

#include "Providers/Whop/WhopStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Holds the payments address and the provider's settings, each built on first call as a
// function-local static and shared by reference from then on. The descriptor takes both its
// documented endpoint and its allowed host from paymentsURL(), and WhopStrategy builds its page
// requests from the same address, so changing the host here moves all three together.
const URL& WhopDescriptor::paymentsURL() {
    // The literal has to stay one that URL::make accepts, since the result is dereferenced
    // straight away.
    static const URL url = *URL::make("https://api.whop.com/api/v1/payments");
    return url;
}

const ProviderDescriptor& WhopDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::whop;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::usd;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "API key",
            "Paste the Whop API key",
            "Whop dashboard, Developer, API keys. The key needs\npayment:basic:read, which is the "
            "permission the payments list\nis gated on.",
            "https://whop.com/dashboard/developer",
            false,
            {"In the Whop dashboard, select your business and open Developer.",
             "In the API keys section, click Create and name the key.",
             "Give it a custom permission set with payment:basic:read rather than the Admin role.", "Copy the key."}});
        d.ledgerSide = LedgerSide::revenue;
        d.source = SourceKind::api;
        d.docURL = "https://docs.whop.com/api-reference/payments/list-payments";
        d.docCheckedAt = "2026-09-18";
        d.endpoints = {
            {"GET", paymentsURL().absoluteString(), "collected payments over the window, after Whop's fees"}};
        d.allowedHosts = {*paymentsURL().host()};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://whop.com/dashboard";
        d.accentHex = 0xFF6243;
        d.symbolName = "bag.badge.plus";
        d.caveat = "After Whop's fees, which is what reaches the balance. A payment that has not been collected yet "
                   "is not counted, however it is labelled.";
        d.reportsWindowAsRange = true;
        // WhopStrategy has no data members and is held as const, so this one instance can serve
        // every fetch.
        d.strategies = {std::make_shared<const WhopStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
