// The Tavily row: its descriptor and the reading of its usage answer.
#include "Providers/Tavily/TavilyDescriptor.hpp"

#include "Foundation/URL.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"

#include <string>

namespace tw {

namespace {

// Describes the Tavily provider and turns its usage answer into a balance reading in credits. The
// descriptor ties this address, sent with a bearer key, to `parse`, which takes the plan's figures
// as the main reading and the single key's usage as an extra window. Plan usage is required, while
// the limits, key usage and plan name may each be missing.
constexpr const char* endpoint = "https://api.tavily.com/usage";

} // namespace

BalanceReading TavilyDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    const BalanceJSON::Object root = BalanceJSON::object(response, name);
    // Passed through `require` with its field path, so that an error can name the missing figure.
    const double used =
        BalanceJSON::require(BalanceJSON::number(root, "account", "plan_usage"), name, "account.plan_usage");
    // Left empty when the answer gives no limit, and handed on that way.
    const std::optional<double> limit = BalanceJSON::number(root, "account", "plan_limit");

    BalanceReading reading;
    reading.used = used;
    reading.limit = limit;
    // Never negative: a limit of 1000 with 150 used leaves 850, and with 1200 used leaves 0.
    // Without a limit this is also 0, and the empty `limit` tells the two apart.
    reading.remaining = limit && *limit - used >= 0 ? *limit - used : 0;
    // A key that has used nothing yet still gets its window.
    if (const auto keyUsage = BalanceJSON::number(root, "key", "usage")) {
        // The key's own limit is optional too, so the window can carry usage alone.
        reading.extraWindows = {NamedWindow{"key-usage", "This key", *keyUsage,
                                            BalanceJSON::number(root, "key", "limit"), UsageUnit::credits,
                                            std::nullopt}};
    }
    // The identity is set only when a plan name is present.
    if (auto plan = BalanceJSON::string(root, "account", "current_plan")) {
        reading.identity = AccountIdentity{std::nullopt, std::nullopt, std::move(plan)};
    }
    return reading;
}

const ProviderDescriptor& TavilyDescriptor::descriptor() {
    // Built on the first call and shared afterwards. The host list repeats the host in `endpoint`,
    // so change both together; the request also relies on that constant being a well-formed URL.
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(ProviderID::tavily, std::string(providerName), UsageUnit::credits,
                                CredentialField{"API key",
                                                "tvly-…",
                                                "Free accounts get 1,000 credits a month.",
                                                "https://app.tavily.com/home",
                                                false,
                                                {"Sign in to the Tavily Platform.",
                                                 "Copy one of the API keys listed on your dashboard, or create a new "
                                                 "one."}},
                                "https://docs.tavily.com/documentation/api-reference/endpoint/usage", "2026-09-16",
                                endpoint, "plan and per-key credit usage for the current cycle", {"api.tavily.com"},
                                0x4682FF, "magnifyingglass.circle", "https://app.tavily.com/home", std::nullopt, 300,
                                SourceKind::api, SimpleRequest::bearer(*URL::make(endpoint)), &parse)
            .descriptor();
    return built;
}

} // namespace tw
