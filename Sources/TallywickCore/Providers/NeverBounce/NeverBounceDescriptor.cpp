// The NeverBounce row: its descriptor and the reading of its account answer, which reports a
// rejected key inside a status-200 reply.
#include "Providers/NeverBounce/NeverBounceDescriptor.hpp"

#include "Providers/ProviderError.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"

#include <string>

namespace tw {

namespace {

// Describes the NeverBounce row and turns its account answer into a credit balance. The descriptor
// hands the endpoint, a query-style request that carries the key as "key", and parse to the shared
// balance spec, so this code sends nothing itself. parse checks the reply's own status, then finds
// the credits block, then picks the prepaid or the monthly form of account. Each failed step
// throws an error carrying the provider's name.
constexpr const char* endpoint = "https://api.neverbounce.com/v4/account/info";

} // namespace

BalanceReading NeverBounceDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    // The status test below needs a parsed object, so reading the body comes first. A reply with
    // no readable status is not refused there; it must still pass the credits_info checks.
    const BalanceJSON::Object root = BalanceJSON::object(response, name);
    // The reply's own status comes first: a refused key still answers 200.
    if (const auto status = BalanceJSON::string(root, "status"); status && *status != "success") {
        throw ProviderError::invalidCredentials(name);
    }
    const BalanceJSON::Object* credits = BalanceJSON::walk(&root, {"credits_info"});
    if (credits == nullptr || !credits->is_object()) {
        throw ProviderError::parseFailed(name, "the response carried no credits_info");
    }

    BalanceReading reading;
    reading.unit = UsageUnit::requests;
    // The prepaid balance wins when both figures are present. With paid_credits_remaining 800,
    // paid_credits_used 200 and any monthly_api_usage, the row shows 800 remaining and 200 used. A
    // balance of 0 still counts as present and keeps the account prepaid.
    if (const auto prepaid = BalanceJSON::number(credits, "paid_credits_remaining")) {
        reading.remaining = *prepaid;
        reading.used = BalanceJSON::number(credits, "paid_credits_used");
        reading.identity = AccountIdentity{std::nullopt, std::nullopt, "Prepaid credits"};
    } else if (const auto monthly = BalanceJSON::number(credits, "monthly_api_usage")) {
        // A monthly account gives no balance to read here, so remaining is fixed at 0 and used
        // alone carries the information.
        reading.remaining = 0;
        reading.used = *monthly;
        reading.identity = AccountIdentity{std::nullopt, std::nullopt, "Monthly subscription"};
    } else {
        throw ProviderError::parseFailed(name, "credits_info carried neither a prepaid balance nor a monthly figure");
    }
    return reading;
}

const ProviderDescriptor& NeverBounceDescriptor::descriptor() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(ProviderID::neverbounce, std::string(providerName), UsageUnit::requests,
                                CredentialField{"API key",
                                                "Paste the NeverBounce key",
                                                "The account endpoint is free and verifies nothing.",
                                                "https://app.neverbounce.com/apps/custom-integration/new",
                                                false,
                                                {"In the NeverBounce dashboard, open the Integrate tab (Apps).",
                                                 "Click Create New App, choose Custom Integration and name it.",
                                                 "Copy the API key (secret_…) from the new app's overview page."}},
                                "https://developers.neverbounce.com/reference/account-info", "2026-09-16", endpoint,
                                "credits remaining, or the monthly allowance used", {"api.neverbounce.com"}, 0x00A4E4,
                                "checkmark.envelope", "https://app.neverbounce.com/account/billing",
                                "Prepaid and subscription accounts report different fields, so the row adapts.", 300,
                                SourceKind::api, SimpleRequest::query(endpoint, "key"), &parse)
            .descriptor();
    return built;
}

} // namespace tw
