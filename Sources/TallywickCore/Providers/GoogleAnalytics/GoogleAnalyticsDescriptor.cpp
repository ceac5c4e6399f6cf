// The Google Analytics descriptor, built once.
#include "Providers/GoogleAnalytics/GoogleAnalyticsDescriptor.hpp"

#include "Providers/GoogleAnalytics/GoogleAnalyticsStrategy.hpp"
#include "Providers/GoogleAnalytics/GoogleServiceAccount.hpp"

#include <memory>
#include <string>

namespace tw {

// Describes a provider that needs two inputs, a service account key file and a property ID, and
// two services, one that issues tokens and one that answers reports. Both services appear in the
// endpoint list and in the allowed hosts, each time derived from dataAPIURL() and
// GoogleServiceAccount::tokenURL(). GoogleAnalyticsStrategy builds its report address on the same
// dataAPIURL(), so the described origin and the requested one agree.
const URL& GoogleAnalyticsDescriptor::dataAPIURL() {
    // The optional is dereferenced unchecked on the first call, so the literal must remain a valid
    // URL.
    static const URL url = *URL::make("https://analyticsdata.googleapis.com");
    return url;
}

const ProviderDescriptor& GoogleAnalyticsDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        const std::string analytics = "https://analytics.google.com/";
        ProviderDescriptor d;
        d.id = ProviderID::googleAnalytics;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::visitors;
        // The order of the fields matters: fetch reads the first as the key file and the second as
        // the property. The last argument is true here and false for GoDaddy, where one value can
        // be enough; this fetch throws unless it has both.
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{"Service account key (JSON)",
                            "{\"type\": \"service_account\", \u2026}",
                            "In Google Cloud, enable the Google Analytics Data API, create a service account and "
                            "download a JSON key. Paste the whole file. Then add the service account's email as a "
                            "Viewer in GA4 Admin, Property access management.",
                            "https://console.cloud.google.com/iam-admin/serviceaccounts",
                            false,
                            {"In Google Cloud, enable the Google Analytics Data API for your project.",
                             "Open Service accounts and click Create service account.",
                             "Open the account, go to Keys, then Add key, Create new key, and choose JSON.",
                             "In GA4 Admin, Property access management, add the account's email as a Viewer.",
                             "Open the downloaded JSON file and copy all of it."}},
            CredentialField{"Property ID",
                            "123456789",
                            "GA4 Admin, Property details. The number, or properties/123456789.",
                            analytics,
                            false,
                            {"Open Google Analytics and click Admin.", "Under Property, open Property details.",
                             "Copy the numeric Property ID."},
                            true},
            true);
        d.ledgerSide = LedgerSide::traffic;
        d.source = SourceKind::api;
        d.docURL = "https://developers.google.com/analytics/devguides/reporting/data/v1";
        d.docCheckedAt = "2026-09-28";
        // The "{id}" marks the place where reportURL() puts the property ID. The method suffix
        // follows the ID after a colon, within the same path segment.
        d.endpoints = {
            {"POST", GoogleServiceAccount::tokenURL().absoluteString(),
             "exchanges a JWT signed with the service account key for a one hour read-only token"},
            {"POST", dataAPIURL().absoluteString() + "/v1beta/properties/{id}:runReport",
             "daily active users, sessions, views and engagement for the last 30 days, one report"},
        };
        // A fetch needs both hosts, first to exchange the signed key for a token and then to post
        // the report. Each dereference relies on its URL having a host.
        d.allowedHosts = {*dataAPIURL().host(), *GoogleServiceAccount::tokenURL().host()};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = analytics;
        d.accentHex = 0xE37400;
        d.symbolName = "chart.bar.xaxis";
        // The report is split by date and carries only daily counts, so the number of distinct
        // people across several days cannot be worked out from it.
        d.caveat = "Active users are counted per day, so someone who comes back on three days counts three times "
                   "across a longer window. Days follow the property's time zone.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const GoogleAnalyticsStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
