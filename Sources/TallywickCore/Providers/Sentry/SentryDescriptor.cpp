// The Sentry descriptor, built once, and the address of its organisation list.
#include "Providers/Sentry/SentryDescriptor.hpp"
#include "Providers/AccountSettings.hpp"

#include "Providers/Sentry/SentryStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

namespace {

// What the service's organisation tokens begin with.
constexpr std::string_view organizationTokenPrefix = "sntrys_";

} // namespace

// The address is parsed on the first call and kept in a function-local static, so every caller
// gets a reference to the same object. URL::make gives an optional, which
// SentryStrategy::resolveOrganization checks before it asks for the list.
const std::optional<URL>& SentryDescriptor::organizationsURL() {
    static const std::optional<URL> url = URL::make("https://sentry.io/api/0/organizations/");
    return url;
}

// The lambda fills a local descriptor and returns it, which lets the static be const. C++ runs
// that initialiser once even when several threads arrive together.
const ProviderDescriptor& SentryDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::sentry;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::requests;
        // The placeholder is joined from the prefix constant, so it reads "sntrys_… or a user auth
        // token".
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "Auth token",
            std::string(organizationTokenPrefix) + "… or a user auth token",
            "Settings, Auth Tokens. Needs org:read. An organisation token works too.",
            "https://sentry.io/settings/account/api/auth-tokens/",
            false,
            {"In Sentry, open the account menu at the top left and choose Personal Tokens.",
             "Create a new token with the org:read scope and nothing else.",
             "Or use Settings, Developer Settings, Organization Tokens for a token owned by the organization.",
             "Copy the token when it is shown."},
        });
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://docs.sentry.io/api/organizations/retrieve-event-counts-for-an-organization-v2/";
        d.docCheckedAt = "2026-09-18";
        // These entries only describe the requests. SentryDescriptor::organizationsURL and
        // SentryStrategy::statsURL spell out the real paths themselves, so a changed path has to
        // be changed here too.
        d.endpoints = {
            {"GET", "https://sentry.io/api/0/organizations/", "finds the organisation when none is pinned"},
            {"GET", "https://sentry.io/api/0/organizations/{organization}/stats_v2/",
             "events accepted over the last 30 days, day by day"},
        };
        // SentryStrategy::statsURL takes its host from the same constant, so the two move
        // together; organizationsURL writes the host out in its own text.
        d.allowedHosts = {std::string(apiHost)};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://sentry.io/";
        d.accentHex = 0x362D59;
        d.symbolName = "ladybug";
        d.caveat = "Accepted errors, which is what Sentry bills for. Events that were filtered or rate limited are "
                   "reported separately and are not added in.";
        // The statistics follow the window's length, but an account is not fetched again when the
        // window changes: the next scheduled refresh brings the new length.
        d.reportsWindowAsRange = false;
        // One strategy object can be shared because it has no data members: fetch is const and
        // works from the context it is given.
        d.strategies = {std::make_shared<const SentryStrategy>()};
        // The id becomes a folder of the request's address.
        d.settingRule = &AccountSettings::segmentComplaint;
        // SentryStrategy::resolveOrganization looks the value up under this same key. The two
        // false flags are namesHost and required, and the empty list of choices makes it free
        // text.
        d.settings = {SettingField{std::string(organizationOverrideKey),
                                   "Organization",
                                   "Organization slug",
                                   "The organization slug, as in its web address. The first organization when not set.",
                                   false,
                                   false,
                                   {}}};
        return d;
    }();
    return built;
}

} // namespace tw
