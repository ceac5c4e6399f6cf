// The Datadog descriptor, built once.
#include "Providers/Datadog/DatadogDescriptor.hpp"

#include "Providers/Datadog/DatadogStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Assembles the Datadog descriptor on the first call and returns the same object afterwards. It
// asks for two keys and one optional site; the strategy it registers reads all three at fetch
// time. The setting rule hands typed sites to that strategy's siteComplaint, so the form and the
// fetch accept the same values.
const ProviderDescriptor& DatadogDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        // The key pages and the billing page are built on the default site, whatever site an
        // account sets.
        const std::string app = "https://app." + std::string(defaultSite);
        ProviderDescriptor d;
        d.id = ProviderID::datadog;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::usd;
        // The closing true makes both keys necessary, in line with the fetch, which throws
        // missingCredentials when the application key is blank.
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{"API key",
                            "Paste the Datadog API key",
                            "Organization Settings, API Keys.",
                            app + "/organization-settings/api-keys",
                            false,
                            {"Open Organization Settings, API Keys.",
                             "Click New Key, name it and click Create API Key.", "Copy the key."}},
            CredentialField{
                "Application key",
                "Paste the application key",
                "Organization Settings, Application Keys. Datadog needs both:\nthe API key alone answers "
                "403, which reads as a permissions\nproblem rather than a missing second key.",
                app + "/organization-settings/application-keys",
                false,
                {"Open Organization Settings, Application Keys.", "Click New Key, name it and click Create.",
                 "Optionally restrict its scopes to usage_read.", "Copy the key now: it may not be shown again."}},
            true);
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://docs.datadoghq.com/api/latest/usage-metering/";
        d.docCheckedAt = "2026-09-18";
        // Describes the request for the default site; an account with another site is asked at
        // "api." followed by that site.
        d.endpoints = {{"GET", "https://api." + std::string(defaultSite) + std::string(costPath),
                        "this month's cost so far, broken down by product"}};
        // siteOf accepts names under these same two domains, so a domain added there needs an
        // entry here as well.
        d.allowedHosts = {std::string(defaultSite), std::string(euSite)};
        d.minimumRefreshInterval = 1800;
        d.dashboardURL = app + "/billing/usage";
        d.accentHex = 0x632CA6;
        d.symbolName = "chart.dot.scatter";
        d.caveat = "Parent level organizations only, and Datadog notes the figure lags by up to 72 hours. Set the site "
                   "under Advanced when the account is not on " +
                   std::string(defaultSite);
        d.reportsWindowAsRange = false;
        // The strategy's constructor must not call descriptor(), since this static is still being
        // initialised; site() does so only during a fetch.
        d.strategies = {std::make_shared<const DatadogStrategy>()};
        // The field argument is ignored because there is one setting. A second setting would have
        // to be told apart here, or its text would be judged as a site.
        d.settingRule = [](const SettingField&, std::string_view typed) {
            return DatadogStrategy::siteComplaint(typed);
        };
        d.settings = {SettingField{std::string(siteOverrideKey),
                                   "Site",
                                   "Site from the web address",
                                   "The site your organization is on, as in its web address, such as us3.datadoghq.com "
                                   "or datadoghq.eu. datadoghq.com when not set.",
                                   false,
                                   false,
                                   {}}};
        return d;
    }();
    return built;
}

} // namespace tw
