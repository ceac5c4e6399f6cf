// The MailerSend row: its descriptor and the reading of its API-quota answer.
#include "Providers/MailerSend/MailerSendDescriptor.hpp"

#include "Foundation/URL.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/SimpleBalanceSpec.hpp"
#include "Providers/Shared/SimpleRequest.hpp"
#include "Support/Model/ISO8601.hpp"

#include <string>

namespace tw {

namespace {

// Defines MailerSend as a row of the simple-balance family. descriptor hands the family a bearer
// request and a pointer to parse, and the family's strategy sends the request and has parse read
// the answer. The endpoint constant is used both for the address the descriptor states and for the
// request itself, so the two cannot drift apart.
constexpr const char* endpoint = "https://api.mailersend.com/v1/api-quota";

} // namespace

// Only "quota" is required; without it the reading throws. The used figure is derived, not read: a
// quota of 1000 with 400 remaining gives a limit of 1000 and 600 used.
BalanceReading MailerSendDescriptor::parse(const HTTPResponse& response, const FetchContext&) {
    const std::string name(providerName);
    const BalanceJSON::Object root = BalanceJSON::object(response, name);
    const double quota = BalanceJSON::require(BalanceJSON::number(root, "quota"), name, "quota");
    // When "remaining" is missing or not readable as a number, the full quota counts as left, so
    // the used figure below comes out as 0.
    const double remaining = BalanceJSON::number(root, "remaining").value_or(quota);

    BalanceReading reading;
    reading.remaining = remaining;
    reading.limit = quota;
    // Not floored: more left than the quota (a grant on top) reads as a negative count.
    reading.used = quota - remaining;
    // The reset time is handed on as an optional and not required, unlike the quota.
    reading.resetsAt = ISO8601::parse(BalanceJSON::string(root, "reset"));
    reading.unit = UsageUnit::requests;
    return reading;
}

const ProviderDescriptor& MailerSendDescriptor::descriptor() {
    // The row is built on the first call, and later calls return the same object. The arguments
    // are positional, with several neighbouring texts that the compiler would let change places.
    // The dereferenced URL needs the endpoint constant to stay parseable.
    static const ProviderDescriptor built =
        SimpleBalanceSpec::make(ProviderID::mailersend, std::string(providerName), UsageUnit::requests,
                                CredentialField{"API token",
                                                "mlsn.…",
                                                "The quota endpoint is free and sends nothing.",
                                                "https://app.mailersend.com/api-tokens",
                                                false,
                                                {"Open Integrations and click Manage next to MailerSend API.",
                                                 "Click Create new token, name it and pick a domain.",
                                                 "Choose Custom access and grant the least access available.",
                                                 "Copy the token: it is shown only once."}},
                                "https://developers.mailersend.com/api/v1/api-quota.html", "2026-09-16", endpoint,
                                "requests left in the current period, and when it resets", {"api.mailersend.com"},
                                0x409EFF, "paperplane.fill", "https://app.mailersend.com/usage",
                                "Counts API requests, not emails: one request can carry many recipients.", 300,
                                SourceKind::api, SimpleRequest::bearer(*URL::make(endpoint)), &parse)
            .descriptor();
    return built;
}

} // namespace tw
