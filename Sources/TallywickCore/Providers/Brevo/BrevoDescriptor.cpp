// The Brevo descriptor, built once.
#include "Providers/Brevo/BrevoDescriptor.hpp"

#include "Providers/Brevo/BrevoStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Describes the Brevo provider and holds the one address its fetch reads. The listed endpoint, the
// allowed host and the strategy's request all derive from accountURL, so changing the literal here
// changes them together. Both functions build their value on the first call and return a reference
// that stays valid afterwards. The literal must remain a well-formed URL with a host, because both
// optionals are dereferenced directly.
const URL& BrevoDescriptor::accountURL() {
    static const URL url = *URL::make("https://api.brevo.com/v3/account");
    return url;
}

const ProviderDescriptor& BrevoDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::brevo;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::credits;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "API key",
            "xkeysib-…",
            "Brevo, SMTP & API, API keys. A v3 key.",
            "https://app.brevo.com/settings/keys/api",
            false,
            {"Open the account dropdown and choose Settings.", "Go to SMTP & API, then API Keys & MCP.",
             "Click Generate a new API key, name it and click Generate.",
             "Copy the key now: it cannot be viewed again."},
        });
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://developers.brevo.com/reference/getaccount";
        d.docCheckedAt = "2026-09-18";
        d.endpoints = {
            {"GET", accountURL().absoluteString(), "sending credits on the plan, and SMS credits separately"}};
        d.allowedHosts = {*accountURL().host()};
        d.minimumRefreshInterval = 600;
        d.dashboardURL = "https://app.brevo.com";
        d.accentHex = 0x0B996E;
        d.symbolName = "envelope";
        d.caveat =
            "Email sending credits. SMS credits are a separate pool and are listed on their own rather than added in.";
        d.reportsWindowAsRange = false;
        // The strategy has no fields and takes what varies from the context passed to fetch, so
        // one shared const instance is enough for several accounts.
        d.strategies = {std::make_shared<const BrevoStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
