// The Apify row: its descriptor and the reading of its account-limits answer.
#include "Providers/Apify/ApifyDescriptor.hpp"

#include "Foundation/URL.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"

#include <string>

namespace tw {

namespace {

// Reads an Apify account's limits through a bearer request and turns the reply into a balance in
// US dollars. descriptor() hands the endpoint, the request and parse to SimpleBalanceSpec, so
// parse is the only reading particular to this provider. The endpoint constant serves both as the
// listed address and as the one requested, which keeps the two equal. Spend so far has no
// fallback, while the ceiling and the team seats are optional.
constexpr const char* endpoint = "https://api.apify.com/v2/users/me/limits";

} // namespace

BalanceReading ApifyDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    const BalanceJSON::Object root = BalanceJSON::object(response, name);
    const double used = BalanceJSON::require(BalanceJSON::number(root, "data", "current", "monthlyUsageUsd"), name,
                                             "data.current.monthlyUsageUsd");
    // An empty ceiling is not an error: limit stays empty and remaining becomes 0. With a ceiling
    // of 49, 12.5 used leaves 36.5, and 60 used leaves 0 rather than -11.
    const std::optional<double> limit = BalanceJSON::number(root, "data", "limits", "maxMonthlyUsageUsd");

    BalanceReading reading;
    reading.used = used;
    reading.limit = limit;
    // Without a ceiling, or past it, nothing is left.
    reading.remaining = limit && *limit - used >= 0 ? *limit - used : 0;
    // Seats get a window only when the plan allows more than 0 of them. A missing current count is
    // taken as 0, so a cap of 5 alone shows as 0 of 5.
    if (const auto seats = BalanceJSON::number(root, "data", "limits", "maxTeamAccountSeatCount");
        seats && *seats > 0) {
        reading.extraWindows = {NamedWindow{
            "seats", "Team seats", BalanceJSON::number(root, "data", "current", "teamAccountSeatCount").value_or(0),
            *seats, UsageUnit::requests, std::nullopt}};
    }
    return reading;
}

const ProviderDescriptor& ApifyDescriptor::descriptor() {
    // Built on the first call and kept as a value of its own, so the returned reference outlives
    // the temporary spec. The endpoint must stay a well-formed URL, because the result of make is
    // dereferenced directly.
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(ProviderID::apify, std::string(providerName), UsageUnit::usd,
                                CredentialField{"API token",
                                                "apify_api_…",
                                                "Reads the account's monthly usage and plan limits.",
                                                "https://console.apify.com/settings/integrations",
                                                false,
                                                {"Open Settings, API & Integrations in Apify Console.",
                                                 "Copy your personal API token, or create a new one for this use."}},
                                "https://docs.apify.com/api/v2/user-limits-get", "2026-09-16", endpoint,
                                "monthly spend so far against the plan's ceiling", {"api.apify.com"}, 0xFF9013,
                                "ant.circle", "https://console.apify.com/billing", std::nullopt, 300, SourceKind::api,
                                SimpleRequest::bearer(*URL::make(endpoint)), &parse)
            .descriptor();
    return built;
}

} // namespace tw
