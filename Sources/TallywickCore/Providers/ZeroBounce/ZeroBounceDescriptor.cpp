// The ZeroBounce row: its descriptor and the reading of its credits answer, which reports a rejected
// key as a negative balance.
#include "Providers/ZeroBounce/ZeroBounceDescriptor.hpp"

#include "Providers/ProviderError.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"

#include <string>

namespace tw {

namespace {

// Serves both as the endpoint listed in the descriptor and as the address the request is built
// from, so what is documented and what is called stay the same.
constexpr const char* endpoint = "https://api.zerobounce.net/v2/getcredits";

} // namespace

// Handed to SimpleBalanceSpec::make in descriptor() as the function that reads the answer. The
// body is read as one JSON object, and "Credits" is the sole field taken from it.
BalanceReading ZeroBounceDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    const BalanceJSON::Object root = BalanceJSON::object(response, name);
    // A figure that cannot be read goes to require with the field's name instead of becoming 0,
    // because 0 is a real balance that would pass the check below.
    const double credits = BalanceJSON::require(BalanceJSON::number(root, "Credits"), name, "Credits");
    // The service answers a refused key with -1 credits; no real balance is below 0.
    if (credits < 0) {
        // With -1 the caller gets invalidCredentials and no reading; with 0 it gets an ordinary
        // reading that has nothing left.
        throw ProviderError::invalidCredentials(name);
    }
    // Only the remaining amount and its unit are filled in, so an answer of 125 credits becomes
    // 125 requests left, with no limit set here.
    BalanceReading reading;
    reading.remaining = credits;
    reading.unit = UsageUnit::requests;
    return reading;
}

const ProviderDescriptor& ZeroBounceDescriptor::descriptor() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The language guarantees that a static local is initialised once, even when several
    // threads call at the same time.
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(ProviderID::zerobounce, std::string(providerName), UsageUnit::requests,
                                CredentialField{"API key",
                                                "Paste the ZeroBounce key",
                                                "Checking the balance is free and verifies nothing.",
                                                "https://www.zerobounce.net/members/API",
                                                false,
                                                {"Sign in to ZeroBounce and open the API Keys page.",
                                                 "Copy the Master Key, or click Create a new API Key and set it "
                                                 "active."}},
                                "https://www.zerobounce.net/docs/email-validation-api-quickstart/#get_credits__v2__",
                                "2026-09-16", endpoint, "remaining verification credits", {"api.zerobounce.net"},
                                0x1D9BF0, "envelope.badge.shield.half.filled",
                                "https://www.zerobounce.net/members/pricing",
                                "A rejected key is reported as a balance of -1 rather than as an error.", 300,
                                SourceKind::api, SimpleRequest::query(endpoint, "api_key"), &parse)
            .descriptor();
    return built;
}

} // namespace tw
