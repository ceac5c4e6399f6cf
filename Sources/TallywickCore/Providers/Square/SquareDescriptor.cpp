// The Square descriptor, built once.
#include "Providers/Square/SquareDescriptor.hpp"

#include "Providers/Square/SquareStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Describes the Square provider and holds the one payments address it is built around. The address
// is parsed on first use and kept, and the descriptor takes both its endpoint text and its allowed
// host from it, so the two can't drift apart. The literal must stay a parsable address with a
// host, because both results are dereferenced directly. The descriptor is likewise built on the
// first call, and later calls return the same object.
const URL& SquareDescriptor::paymentsURL() {
    static const URL url = *URL::make("https://connect.squareup.com/v2/payments");
    return url;
}

const ProviderDescriptor& SquareDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::square;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::usd;
        // The placeholder is the token prefix followed by an ellipsis, "EAAA…", so it follows the
        // constant if that changes.
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "Access token",
            std::string(tokenPrefix) + "…",
            "Square Developer dashboard, your application, Production access\ntoken. The token needs the "
            "PAYMENTS_READ permission and nothing\nelse: Tallywick never writes to Square.",
            "https://developer.squareup.com/apps",
            false,
            {"Open the Square Developer Console and select your application.",
             "In the left sidebar choose Credentials, then switch the toggle at the top to Production.",
             "Under Production Access token, click Show and copy the token."}});
        d.ledgerSide = LedgerSide::revenue;
        d.source = SourceKind::api;
        d.docURL = "https://developer.squareup.com/reference/square/payments-api/list-payments";
        d.docCheckedAt = "2026-09-18";
        d.endpoints = {{"GET", paymentsURL().absoluteString(),
                        "completed payments over the window, net of refunds, in their own currency"}};
        // Yields "connect.squareup.com"; the developer and dashboard links in this descriptor lie
        // on other hosts and are not added to the list.
        d.allowedHosts = {*paymentsURL().host()};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://squareup.com/dashboard/sales/transactions";
        d.accentHex = 0x006AFF;
        d.symbolName = "square.grid.2x2.fill";
        d.caveat = "Completed payments only, totalled in the currency each was taken in. Square's processing fee is "
                   "not deducted: it is reported per payment and not always final.";
        d.reportsWindowAsRange = true;
        d.strategies = {std::make_shared<const SquareStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
