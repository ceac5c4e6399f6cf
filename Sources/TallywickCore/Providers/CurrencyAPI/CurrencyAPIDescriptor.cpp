// The CurrencyAPI row: its descriptor and the reading of its status answer.
#include "Providers/CurrencyAPI/CurrencyAPIDescriptor.hpp"

#include "Foundation/URL.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"

#include <string>

namespace tw {

namespace {

// Reads the monthly request quota from CurrencyAPI's status answer and builds the descriptor that
// carries this reading. The shared balance spec receives the parser together with a request that
// sends the key in an "apikey" header to one fixed endpoint. The parser insists on a
// "quotas.month" object with a "used" figure, while the total, the remaining count and the grace
// pool may be absent.
constexpr const char* endpoint = "https://api.currencyapi.com/v3/status";

} // namespace

BalanceReading CurrencyAPIDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    const BalanceJSON::Object root = BalanceJSON::object(response, name);
    // A month entry that is present but not an object is refused just like a missing one, so the
    // number lookups below always work on an object.
    const BalanceJSON::Object* month = BalanceJSON::walk(&root, {"quotas", "month"});
    if (month == nullptr || !month->is_object()) {
        throw ProviderError::parseFailed(name, "the response carried no monthly quota");
    }
    const double used = BalanceJSON::require(BalanceJSON::number(month, "used"), name, "quotas.month.used");
    const std::optional<double> total = BalanceJSON::number(month, "total");

    // The service's own "remaining" wins; without it the figure is total minus used, so a total of
    // 300 with 310 used gives -10. With neither figure it is 0.
    BalanceReading reading;
    // Not floored: a month overrun into the grace pool shows as a negative figure.
    reading.remaining = BalanceJSON::number(month, "remaining").value_or(total ? *total - used : 0);
    reading.limit = total;
    reading.used = used;
    // The grace window appears only for a total above zero; a missing "used" then counts as 0.
    if (const auto graceTotal = BalanceJSON::number(root, "quotas", "grace", "total"); graceTotal && *graceTotal > 0) {
        reading.extraWindows = {NamedWindow{"grace", "Grace requests",
                                            BalanceJSON::number(root, "quotas", "grace", "used").value_or(0),
                                            *graceTotal, UsageUnit::requests, std::nullopt}};
    }
    reading.unit = UsageUnit::requests;
    return reading;
}

const ProviderDescriptor& CurrencyAPIDescriptor::descriptor() {
    // Built on the first call and shared afterwards. The endpoint must stay an address URL::make
    // accepts, because its result is dereferenced directly.
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(
            ProviderID::currencyapi, std::string(providerName), UsageUnit::requests,
            CredentialField{"API key",
                            "Paste the CurrencyAPI key",
                            "The status endpoint is free and does not consume a request.",
                            "https://app.currencyapi.com/api-keys",
                            false,
                            {"Sign in to the currencyapi dashboard.", "Copy your API key, or create a new one."}},
            "https://currencyapi.com/docs/status", "2026-09-16", endpoint,
            "requests used and remaining for the month, plus any grace allowance", {"api.currencyapi.com"}, 0x16A34A,
            "dollarsign.arrow.circlepath", "https://app.currencyapi.com/",
            "Grace requests are a separate pool and only start draining once the month is spent.", 300, SourceKind::api,
            SimpleRequest::header("apikey", *URL::make(endpoint)), &parse)
            .descriptor();
    return built;
}

} // namespace tw
