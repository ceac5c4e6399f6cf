// The Postmark descriptor, built once.
#include "Providers/Postmark/PostmarkDescriptor.hpp"

#include "Providers/Postmark/PostmarkStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Supplies the fixed facts about Postmark from two function-local statics, each built on its first
// call and handed out by const reference from then on. The descriptor takes its documented
// endpoint and its allowed host from the sends URL, the same URL the strategy adds its day range
// to, so the address shown, the host admitted and the request made stay in step. The first call
// for the descriptor therefore may build the URL as well.
const URL& PostmarkDescriptor::sendsURL() {
    static const URL url = *URL::make("https://api.postmarkapp.com/stats/outbound/sends");
    return url;
}

const ProviderDescriptor& PostmarkDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        const std::string servers = "https://account.postmarkapp.com/servers";
        ProviderDescriptor d;
        d.id = ProviderID::postmark;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::requests;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "Server API token",
            "Paste the server token",
            "Postmark, pick the server, API Tokens tab.\n"
            "The server token, not the account token: the account token\n"
            "manages servers and is refused by the stats API.",
            servers,
            false,
            {"Open Servers in Postmark and select the server to track.", "Open the API Tokens tab.",
             "Copy a Server API token, not the Account API token.",
             "Account Owners, Account Admins or Server Admins can see it."},
        });
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://postmarkapp.com/developer/api/stats-api";
        d.docCheckedAt = "2026-09-18";
        d.endpoints = {
            {"GET", sendsURL().absoluteString(), "emails sent per day over the chosen window, and the total"}};
        // Derived from the URL literal, which therefore has to carry a host; a second host would
        // need its own entry here.
        d.allowedHosts = {*sendsURL().host()};
        // 900 seconds is 15 minutes, well above the general floor of 120.
        d.minimumRefreshInterval = 900;
        d.dashboardURL = servers;
        d.accentHex = 0xFFDE00;
        d.symbolName = "envelope.badge";
        d.caveat = "One server, the one the token belongs to. Postmark publishes no plan allowance through the API, "
                   "so this is a count rather than a percentage.";
        // The strategy sends the window as fromdate and todate, so a figure fetched for 7 days
        // cannot stand in for 30.
        d.reportsWindowAsRange = true;
        d.strategies = {std::make_shared<const PostmarkStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
