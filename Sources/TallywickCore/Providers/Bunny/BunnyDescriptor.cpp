// The bunny.net row: its descriptor and the reading of its billing answer.
#include "Providers/Bunny/BunnyDescriptor.hpp"

#include "Foundation/URL.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"

#include <string>

namespace tw {

namespace {

// Describes the bunny.net balance row and turns its billing answer into a reading in US dollars.
// `descriptor()` hands the shared balance spec the fixed texts, a request that carries the key in
// a header, and a pointer to `parse`, which is how the response gets back here. `parse` needs one
// balance figure; the month's charges and the recharge line are extras that may be missing. The
// only state is the descriptor itself, kept after its first use.
constexpr const char* endpoint = "https://api.bunny.net/billing";

} // namespace

BalanceReading BunnyDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    const BalanceJSON::Object root = BalanceJSON::object(response, name);
    // The available balance wins whenever it reads as a number, even at 0 or below; "Balance" is
    // consulted only when it does not. If neither reads, the error names "AvailableBalance", the
    // preferred field.
    std::optional<double> balance = BalanceJSON::number(root, "AvailableBalance");
    if (!balance) {
        balance = BalanceJSON::number(root, "Balance");
    }

    BalanceReading reading;
    reading.remaining = BalanceJSON::require(balance, name, "AvailableBalance");
    // Charges that are missing, zero or negative add no window, so a new month starts without the
    // line.
    if (const auto charges = BalanceJSON::number(root, "ThisMonthCharges"); charges && *charges > 0) {
        reading.extraWindows = {
            NamedWindow{"month", "This month's charges", *charges, std::nullopt, UsageUnit::usd, std::nullopt}};
    }
    // Only the boolean true switches the plan line on; a 1 or "true" does not.
    const auto recharge = root.find("AutomaticRechargeEnabled");
    // The order of the tests matters: `recharge` may be dereferenced only after the comparison
    // with `end()`, and `get<bool>()` throws on a value that is not a boolean.
    const bool recharges = recharge != root.end() && recharge->is_boolean() && recharge->get<bool>();
    reading.identity = AccountIdentity{std::nullopt, std::nullopt,
                                       recharges ? std::optional<std::string>("Auto recharge on") : std::nullopt};
    reading.unit = UsageUnit::usd;
    return reading;
}

const ProviderDescriptor& BunnyDescriptor::descriptor() {
    // `endpoint` is passed twice, as text for the spec and parsed for the request, so the two
    // cannot drift apart. The parsed form is dereferenced unchecked, so the constant has to remain
    // a valid URL.
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(ProviderID::bunny, std::string(providerName), UsageUnit::usd,
                                CredentialField{"API key",
                                                "Paste the Bunny key",
                                                "The account API key, sent as AccessKey. Reading the balance is free.",
                                                "https://dash.bunny.net/account/settings",
                                                false,
                                                {"Open Account settings in the bunny.net dashboard.",
                                                 "Find the API Keys section.", "Copy the account API key."}},
                                "https://docs.bunny.net/reference/billingpublic_index", "2026-09-16", endpoint,
                                "balance, what is actually available, and this month's charges so far",
                                {"api.bunny.net"}, 0xFF7B00, "hare.fill", "https://dash.bunny.net/account/billing",
                                "This month's charges are deducted at the end of the month, so the balance lags.", 300,
                                SourceKind::api, SimpleRequest::header("AccessKey", *URL::make(endpoint)), &parse)
            .descriptor();
    return built;
}

} // namespace tw
