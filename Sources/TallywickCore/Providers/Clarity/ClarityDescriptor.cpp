// The Microsoft Clarity descriptor, built once, and the address of its one request.
#include "Providers/Clarity/ClarityDescriptor.hpp"

#include "Providers/Clarity/ClarityStrategy.hpp"

#include <memory>
#include <string>

namespace tw {

// Supplies the fixed description of the Clarity provider and the single address it reads.
// `descriptor()` fills a local value inside a lambda that runs on first use and then serves the
// same object for the life of the process. It takes the endpoint text from `liveInsightsURL()`,
// the address `ClarityStrategy` also requests, so what is listed and what is fetched agree. The
// address is dereferenced unchecked, so its constant must parse as a URL.
const URL& ClarityDescriptor::liveInsightsURL() {
    static const URL url = *URL::make("https://www.clarity.ms/export-data/api/v1/project-live-insights?numOfDays=1");
    return url;
}

const ProviderDescriptor& ClarityDescriptor::descriptor() {
    static const ProviderDescriptor built = [] {
        const std::string projects = "https://clarity.microsoft.com/projects";
        ProviderDescriptor d;
        d.id = ProviderID::clarity;
        d.displayName = std::string(providerName);
        d.unit = UsageUnit::visitors;
        d.credentialKind = CredentialKind::apiKey(CredentialField{
            "Data Export API token",
            "Paste the API token",
            "Your Clarity project, Settings, Data Export, Generate new API token. Only a project admin can make one, "
            "and it reads that project alone.",
            projects,
            false,
            {"Open your project in Clarity as a project admin.", "Go to Settings, then Data Export.",
             "Click Generate new API token and name it, 4 to 32 characters with no spaces.",
             "Copy the token and store it safely."},
        });
        d.ledgerSide = LedgerSide::traffic;
        d.source = SourceKind::api;
        d.docURL = "https://learn.microsoft.com/en-us/clarity/setup-and-installation/clarity-data-export-api";
        d.docCheckedAt = "2026-09-28";
        d.endpoints = {{"GET", liveInsightsURL().absoluteString(),
                        "sessions, distinct users and friction counts for the last 24 hours"}};
        // The host is written separately from the address in `liveInsightsURL()`, so moving to
        // another host means changing both.
        d.allowedHosts = {std::string(apiHost)};
        // 14400 seconds are 4 × 3600, the four hours the caveat promises. That makes at most six
        // scheduled reads in 24 hours, which leaves four of the ten allowed.
        d.minimumRefreshInterval = 14400;
        d.dashboardURL = projects;
        d.accentHex = 0x0078D4;
        d.symbolName = "eye.fill";
        d.caveat = "Clarity allows ten reads a day per project and reports only the last 24 hours, so there is no "
                   "history and it refreshes every four hours at most.";
        d.reportsWindowAsRange = false;
        d.strategies = {std::make_shared<const ClarityStrategy>()};
        return d;
    }();
    return built;
}

} // namespace tw
