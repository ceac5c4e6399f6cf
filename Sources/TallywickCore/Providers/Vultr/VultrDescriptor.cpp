// The Vultr row: its descriptor and the reading of its account answer.
#include "Providers/Vultr/VultrDescriptor.hpp"

#include "Foundation/URL.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"
#include "Support/Model/Formatting.hpp"

#include <string>

namespace tw {

namespace {

// Reads the Vultr account answer into a balance reading and describes the provider around that
// reader. The descriptor hands this address and a pointer to the parse function to the shared
// simple-balance builder, so there is no strategy class here. The same constant serves as the
// endpoint text and the request address.
constexpr const char* endpoint = "https://api.vultr.com/v2/account";

} // namespace

// The context goes unused, but the parameter has to stay because the function is passed by pointer
// to the shared builder.
BalanceReading VultrDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    const BalanceJSON::Object root = BalanceJSON::object(response, name);
    const double balance =
        BalanceJSON::require(BalanceJSON::number(root, "account", "balance"), name, "account.balance");
    // Missing pending charges count as zero, while a missing balance is an error.
    const double pending = BalanceJSON::number(root, "account", "pending_charges").value_or(0);

    // A balance of -25.5 leaves 25.5 remaining; a balance of 4 is debt and leaves 0.
    BalanceReading reading;
    // Vultr writes prepaid credit as a negative balance and money owed as a positive one, so the
    // credit left is the negated balance, and an account in debt has none.
    reading.remaining = balance <= 0 ? -balance : 0;
    reading.identity =
        AccountIdentity{BalanceJSON::string(root, "account", "email"), BalanceJSON::string(root, "account", "name"),
                        "Pending $" + Formatting::money(pending)};
    // Pending charges are reported beside the credit and not subtracted from it: with 25.5 left
    // and 3 pending, the remaining amount stays 25.5.
    reading.extraWindows = {
        NamedWindow{"pending", "Pending charges", pending, std::nullopt, UsageUnit::usd, std::nullopt}};
    return reading;
}

const ProviderDescriptor& VultrDescriptor::descriptor() {
    // Stored by value, because the spec that make returns is a temporary gone once this statement
    // ends. The allowed host in the list is separate text and has to match the host in the
    // endpoint constant.
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(
            ProviderID::vultr, std::string(providerName), UsageUnit::usd,
            CredentialField{"API key",
                            "Paste the API key",
                            "Your IP may need allowlisting in Vultr's API settings.",
                            "https://my.vultr.com/settings/#settingsapi",
                            false,
                            {"In the Vultr customer portal, open Account, then API under Other.",
                             "Under Personal Access Token, click Enable API if it is off, then copy the key.",
                             "Under Access Control, add the IP address or range you will call the API from."}},
            "https://www.vultr.com/api/#tag/account", "2026-09-16", endpoint,
            "balance, pending charges and the last payment", {"api.vultr.com"}, 0x007BFC, "cloud",
            "https://my.vultr.com/billing/", "Vultr rejects API calls from IPs that are not on its allowlist.", 300,
            SourceKind::api, SimpleRequest::bearer(*URL::make(endpoint)), &parse)
            .descriptor();
    return built;
}

} // namespace tw
