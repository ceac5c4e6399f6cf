// The ScrapingBee row: its descriptor and the reading of its usage answer.
#include "Providers/ScrapingBee/ScrapingBeeDescriptor.hpp"

#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"
#include "Support/Model/ISO8601.hpp"

#include <algorithm>
#include <string>

namespace tw {

namespace {

// Reads the usage answer as a credit balance, with concurrency as an optional window beside it.
// descriptor() passes this endpoint and parse() to SimpleBalanceSpec, which makes the descriptor
// from them; parse() works only on the response it receives. The credit limit is the one field
// that must be present.
constexpr const char* endpoint = "https://app.scrapingbee.com/api/v1/usage";

} // namespace

BalanceReading ScrapingBeeDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    const BalanceJSON::Object root = BalanceJSON::object(response, name);
    const double limit = BalanceJSON::require(BalanceJSON::number(root, "max_api_credit"), name, "max_api_credit");
    // An absent count is taken as nothing used, which leaves the whole limit remaining.
    const double used = BalanceJSON::number(root, "used_api_credit").value_or(0);

    BalanceReading reading;
    // Held at 0 when the plan is overdrawn: a limit of 1000 with 1150 used leaves 0, while used
    // still reports 1150.
    reading.remaining = std::max(limit - used, 0.0);
    reading.limit = limit;
    reading.used = used;
    // A maximum that is absent or 0 adds no window, so a window made here has a limit above 0 to
    // measure against.
    if (const auto concurrency = BalanceJSON::number(root, "max_concurrency"); concurrency && *concurrency > 0) {
        reading.extraWindows = {NamedWindow{"concurrency", "Concurrency",
                                            BalanceJSON::number(root, "current_concurrency").value_or(0), *concurrency,
                                            UsageUnit::requests, std::nullopt}};
    }
    reading.resetsAt = ISO8601::parse(BalanceJSON::string(root, "renewal_subscription_date"));
    return reading;
}

const ProviderDescriptor& ScrapingBeeDescriptor::descriptor() {
    // The finished descriptor is stored by value, since the spec that made it is a temporary gone
    // after this statement.
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(
            ProviderID::scrapingbee, std::string(providerName), UsageUnit::credits,
            CredentialField{"API key",
                            "Paste the API key",
                            "The usage endpoint is free and does not consume credits.",
                            "https://app.scrapingbee.com/account/manage/api_key",
                            false,
                            {"Sign in to the ScrapingBee dashboard.", "Open Account, API key and copy the key."}},
            "https://www.scrapingbee.com/documentation/", "2026-09-16", endpoint,
            "credits used and granted this cycle, plus concurrency", {"app.scrapingbee.com"}, 0xF5B32B, "ant",
            "https://app.scrapingbee.com/account/manage", std::nullopt, 300, SourceKind::api,
            SimpleRequest::query(endpoint, "api_key"), &parse)
            .descriptor();
    return built;
}

} // namespace tw
