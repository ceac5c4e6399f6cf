// The Polar descriptor, built once.
#include "Providers/Polar/PolarDescriptor.hpp"

#include "Providers/Polar/PolarStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Holds the fixed metrics address and the static record that describes Polar to the rest of the
// program. Both are built on first use and returned by reference after that. The record takes its
// endpoint text and allowed host from the same address the strategy extends with a query, so one
// edit to the literal moves all three.
const URL& PolarDescriptor::metricsURL() {
    // The literal has to stay a valid URL with a host: the result is dereferenced here without a
    // test, and its host likewise in the descriptor.
    static const URL url = *URL::make("https://api.polar.sh/v1/metrics/");
    return url;
}

const ProviderDescriptor& PolarDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        // Gives "polar_oat_…", used both as the field's placeholder and in the last step of the
        // instructions.
        const std::string prefix = std::string(tokenPrefix) + "…";
        ProviderDescriptor d;
        d.id = ProviderID::polar;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::usd;
        d.credentialKind = CredentialKind::apiKey(
            CredentialField{"Organization access token",
                            prefix,
                            "Create a token with the metrics:read scope. Tallywick never writes to Polar.",
                            "https://polar.sh/dashboard",
                            false,
                            {"In the Polar dashboard, open your organization's Settings.",
                             "In the Developers section, click New Token.",
                             "Name it, set an expiration and select only the metrics:read scope.",
                             "Create the token and copy the " + prefix + " value."}});
        d.ledgerSide = LedgerSide::revenue;
        d.source = SourceKind::api;
        d.docURL = "https://docs.polar.sh/api-reference/metrics/get";
        d.docCheckedAt = "2026-09-16";
        d.endpoints = {
            {"GET", metricsURL().absoluteString(), "revenue and orders for the last 30 days, one entry per day"}};
        d.allowedHosts = {*metricsURL().host()};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://polar.sh/dashboard";
        d.accentHex = 0x0060DF;
        d.symbolName = "chart.line.uptrend.xyaxis";
        d.caveat = "Gross revenue as Polar reports it. Polar's own fees are not deducted.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const PolarStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
