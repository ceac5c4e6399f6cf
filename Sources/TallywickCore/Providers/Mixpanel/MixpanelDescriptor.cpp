// The Mixpanel descriptor and its regions, built once.
#include "Providers/Mixpanel/MixpanelDescriptor.hpp"

#include "Providers/Mixpanel/MixpanelStrategy.hpp"

#include <memory>

namespace tw {

// Holds Mixpanel's fixed facts: the table of regions and the descriptor, each built on first use
// and then returned by reference. The strategy uses the table in two ways: it looks up the host
// for a key such as "eu", and it tests whether a pasted address has one of the hosts. A region
// added here is therefore accepted in both forms at once.
const std::map<std::string, std::string>& MixpanelDescriptor::regions() {
    static const std::map<std::string, std::string> table{
        {"us", std::string(usHost)}, {"eu", std::string(euHost)}, {"in", std::string(indiaHost)}};
    return table;
}

const ProviderDescriptor& MixpanelDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        // The site address ends in a slash, so paths joined to it, such as the settings page,
        // start without one.
        const std::string site = "https://" + std::string(usHost) + "/";
        ProviderDescriptor d;
        d.id = ProviderID::mixpanel;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::visitors;
        // The secret is the first field, while the username and the project share the second. The
        // strategy depends on this order: it reads the secret as the primary credential and splits
        // the secondary one into username and project.
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{"Service account secret",
                            "Shown once when the account is made",
                            "Organization settings, Service accounts. Give it access to this project.",
                            site + "settings/org#serviceaccounts",
                            false,
                            {"Open Organization Settings, then the Service Accounts tab (Owner or Admin only).",
                             "Create a service account, pick a role, and give it access to this project.",
                             "Copy the username and secret now: the secret is not shown again."}},
            CredentialField{"Username and project",
                            "name.a1b2c3.mp-service-account https://" + std::string(euHost) + "/project/12345",
                            "The service account's username, a space, then the project's URL from the address bar. "
                            "A bare project id is read from the US region; write eu:12345 or in:12345 for the others.",
                            site,
                            false,
                            {"Copy the service account's username from Organization Settings, Service Accounts.",
                             "Open the project in Mixpanel and copy its URL from the address bar.",
                             "Enter the username, a space, then the URL."},
                            true},
            true);
        d.ledgerSide = LedgerSide::traffic;
        d.source = SourceKind::api;
        d.docURL = "https://developer.mixpanel.com/reference/segmentation-query";
        d.docCheckedAt = "2026-09-28";
        // This address shows the US host as the example. The actual request goes to the host of
        // the region found in the second field.
        d.endpoints = {{"GET", "https://" + std::string(usHost) + "/api/query/segmentation",
                        "daily unique users on $mp_web_page_view, then daily page views, two calls"}};
        // A region added under another domain would need its own entry here, since this one stands
        // only for mixpanel.com and the names below it.
        d.allowedHosts = {std::string(usHost)};
        d.minimumRefreshInterval = 3600;
        d.dashboardURL = site;
        d.accentHex = 0x7856FF;
        d.symbolName = "person.2.fill";
        d.caveat = "Reads the $mp_web_page_view event the JavaScript SDK sends, so page views tracked under another "
                   "name are not counted.";
        d.reportsWindowAsRange = false;
        // The descriptor shares one const strategy object, so what differs between accounts has to
        // come in through the fetch context.
        d.strategies = {std::make_shared<const MixpanelStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
