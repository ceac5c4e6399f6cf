// The Railway descriptor, built once.
#include "Providers/Railway/RailwayDescriptor.hpp"

#include "Providers/Railway/RailwayStrategy.hpp"

#include <memory>

namespace tw {

namespace {

// Builds the fixed description of Railway and the URL its fetch posts to, each a local static made
// on the first call and shared afterwards. The descriptor owns the strategy object, and that
// strategy comes back to graphQLURL() on each fetch. The host is spelled out here, in that URL and
// in the endpoint entry, so a change of host has to touch all three.
constexpr std::string_view apiHost = "backboard.railway.com";

} // namespace

const std::optional<URL>& RailwayDescriptor::graphQLURL() {
    // A failed parse would be kept as well: later calls would return the same empty optional,
    // which the strategy's fetch() turns into parseFailed.
    static const std::optional<URL> url = URL::make("https://backboard.railway.com/graphql/v2");
    return url;
}

const ProviderDescriptor& RailwayDescriptor::descriptor() {
    // The lambda fills a mutable value and hands it over as const, so no reader sees a half-filled
    // descriptor, even when threads race on the first call.
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::railway;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::usd;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "Account token",
            "Paste the Railway token",
            "Railway, Account Settings, Tokens. Create an account token.\n"
            "A project token will not do: it cannot see the workspace's\n"
            "billing and answers with no workspaces rather than an error.",
            "https://railway.com/account/tokens",
            false,
            {"Open Account Settings, Tokens in Railway.",
             "Enter a name and pick No workspace (or your workspace) in the dropdown.",
             "Click Create and copy the token. Do not use a project token."},
        });
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://docs.railway.com/reference/public-api";
        d.docCheckedAt = "2026-09-18";
        d.endpoints = {{"POST", "https://backboard.railway.com/graphql/v2",
                        "this billing period's spend, its end date, and the hard usage limit"}};
        d.allowedHosts = {std::string(apiHost)};
        // Seconds. RefreshScheduler::interval takes the larger of this and 120, so 900 is the
        // base: two failures in a row give 1800 times the jitter, cut to at most 1800.
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://railway.com/workspace/usage";
        d.accentHex = 0x0B0D0E;
        d.symbolName = "tram.fill";
        d.caveat = "Compute spend for the open billing period. With more than one workspace the figures are summed "
                   "and no limit is shown, since a limit belongs to one workspace.";
        d.reportsWindowAsRange = false;
        // One const instance is shared by all holders of the descriptor, so the strategy must keep
        // no state of a single fetch.
        d.strategies = {std::make_shared<const RailwayStrategy>()};
        // The key is the same constant that fetch() looks up in the context's overrides, which
        // ties the value entered here to the pin.
        d.settings = {
            SettingField{std::string(workspaceOverrideKey),
                         "Workspace",
                         "Workspace id or name",
                         "One workspace to read, by its id or name. Every workspace the token sees when not set.",
                         false,
                         false,
                         {}}};
        return d;
    }();
    return built;
}

} // namespace tw
