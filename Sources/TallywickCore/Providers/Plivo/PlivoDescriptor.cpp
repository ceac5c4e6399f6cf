// The Plivo descriptor, built once, and the address of one account's details.
#include "Providers/Plivo/PlivoDescriptor.hpp"

#include "Foundation/URLComponents.hpp"
#include "Providers/Plivo/PlivoStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

std::optional<URL> PlivoDescriptor::accountURL(std::string_view authID) {
    URLComponents components;
    components.scheme = "https";
    components.host = std::string(apiHost);
    components.setPath("/v1/Account");
    // One segment whatever the id holds, so it can never add, drop or climb a path level.
    if (!components.appendPathSegment(authID) ||
        !components.setPercentEncodedPath(components.percentEncodedPath() + "/")) {
        // Reached when the segment or the closing slash is refused. PlivoStrategy::fetch turns the
        // empty result into a parse failure, so no request goes out.
        return std::nullopt;
    }
    return components.url();
}

const ProviderDescriptor& PlivoDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        const std::string overview = "https://console.plivo.com/dashboard/";
        ProviderDescriptor d;
        d.id = ProviderID::plivo;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::usd;
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{
                "Auth ID",
                "MA…",
                "Plivo console home, Account, Keys and Credentials. Not a secret, but it names the account "
                "and is part of the URL.",
                overview,
                false,
                {"Sign in to the Plivo console.", "Find Auth ID at the top of the Overview (home) page and copy it."},
                true},
            CredentialField{"Auth token",
                            "Paste the auth token",
                            "Sent as HTTP Basic alongside the Auth ID.",
                            overview,
                            false,
                            {"On the same Overview page, click the eye icon next to Auth Token to reveal it.",
                             "Copy the token. To rotate it, use Account, Settings, Credentials."}},
            true);
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://www.plivo.com/docs/account/api/account#retrieve-account-details";
        d.docCheckedAt = "2026-09-18";
        d.endpoints = {{"GET", "https://api.plivo.com/v1/Account/{auth_id}/",
                        "remaining cash credits, the billing mode and the account name"}};
        // The same constant accountURL puts in the address, so a new host reaches both together.
        // The endpoint text above is a separate literal and has to be edited by hand.
        d.allowedHosts = {std::string(apiHost)};
        d.minimumRefreshInterval = 300;
        d.dashboardURL = "https://console.plivo.com/billing/";
        d.accentHex = 0x1B9CFC;
        d.symbolName = "message.badge.waveform";
        d.caveat = "Cash credits only. A postpaid account reports a balance that does not fall as it is used, and the "
                   "row says which mode the account is on.";
        d.reportsWindowAsRange = false;
        // PlivoStrategy adds no data members of its own, so one const instance can serve every
        // fetch.
        d.strategies = {std::make_shared<const PlivoStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
