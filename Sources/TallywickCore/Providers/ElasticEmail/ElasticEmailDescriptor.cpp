// The Elastic Email descriptor, built once.
#include "Providers/ElasticEmail/ElasticEmailDescriptor.hpp"

#include "Providers/ElasticEmail/ElasticEmailStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

const URL& ElasticEmailDescriptor::statisticsURL() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The dereference relies on this fixed text being a valid address; an edit that `make`
    // rejects would dereference an empty result.
    static const URL url = *URL::make("https://api.elasticemail.com/v4/statistics");
    return url;
}

const ProviderDescriptor& ElasticEmailDescriptor::descriptor() {
    // The lambda runs once, on the first call, and later calls return the same object, so the
    // fields are assigned freely on `d` and become constant afterwards.
    static const ProviderDescriptor built = [] {
        ProviderDescriptor d;
        d.id = ProviderID::elasticEmail;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::requests;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "API key",
            "Paste the Elastic Email API key",
            "Elastic Email, Settings, Manage API. The key needs the\n"
            "ViewReports access level, which is the one the statistics\n"
            "endpoint is gated on.",
            "https://app.elasticemail.com/marketing/settings/new/manage-api",
            false,
            {"Sign in to Elastic Email and open Settings, then Manage API.",
             "Click Create in the Create Additional API Key section and name the key.",
             "Choose custom permissions and grant ViewReports access only.",
             "Click Create and copy the key: it cannot be viewed again."},
        });
        d.ledgerSide = LedgerSide::cost;
        d.source = SourceKind::api;
        d.docURL = "https://elasticemail.com/developers/api-documentation/rest-api";
        d.docCheckedAt = "2026-09-18";
        // The endpoint and the allowed host below are both taken from `statisticsURL`, so a change
        // of address there reaches them without a second edit.
        d.endpoints = {
            {"GET", statisticsURL().absoluteString(), "emails sent, delivered and bounced over the chosen window"}};
        d.allowedHosts = {*statisticsURL().host()};
        d.minimumRefreshInterval = 900;
        d.dashboardURL = "https://app.elasticemail.com/marketing/reports";
        d.accentHex = 0x2D8CFF;
        d.symbolName = "envelope.arrow.triangle.branch";
        d.caveat = "Totals for the window, with no day by day breakdown: the endpoint answers for a range rather "
                   "than per day, so there is no chart.";
        d.reportsWindowAsRange = true;
        // The strategy is held through a shared pointer to a constant object, so copies of the
        // descriptor share this one instance instead of each building their own.
        d.strategies = {std::make_shared<const ElasticEmailStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
