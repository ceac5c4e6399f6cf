// The Bright Data row: its descriptor and the reading of its balance answer.
#include "Providers/BrightData/BrightDataDescriptor.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/URL.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"

#include <string>

namespace tw {

namespace {

// Reads the money in a Bright Data account and what the next cycle already owes, both in US
// dollars. descriptor() gives SimpleBalanceSpec the endpoint, a bearer request and parse, which
// turns the reply into a BalanceReading. The balance has no fallback, whereas the pending amount
// is optional and changes only the identity note and the extra window.
constexpr const char* endpoint = "https://api.brightdata.com/customer/balance";

} // namespace

BalanceReading BrightDataDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    const BalanceJSON::Object root = BalanceJSON::object(response, name);

    BalanceReading reading;
    // What the next cycle owes is shown beside the balance, never taken off it.
    reading.remaining = BalanceJSON::require(BalanceJSON::number(root, "balance"), name, "balance");
    // A missing pending amount counts as 0, and anything not above 0 adds neither note nor window.
    // With a balance of 100 and 12.5 pending, remaining stays 100 and the note reads "$12.50 due
    // next cycle".
    if (const double pending = BalanceJSON::number(root, "pending_balance").value_or(0); pending > 0) {
        // The note travels in the third identity field, which the Bitly and Brevo strategies fill
        // with the plan.
        reading.identity =
            AccountIdentity{std::nullopt, std::nullopt, "$" + NumberText::fixed(pending, 2) + " due next cycle"};
        // The window has no limit because the amount owed is a plain sum, not a share of some
        // ceiling.
        reading.extraWindows = {
            NamedWindow{"pending", "Due next cycle", pending, std::nullopt, UsageUnit::usd, std::nullopt}};
    }
    return reading;
}

const ProviderDescriptor& BrightDataDescriptor::descriptor() {
    // Built on the first call and kept for the later ones. The request is made from the same
    // constant as the listed endpoint, which must stay a well-formed URL because the optional is
    // dereferenced directly.
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(
            ProviderID::brightData, std::string(providerName), UsageUnit::usd,
            CredentialField{"API key",
                            "Paste the API key",
                            "Bright Data control panel, Settings, Users, API tokens.",
                            "https://brightdata.com/cp/setting/users",
                            false,
                            {"Open Account settings in the control panel, signed in as an admin.",
                             "In the API key section, click Add API key.",
                             "Pick the user, the Finance permission and an expiration, then save.",
                             "Copy the key now: it is shown only once."}},
            "https://docs.brightdata.com/api-reference/account-management-api/Get_total_balance_through_API",
            "2026-09-18", endpoint, "money in the account, and what next cycle is already owed", {"api.brightdata.com"},
            0x0066FF, "globe.badge.chevron.backward", "https://brightdata.com/cp/billing",
            "Prepaid balance. `pending_balance` is what the next cycle already owes, and it is shown beside the "
            "balance rather than subtracted from it.",
            600, SourceKind::api, SimpleRequest::bearer(*URL::make(endpoint)), &parse)
            .descriptor();
    return built;
}

} // namespace tw
