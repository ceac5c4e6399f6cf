// The Stripe descriptor, built once.
#include "Providers/Stripe/StripeDescriptor.hpp"

#include "Providers/Stripe/StripeStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Builds the fixed description of the Stripe provider: how its key is asked for, which endpoints
// it lists and which strategy reads them. The first call to descriptor() fills it in, and later
// calls return the same object. The endpoint addresses come from apiAddress, which StripeRevenue
// also uses for its requests, so both follow one host constant.
std::string StripeDescriptor::apiAddress(std::string_view path) {
    return "https://" + std::string(apiHost) + "/v1/" + std::string(path);
}

const ProviderDescriptor& StripeDescriptor::descriptor() {
    // The language runs this initializer once, even when several threads make the first call
    // together.
    static const ProviderDescriptor built = [] {
        // Live-mode keys: a secret key, or a restricted key limited to what is read here.
        const std::string secretPrefix = "sk_live_";
        // Shared by the key field's placeholder and the last setup step, so the two texts cannot
        // drift apart.
        const std::string restrictedPrefix = "rk_live_";
        ProviderDescriptor d;
        d.id = ProviderID::stripe;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::usd;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "Secret or restricted key",
            secretPrefix + "… or " + restrictedPrefix + "…",
            "A restricted key with read access to balance transactions is enough for revenue. Add read access to "
            "events and subscriptions for the activity feed and MRR. Tallywick never writes to Stripe.",
            "https://dashboard.stripe.com/apikeys",
            false,
            {"In the Stripe Dashboard, switch to live mode and open the API keys page.",
             "Click Create restricted key and give it a name.",
             "Set Balance transactions, Events and Subscriptions to Read; leave everything else at None.",
             "Click Create key, complete verification and copy the " + restrictedPrefix +
                 " value: it is shown only once."}});
        d.ledgerSide = LedgerSide::revenue;
        d.source = SourceKind::api;
        d.docURL = "https://docs.stripe.com/api/balance_transactions/list";
        d.docCheckedAt = "2026-09-16";
        // Addresses are listed without a query; filters such as the event types are added where
        // the requests are built.
        d.endpoints = {
            {"GET", apiAddress("balance_transactions"),
             "net revenue for the last 30 days, day by day, after Stripe's fees"},
            {"GET", apiAddress("events"),
             "the activity feed: payments, renewals, failed payments, refunds, disputes, plan changes"},
            {"GET", apiAddress("subscriptions"), "active subscriptions, for MRR"},
        };
        // Taken from the same constant as apiAddress, so a change of host reaches the allowed list
        // too.
        d.allowedHosts = {std::string(apiHost)};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://dashboard.stripe.com/balance/overview";
        d.accentHex = 0x635BFF;
        d.symbolName = "creditcard";
        d.caveat = "Net of Stripe's fees, refunds and disputes. Payouts to your bank are movements, not revenue, so "
                   "they are excluded.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const StripeStrategy>()};
        return d;
    }();
    // The reference stays valid until the program's static objects are destroyed.
    return built;
}

} // namespace tw
