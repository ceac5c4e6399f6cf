// The Linode row: its descriptor and the reading of its account answer.
#include "Providers/Linode/LinodeDescriptor.hpp"

#include "Foundation/URL.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"
#include "Support/Model/Formatting.hpp"

#include <string>

namespace tw {

namespace {

// Fetches a Linode account's credit and its current uninvoiced charges through one bearer-token
// request. descriptor() gives the shared balance spec the address, the credential form and the
// display texts, together with parse as the function that reads the answer. parse keeps no state:
// everything it returns comes from the response.
constexpr const char* endpoint = "https://api.linode.com/v4/account";

} // namespace

BalanceReading LinodeDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    const BalanceJSON::Object root = BalanceJSON::object(response, name);
    const double balance = BalanceJSON::require(BalanceJSON::number(root, "balance"), name, "balance");
    // Only this figure may be absent: it then counts as 0, and both the identity text and the
    // extra window show zero.
    const double uninvoiced = BalanceJSON::number(root, "balance_uninvoiced").value_or(0);

    // For example, a balance of -25 gives 25 remaining, and one of 12 gives 0.
    BalanceReading reading;
    // Credit on the account shows as a negative balance; a positive one is owed and leaves nothing.
    reading.remaining = balance <= 0 ? -balance : 0;
    reading.identity = AccountIdentity{BalanceJSON::string(root, "email"), BalanceJSON::string(root, "company"),
                                       "Uninvoiced $" + Formatting::money(uninvoiced)};
    // Carries the same uninvoiced amount as the identity text, here as a number in dollars; it is
    // not subtracted from the remaining credit.
    reading.extraWindows = {
        NamedWindow{"uninvoiced", "Uninvoiced", uninvoiced, std::nullopt, UsageUnit::usd, std::nullopt}};
    return reading;
}

const ProviderDescriptor& LinodeDescriptor::descriptor() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. The endpoint is dereferenced unchecked because it is constant text, and its
    // host is repeated in the host list, so a change to one needs the other.
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(
            ProviderID::linode, std::string(providerName), UsageUnit::usd,
            CredentialField{"Personal access token",
                            "Paste the token",
                            "Needs the account:read_only scope.",
                            "https://cloud.linode.com/profile/tokens",
                            false,
                            {"In Cloud Manager, click your profile name at top right and choose API Tokens.",
                             "Click Create a Personal Access Token and set a label and expiry.",
                             "Set Account to Read Only and every other scope to No Access.",
                             "Click Create Token and copy it: it is shown only once."}},
            "https://techdocs.akamai.com/linode-api/reference/get-account", "2026-09-16", endpoint,
            "account balance and the current uninvoiced estimate", {"api.linode.com"}, 0x00B159,
            "externaldrive.connected.to.line.below", "https://cloud.linode.com/account/billing", std::nullopt, 300,
            SourceKind::api, SimpleRequest::bearer(*URL::make(endpoint)), &parse)
            .descriptor();
    return built;
}

} // namespace tw
