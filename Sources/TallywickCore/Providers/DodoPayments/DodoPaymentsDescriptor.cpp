// The Dodo Payments descriptor, built once.
#include "Providers/DodoPayments/DodoPaymentsDescriptor.hpp"

#include "Providers/DodoPayments/DodoPaymentsStrategy.hpp"

#include <memory>

namespace tw {

// Assembles the Dodo Payments descriptor on the first call and returns the same object afterwards.
// It asks for one API key and offers a mode setting; the strategy it registers reads both at fetch
// time and uses the mode to choose between the live and the test host.
const ProviderDescriptor& DodoPaymentsDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        // The listed endpoints name the live host even for an account in test mode, where the same
        // paths are read from the test host.
        const std::string live = "https://" + std::string(liveHost);
        ProviderDescriptor d;
        d.id = ProviderID::dodoPayments;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::usd;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "API key",
            "Paste the Dodo Payments key",
            "A live-mode key reads live payments. Set mode to test in Advanced to read test-mode "
            "instead.",
            "https://app.dodopayments.com/developer/api-keys",
            false,
            {"Open Developer, then API Keys in the Dodo Payments dashboard.",
             "Pick Live mode, or Test mode if you want to read test payments.", "Click Add API Key and give it a name.",
             "Leave write access off so the key is read-only.", "Copy the key now: it is not shown again."}});
        d.ledgerSide = LedgerSide::revenue;
        d.source = SourceKind::api;
        d.docURL = "https://docs.dodopayments.com/api-reference/payments/get-payments";
        d.docCheckedAt = "2026-09-16";
        d.endpoints = {
            {"GET", live + "/payments", "succeeded payments for the last 30 days, day by day"},
            {"GET", live + "/subscriptions", "active and cancelled subscriptions, for MRR and churn"},
            {"GET", live + "/refunds", "refunds, for the feed"},
            {"GET", live + "/disputes", "disputes, for the feed"},
        };
        // Both hosts are needed because the mode is chosen per account, while this descriptor is
        // shared by all accounts.
        d.allowedHosts = {std::string(liveHost), std::string(testHost)};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://app.dodopayments.com";
        d.accentHex = 0x1A1A1A;
        d.symbolName = "bag";
        d.caveat = "Gross amount charged to customers, before Dodo's fees, taxes and refunds.";
        d.reportsWindowAsRange = false;
        // The strategy's constructor must not call descriptor(), since this static is still being
        // initialised; the strategy looks the descriptor up only during a fetch.
        d.strategies = {std::make_shared<const DodoPaymentsStrategy>()};
        // The stored value "test" must match the word testModeOf compares with. An account with no
        // mode set reads the live host.
        d.settings = {SettingField{std::string(modeOverrideKey),
                                   "Mode",
                                   "",
                                   "Test reads test-mode payments, with a test-mode key.",
                                   false,
                                   false,
                                   {{"", "Live"}, {"test", "Test"}}}};
        return d;
    }();
    return built;
}

} // namespace tw
