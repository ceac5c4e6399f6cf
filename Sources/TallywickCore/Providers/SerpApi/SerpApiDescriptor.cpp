// The SerpApi row: its descriptor and the reading of its account answer.
#include "Providers/SerpApi/SerpApiDescriptor.hpp"

#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"
#include "Support/Model/ISO8601.hpp"

#include <string>

namespace tw {

namespace {

// The account API as the service documents it, with its ".json" suffix.
constexpr const char* endpoint = "https://serpapi.com/account.json";

} // namespace

// descriptor() hands this function to the shared balance spec as its reader. The context parameter
// belongs to that signature and is left unnamed because nothing here needs it.
BalanceReading SerpApiDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    const BalanceJSON::Object root = BalanceJSON::object(response, name);

    BalanceReading reading;
    // The searches left are the one figure the reading cannot do without, so they alone go through
    // require. The allowance may stay absent, and a missing usage count becomes 0.
    reading.remaining =
        BalanceJSON::require(BalanceJSON::number(root, "total_searches_left"), name, "total_searches_left");
    reading.limit = BalanceJSON::number(root, "searches_per_month");
    // Always the service's own count, never worked out from the allowance and what is left.
    reading.used = BalanceJSON::number(root, "this_month_usage").value_or(0);
    // The hourly window is added only for a limit above zero; an absent or zero limit leaves it
    // out. A limit of 200 with 12 searches this hour gives 12 of 200, and a missing hourly count
    // is taken as 0.
    if (const auto hourly = BalanceJSON::number(root, "account_rate_limit_per_hour"); hourly && *hourly > 0) {
        reading.extraWindows = {NamedWindow{"hourly", "This hour",
                                            BalanceJSON::number(root, "this_hour_searches").value_or(0), *hourly,
                                            UsageUnit::requests, std::nullopt}};
    }
    reading.resetsAt = ISO8601::parse(BalanceJSON::string(root, "plan_renewal_date"));
    // The middle field is left empty: it is where the Sentry fetch puts its organisation, and this
    // answer is read only for an email and a plan name.
    reading.identity = AccountIdentity{BalanceJSON::string(root, "account_email"), std::nullopt,
                                       BalanceJSON::string(root, "plan_name")};
    return reading;
}

// The spec made here is a temporary, and the static keeps its own descriptor object, so the
// returned reference outlives the spec. The endpoint constant is passed twice, once for the
// descriptor and once for the request, which keeps the address shown and the address called the
// same. The key travels as the query parameter "api_key".
const ProviderDescriptor& SerpApiDescriptor::descriptor() {
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(ProviderID::serpapi, std::string(providerName), UsageUnit::requests,
                                CredentialField{"API key",
                                                "Paste the private API key",
                                                "The account endpoint is free and does not consume a search.",
                                                "https://serpapi.com/manage-api-key",
                                                false,
                                                {"Sign in to SerpApi and open the API key page under Your Account.",
                                                 "Copy the private API key. Use Regenerate API Key only if the old "
                                                 "one has leaked."}},
                                "https://serpapi.com/account-api", "2026-09-16", endpoint,
                                "plan, searches left this cycle and the renewal date", {"serpapi.com"}, 0x369E4B,
                                "globe.desk", "https://serpapi.com/dashboard", std::nullopt, 300, SourceKind::api,
                                SimpleRequest::query(endpoint, "api_key"), &parse)
            .descriptor();
    return built;
}

} // namespace tw
