// The Emailable row: its descriptor and the reading of its account answer.
#include "Providers/Emailable/EmailableDescriptor.hpp"

#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"

#include <string>

namespace tw {

namespace {

// Describes the Emailable account row and reads its reply. descriptor hands SimpleBalanceSpec the
// request recipe together with parse, which turns the JSON body into the remaining credits and the
// owner's e-mail. The address is one constant because descriptor uses it twice, as the documented
// endpoint and for the request, and the two must stay the same.
constexpr const char* endpoint = "https://api.emailable.com/v1/account";

} // namespace

BalanceReading EmailableDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    const BalanceJSON::Object root = BalanceJSON::object(response, name);

    BalanceReading reading;
    // The credits are the one figure that must be there; owner_email is not put through require,
    // since the balance is useful without it.
    reading.remaining = BalanceJSON::require(BalanceJSON::number(root, "available_credits"), name, "available_credits");
    reading.identity = AccountIdentity{BalanceJSON::string(root, "owner_email"), std::nullopt, std::nullopt};
    // The same unit that descriptor passes to make, so a change here needs the same change there.
    reading.unit = UsageUnit::requests;
    return reading;
}

const ProviderDescriptor& EmailableDescriptor::descriptor() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(
            ProviderID::emailable, std::string(providerName), UsageUnit::requests,
            CredentialField{"API key",
                            "Paste the Emailable key",
                            "The account endpoint is free and verifies nothing.",
                            "https://app.emailable.com/api",
                            false,
                            {"Open the API page in the Emailable dashboard.", "Click New Key and choose a Private key.",
                             "Choose Live, not Test: test keys (test_…) verify nothing real.",
                             "Copy the key, which starts with live_."}},
            "https://emailable.com/docs/api/#account", "2026-09-16", endpoint,
            "remaining verification credits and the account they belong to", {"api.emailable.com"}, 0x00C389,
            "checkmark.seal.text.page", "https://app.emailable.com/billing", std::nullopt, 300, SourceKind::api,
            SimpleRequest::query(endpoint, "api_key"), &parse)
            .descriptor();
    return built;
}

} // namespace tw
