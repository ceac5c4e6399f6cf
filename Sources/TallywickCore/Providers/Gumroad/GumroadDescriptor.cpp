// The Gumroad descriptor, built once.
#include "Providers/Gumroad/GumroadDescriptor.hpp"

#include "Providers/Gumroad/GumroadStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

const ProviderDescriptor& GumroadDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::gumroad;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::usd;
        d.credentialKind = CredentialKind::apiKey(
            CredentialField{"Access token",
                            "Paste the Gumroad access token",
                            "Gumroad settings, Advanced, Applications. Create an application,\nthen generate an access "
                            "token for it. The token needs the\nview_sales scope, which is the one the summary is "
                            "gated on.",
                            "https://app.gumroad.com/settings/advanced",
                            false,
                            {"Open Settings, then Advanced in Gumroad.",
                             "Under Applications, fill in the form and click Create application.",
                             "Click Generate access token and copy it."}});
        d.ledgerSide = LedgerSide::revenue;
        d.source = SourceKind::api;
        d.docURL = "https://app.gumroad.com/api";
        d.docCheckedAt = "2026-09-18";
        d.endpoints = {{"GET", "https://" + std::string(apiHost) + std::string(summaryPath),
                        "gross and net sales over the chosen window, with a daily breakdown"}};
        d.allowedHosts = {std::string(apiHost)};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://app.gumroad.com/dashboard";
        d.accentHex = 0xFF90E8;
        d.symbolName = "cart.fill";
        d.caveat = "Net of refunds, and always in US dollars: Gumroad settles sellers in dollars whatever the buyer "
                   "paid in.";
        d.credentialComplaint = std::nullopt;
        d.hostFromOverrideKey = std::nullopt;
        d.reportsWindowAsRange = true;
        d.strategies = {std::make_shared<const GumroadStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
