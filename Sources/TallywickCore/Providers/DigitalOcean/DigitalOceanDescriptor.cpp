// The DigitalOcean row: its descriptor and the reading of its balance answer.
#include "Providers/DigitalOcean/DigitalOceanDescriptor.hpp"

#include "Foundation/URL.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"
#include "Support/Model/Formatting.hpp"

#include <string>

namespace tw {

namespace {

// Reads a DigitalOcean account's balance and this month's usage, and builds the descriptor that
// carries this reading. The shared balance spec pairs the parser with a bearer-token request to
// one fixed endpoint. Only the balance is required; the usage is extra information shown beside
// it.
constexpr const char* endpoint = "https://api.digitalocean.com/v2/customers/my/balance";

} // namespace

BalanceReading DigitalOceanDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    const BalanceJSON::Object root = BalanceJSON::object(response, name);
    // A negative balance is money owed and is shown as it is.
    const double balance = BalanceJSON::require(BalanceJSON::number(root, "account_balance"), name, "account_balance");
    // A missing usage figure counts as 0 instead of failing the reading, since the balance can
    // still be shown without it.
    const double monthToDate = BalanceJSON::number(root, "month_to_date_usage").value_or(0);

    // Usage is not subtracted from the balance: a balance of 25 with usage of 4 gives 25 remaining
    // and a window of 4. No limit is set, as the answer is read for none.
    BalanceReading reading;
    reading.remaining = balance;
    reading.identity =
        AccountIdentity{std::nullopt, std::nullopt, "Spent $" + Formatting::money(monthToDate) + " this month"};
    // The same usage appears as text in the identity and as a number here; the window's limit is
    // left empty.
    reading.extraWindows = {
        NamedWindow{"month-to-date", "This month", monthToDate, std::nullopt, UsageUnit::usd, std::nullopt}};
    return reading;
}

const ProviderDescriptor& DigitalOceanDescriptor::descriptor() {
    // Built once, on the first call. URL::make's result is dereferenced directly, so the endpoint
    // must stay an address it accepts.
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(
            ProviderID::digitalocean, std::string(providerName), UsageUnit::usd,
            CredentialField{"Personal access token",
                            "dop_v1_…",
                            "A read scope is enough. Reading the balance is free.",
                            "https://cloud.digitalocean.com/account/api/tokens",
                            false,
                            {"Open API in the Control Panel menu, then the Tokens tab.",
                             "Under Personal access tokens, click Generate New Token.",
                             "Name it, pick an expiration and choose Read Only scope.",
                             "Copy the token now: it is shown only once."}},
            "https://docs.digitalocean.com/reference/api/digitalocean/#tag/Billing", "2026-09-16", endpoint,
            "account balance and month-to-date usage", {"api.digitalocean.com"}, 0x0080FF, "drop.circle",
            "https://cloud.digitalocean.com/account/billing",
            "Month-to-date usage lags real time by up to an hour, as DigitalOcean's own billing does.", 300,
            SourceKind::api, SimpleRequest::bearer(*URL::make(endpoint)), &parse)
            .descriptor();
    return built;
}

} // namespace tw
