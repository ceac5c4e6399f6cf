// The Umami descriptor, built once.
#include "Providers/Umami/UmamiDescriptor.hpp"

#include "Providers/Umami/UmamiStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

const URL& UmamiDescriptor::apiURL() {
    // The result of make is dereferenced unchecked, which holds only while this literal is a valid
    // address. The strategy builds its request addresses from the same value.
    static const URL url = *URL::make("https://api.umami.is");
    return url;
}

const ProviderDescriptor& UmamiDescriptor::descriptor() {
    // The lambda runs once, on the first call, and later callers share the same constant object by
    // reference.
    static const ProviderDescriptor built = [] {
        const std::string cloud = "https://cloud.umami.is";
        // The braces are plain text for the endpoint listing below. The real address, with the ID
        // as an encoded segment, is put together in the strategy's websiteURL.
        const std::string websites = apiURL().absoluteString() + "/v1/websites/{websiteId}";
        ProviderDescriptor d;
        d.id = ProviderID::umami;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::visitors;
        // The order of the two fields matters: the strategy sends the first as the API key header
        // and reads the website ID from the secondary secret.
        d.credentialKind = CredentialKind::apiKeyPair(
            CredentialField{"API key",
                            "api_\u2026",
                            "Umami Cloud, Settings, API keys, Create key.",
                            cloud + "/settings/api-keys",
                            false,
                            {"In Umami Cloud, click the profile button in the side navigation and choose Settings.",
                             "Open API keys and click Create key.",
                             "Click the visibility icon in the key field to reveal it, then copy it."}},
            CredentialField{"Website ID",
                            "4f8e2c1a-7b3d-4e5f-9a6b-1c2d3e4f5a6b",
                            "Settings, Websites, Edit. The UUID shown as Website ID.",
                            cloud + "/settings/websites",
                            false,
                            {"In Umami Cloud, open Settings, then Websites, and click Edit on the site.",
                             "Copy the Website ID, the UUID also shown in the site's Tracking code."},
                            true},
            true);
        d.ledgerSide = LedgerSide::traffic;
        d.source = SourceKind::api;
        d.docURL = "https://umami.is/docs/cloud/api-key";
        d.docCheckedAt = "2026-09-28";
        // These mirror the two GET requests of UmamiStrategy::fetch, in the order it sends them,
        // and should change together with it.
        d.endpoints = {
            {"GET", websites + "/pageviews", "daily page views and visitors for the last 30 days"},
            {"GET", websites + "/stats", "visits, bounces and time on site over the same 30 days"},
        };
        // Taken from the API origin rather than typed again, so the allowed host and the host the
        // requests go to cannot drift apart.
        d.allowedHosts = {*apiURL().host()};
        d.minimumRefreshInterval = 300;
        d.dashboardURL = cloud;
        d.accentHex = 0x14171A;
        d.symbolName = "person.2.fill";
        // The split follows UmamiStrategy::summarize: visitors come from the daily series, while
        // bounce rate and average visit are worked out from the totals of the statistics answer.
        d.caveat = "Daily visitors are Umami's sessions per day. Bounce rate and average visit are for the whole 30 "
                   "days, since Umami's API does not split them by day. Umami Cloud only.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const UmamiStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
