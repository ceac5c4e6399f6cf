// The Paddle descriptor, built once.
#include "Providers/Paddle/PaddleDescriptor.hpp"

#include "Providers/Paddle/PaddleStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Assembles the Paddle provider's description on the first call and returns the same object from
// then on. It declares the key field, the sandbox switch, both hosts and the single strategy that
// does the fetching. PaddleStrategy::fetch reads this descriptor back to look up the mode setting,
// so the setting's key must stay the one that fetch asks for.
const ProviderDescriptor& PaddleDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        const std::string prefix = std::string(keyPrefix) + "…";
        ProviderDescriptor d;
        d.id = ProviderID::paddle;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::usd;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "API key",
            prefix,
            "Paddle, Developer tools, Authentication. A read key is enough. Set mode to sandbox in Advanced to read "
            "the sandbox account.",
            "https://vendors.paddle.com/authentication-v2",
            false,
            {"In Paddle, open Developer Tools, Authentication, then the API keys tab.",
             "Click New API key and enter a name.",
             "Under permissions, grant only transactions read access (transactions.list and transactions.read).",
             "Set an expiry, click Save and copy the " + prefix + " key."}});
        d.ledgerSide = LedgerSide::revenue;
        d.source = SourceKind::api;
        d.docURL = "https://developer.paddle.com/api-reference/transactions/list-transactions";
        d.docCheckedAt = "2026-09-18";
        d.endpoints = {{"GET", "https://" + std::string(liveHost) + "/transactions",
                        "completed transactions over the chosen window, summed as earnings"}};
        // Both hosts are listed because the fetch picks one at run time from the mode; endpoints
        // names the live one only.
        d.allowedHosts = {std::string(liveHost), std::string(sandboxHost)};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://vendors.paddle.com/";
        d.accentHex = 0xFFD230;
        d.symbolName = "arrow.down.circle";
        d.caveat = "Earnings, so after Paddle's fee and the tax it remits as merchant of record. Reported in each "
                   "transaction's own currency.";
        d.reportsWindowAsRange = true;
        // The strategy's construction must not call descriptor(): the static is still being
        // initialised here, and re-entering it is undefined behaviour.
        d.strategies = {std::make_shared<const PaddleStrategy>()};
        // The empty value stands for live, the same result that fetch gives when no mode is set.
        d.settings = {SettingField{std::string(modeOverrideKey),
                                   "Mode",
                                   "",
                                   "Sandbox reads the sandbox account, with a sandbox key.",
                                   false,
                                   false,
                                   {{"", "Live"}, {"sandbox", "Sandbox"}}}};
        return d;
    }();
    return built;
}

} // namespace tw
