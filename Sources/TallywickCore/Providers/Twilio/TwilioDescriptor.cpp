// The Twilio descriptor, built once, and the address of one account's balance.
#include "Providers/Twilio/TwilioDescriptor.hpp"

#include "Foundation/URLComponents.hpp"
#include "Providers/Twilio/TwilioStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

std::optional<URL> TwilioDescriptor::balanceURL(std::string_view sid) {
    URLComponents components;
    components.scheme = "https";
    components.host = std::string(apiHost);
    components.setPath("/2010-04-01/Accounts");
    // One segment whatever the SID holds, so it can never add, drop or climb a path level.
    if (!components.appendPathSegment(sid) || !components.appendPathSegment("Balance.json")) {
        return std::nullopt;
    }
    return components.url();
}

const ProviderDescriptor& TwilioDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        const std::string console = "https://console.twilio.com/";
        ProviderDescriptor d;
        d.id = ProviderID::twilio;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::usd;
        // Every reading needs both values, so the sheet asks for both; the first one names the account
        // and is typed in the clear.
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{"Account SID",
                            "AC…",
                            "From the Twilio console home. Not a secret, but it names the account.",
                            console,
                            false,
                            {"Sign in to the Twilio Console and open the dashboard.",
                             "In the Account Info pane, copy the Account SID, which starts with AC."},
                            true},
            CredentialField{"Auth token",
                            "Paste the auth token",
                            "Sent as HTTP Basic alongside the SID.",
                            console,
                            false,
                            {"On the Twilio Console dashboard, find the Account Info pane.",
                             "Click Show next to Auth Token, then copy it."}},
            true);
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://www.twilio.com/docs/usage/api";
        d.docCheckedAt = "2026-09-16";
        d.endpoints = {{"GET", "https://api.twilio.com/2010-04-01/Accounts/{sid}/Balance.json",
                        "remaining account balance and its currency"}};
        d.allowedHosts = {std::string(apiHost)};
        d.minimumRefreshInterval = 300;
        d.dashboardURL = "https://console.twilio.com/us1/billing/manage-billing/billing-overview";
        d.accentHex = 0xF22F46;
        d.symbolName = "phone.badge.waveform";
        d.caveat = "Both fields are required, and Twilio notes the balance can lag recent usage.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const TwilioStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
