// The Telnyx row: its descriptor and the reading of its balance answer.
#include "Providers/Telnyx/TelnyxDescriptor.hpp"

#include "Foundation/Text.hpp"
#include "Foundation/URL.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"

#include <string>

namespace tw {

namespace {

// Describes the Telnyx provider and turns its balance answer into a reading of what is left to
// spend. The descriptor ties this address, sent with a bearer key, to `parse`, which picks the
// object holding the figures, then reads credit, currency and pending charges from it. The
// currency decides whether the result counts as dollars.
constexpr const char* endpoint = "https://api.telnyx.com/v2/balance";

} // namespace

BalanceReading TelnyxDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    const BalanceJSON::Object root = BalanceJSON::object(response, name);
    // The figures sit in "data" in the documented form and at the top in the older one.
    const BalanceJSON::Object* data = BalanceJSON::walk(&root, {"data"});
    // Falls back on the top level when `data` is missing or is not an object, so the reads below
    // work on either shape.
    const BalanceJSON::Object* record = data != nullptr && data->is_object() ? data : &root;

    std::optional<double> available = BalanceJSON::number(record, "available_credit");
    // Only an absent figure brings in `balance`; an available credit of 0 is a real value and
    // stays.
    if (!available) {
        available = BalanceJSON::number(record, "balance");
    }
    // Uppercased so that "usd" passes the comparison with "USD" below. A missing currency is taken
    // as dollars.
    const std::string currency = Text::uppercased(BalanceJSON::string(record, "currency").value_or("USD"));

    BalanceReading reading;
    // Fails only if both fields were absent, though the error names `available_credit` in either
    // case.
    reading.remaining = BalanceJSON::require(available, name, "available_credit");
    // A missing, zero or negative amount adds no window.
    if (const double pending = BalanceJSON::number(record, "pending").value_or(0); pending > 0) {
        reading.extraWindows = {
            NamedWindow{"pending", "Pending charges", pending, std::nullopt, UsageUnit::usd, std::nullopt}};
    }
    // Carries the currency code along with the reading, which matters when the unit below no
    // longer shows it.
    reading.identity = AccountIdentity{std::nullopt, std::nullopt, currency};
    // Another currency is shown as a plain figure so that it never joins a dollar total.
    reading.unit = currency == "USD" ? UsageUnit::usd : UsageUnit::credits;
    return reading;
}

const ProviderDescriptor& TelnyxDescriptor::descriptor() {
    // Built on the first call and shared afterwards. The unit given here is the dollar default,
    // while `parse` sets the unit of each reading. The host list repeats the host in `endpoint`,
    // so the two must change together.
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(ProviderID::telnyx, std::string(providerName), UsageUnit::usd,
                                CredentialField{"API key",
                                                "KEY…",
                                                "A v2 API key from the Telnyx portal. Reading the balance is free.",
                                                "https://portal.telnyx.com/#/app/api-keys",
                                                false,
                                                {"In the Telnyx portal, open the account icon at the top right, then "
                                                 "Account Settings, API Keys.",
                                                 "Click Create API Key at the top right.",
                                                 "Copy the key now: it is only visible when it is created."}},
                                "https://developers.telnyx.com/api/billing/get-user-balance", "2026-09-16", endpoint,
                                "prepaid balance, credit limit and what is actually available to spend",
                                {"api.telnyx.com"}, 0x00A758, "antenna.radiowaves.left.and.right",
                                "https://portal.telnyx.com/#/app/billing/overview",
                                "Pending charges are not yet deducted, so available credit is the number to watch.",
                                300, SourceKind::api, SimpleRequest::bearer(*URL::make(endpoint)), &parse)
            .descriptor();
    return built;
}

} // namespace tw
