// The Magnific descriptor and its two addresses, built once.
#include "Providers/Magnific/MagnificDescriptor.hpp"

#include "Providers/Magnific/MagnificAnalyticsStrategy.hpp"
#include "Providers/Magnific/MagnificBalanceStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

namespace {

// Assembles what the app needs to know about Magnific: credential form, endpoints, hosts, display
// texts and the two strategies. The addresses and the descriptor are function-local statics, each
// built on first use, so descriptor() can call the address functions without depending on
// initialization order between source files. The strategies call the same address functions, so
// the endpoints listed are the ones requested.
URL constantURL(std::string_view host, std::string_view path) {
    // Made from constant text, so it always parses.
    return *URL::make("https://" + std::string(host) + std::string(path));
}

} // namespace

const URL& MagnificDescriptor::creditUsageURL() {
    static const URL url = constantURL(apiHost, creditUsagePath);
    return url;
}

const URL& MagnificDescriptor::mcpEndpoint() {
    static const URL url = constantURL(mcpHost, mcpPath);
    return url;
}

const ProviderDescriptor& MagnificDescriptor::descriptor() {
    // Filled in by a lambda that runs once, so the fields can be set one by one and the result
    // still be const.
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::magnific;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::credits;
        d.credentialKind = CredentialKind::apiKeyWithOptionalConnect(
            CredentialField{"API key",
                            "Paste the Magnific API key",
                            "Reads team credit consumption. Free to call and costs no credits.",
                            std::string(apiKeysURL),
                            false,
                            {"Sign in with the organization Administrator's email.",
                             "Open API Keys in your dashboard and generate a key.", "Copy the key."}},
            "Optional: sign in to add the remaining balance.", "remaining credits and plan total");
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = std::string(referenceURL);
        d.docCheckedAt = "2026-09-15";
        d.endpoints = {
            {"POST", creditUsageURL().absoluteString(), "credits consumed per day, per tool and per team member"},
            {"POST", mcpEndpoint().absoluteString(), "optional: account_balance, only after you sign in"},
        };
        // The authorization host appears in neither endpoint above, but renewing a grant contacts
        // the token endpoint stored in that grant, not the MCP address.
        d.allowedHosts = {std::string(apiHost), std::string(mcpHost), std::string(authorizationHost)};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = std::string(pricingURL);
        d.accentHex = 0x005FFF;
        d.symbolName = "wand.and.stars";
        d.caveat = "The Analytics API needs a Business or Enterprise plan. Remaining balance needs the optional "
                   "sign-in, which Magnific limits to premium plans.";
        d.reportsWindowAsRange = false;
        // The order matters: the balance strategy comes first and throws notAvailable when no
        // grant is stored, which passes the account to the analytics strategy. With both a grant
        // and a key, the balance strategy attaches the usage summary itself, so putting analytics
        // first would leave the balance out whenever the key works.
        d.strategies = {std::make_shared<const MagnificBalanceStrategy>(),
                        std::make_shared<const MagnificAnalyticsStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
