// The Fly.io descriptor, built once.
#include "Providers/FlyIO/FlyIODescriptor.hpp"

#include "Providers/FlyIO/FlyIOStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

namespace {

// Describes a provider that reports prepaid credit in dollars through one GraphQL POST. The token
// prefix is a single constant from which the placeholder, help text and copy step are put
// together. The strategy takes its address from graphQLURL(), while the endpoint entry and apiHost
// spell it out separately, so a new address has to be entered in all three places.
constexpr std::string_view apiHost = "api.fly.io";
// What the service's access tokens begin with.
constexpr std::string_view tokenPrefix = "fo1_";

} // namespace

// The optional is handed on as it is, so a literal that failed to parse would reach
// FlyIOStrategy::fetch, which tests it and throws parseFailed.
const std::optional<URL>& FlyIODescriptor::graphQLURL() {
    static const std::optional<URL> url = URL::make("https://api.fly.io/graphql");
    return url;
}

const ProviderDescriptor& FlyIODescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        // Copied into a std::string so that + can join it with the literals below; the placeholder
        // becomes "fo1_…".
        const std::string prefix(tokenPrefix);
        ProviderDescriptor d;
        d.id = ProviderID::flyio;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::usd;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "Access token",
            prefix + "…",
            "Run \"fly tokens create readonly\" in a terminal for a token that\n"
            "can read billing and nothing else, or take one from the dashboard\n"
            "under Tokens. It usually starts with " +
                prefix + ".",
            "https://fly.io/user/personal_access_tokens",
            false,
            {"In a terminal, run fly tokens create readonly for a read-only org token.",
             "Or in the dashboard, pick your organization from the dropdown and click Tokens.",
             "Copy the whole token, including the " + prefix + " prefix."},
        });
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://fly.io/docs/flyctl/tokens-create/";
        d.docCheckedAt = "2026-09-18";
        d.endpoints = {
            {"POST", "https://api.fly.io/graphql", "credit balance, plan and billing status for each organization"}};
        d.allowedHosts = {std::string(apiHost)};
        d.minimumRefreshInterval = 600;
        d.dashboardURL = "https://fly.io/dashboard";
        d.accentHex = 0x8600FF;
        d.symbolName = "airplane";
        d.caveat = "Prepaid credit, not the running bill: usage on a paid plan is invoiced monthly and Fly publishes "
                   "no figure for the open period.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const FlyIOStrategy>()};
        // The key is the constant that fetch looks up in the account's overrides, so the two
        // cannot drift apart. A blank entry is harmless: fetch trims it to an empty pin, and
        // chosen() then keeps each organization.
        d.settings = {SettingField{
            std::string(organizationOverrideKey),
            "Organization",
            "Organization slug or name",
            "One organization to read, by its slug or name. Every organization the token sees when not set.",
            false,
            false,
            {}}};
        return d;
    }();
    return built;
}

} // namespace tw
