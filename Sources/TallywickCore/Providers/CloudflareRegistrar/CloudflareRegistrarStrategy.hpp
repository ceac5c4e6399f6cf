// Lists the domains registered at Cloudflare: finds the account (or takes the pinned one), then
// pages through its registrations with a cursor into a domains snapshot.
#pragma once

#include "Foundation/JSONValue.hpp"
#include "Foundation/URL.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/DomainRecord.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct FetchContext;

class CloudflareRegistrarStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;
    static constexpr std::string_view perPage = "50";
    // Registration pages per fetch, after the account look-up; reaching it is not an error.
    static constexpr int64_t maximumPages = 40;

    struct Account {
        std::string id;
        // Only a looked-up account has one.
        std::optional<std::string> name;

        bool operator==(const Account&) const = default;
    };

    // What every successful answer carries.
    struct Envelope {
        // The "result" array; empty when it is missing, not an array, or holds anything but objects.
        std::vector<JSONValue> result;
        // "result_info"."cursor" when it is a string.
        std::optional<std::string> cursor;
    };

    std::string id() const override { return "cloudflare-registrar.registrations"; }
    std::string displayName() const override { return "Registrations"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The pinned account (the trimmed "account" override, when not empty) without a request, else
    // the first account the token can see. Throws notAvailable when it sees none.
    static Account account(const FetchContext& context, const ProviderHTTP::Headers& headers);

    // Reads one answer of either list. A 200 must be a JSON object whose "success" is true (else
    // apiError 200 with the first error's message); other statuses map as every provider's do.
    static Envelope envelope(const HTTPResponse& response, const FetchContext& context);

    // One record per registration with a string "domain_name", in the order given.
    static std::vector<DomainRecord> domains(const std::vector<JSONValue>& registrations);

    // One page of the account's registrations. The id goes into the path as written, so it must
    // consist of URL-unreserved characters only and be a real segment (not "", "." or ".."): an id
    // that would have to be escaped, or could climb to another endpoint, throws parseFailed "bad URL".
    static URL registrationsURL(std::string_view accountID, const std::optional<std::string>& cursor);
};

} // namespace tw
