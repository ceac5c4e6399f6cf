// Reads the prepaid credit of every organisation a Fly.io access token can see with one GraphQL
// query, with the plan and billing status when one organisation is chosen.
#pragma once

#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct FetchContext;

class FlyIOStrategy final : public UsageFetchStrategy {
public:
    // The query, character for character; "id" is asked for but not read.
    static constexpr std::string_view query =
        "{ organizations { nodes { id slug name creditBalance paidPlan billingStatus } } }";
    static constexpr double timeout = 15;

    struct Balance {
        // Summed credit in US dollars; may be negative.
        double balance = 0;
        // The one organisation's slug (else its name), or "<n> organizations".
        std::optional<std::string> organization;
        // The one organisation's plan or billing status; absent for several.
        std::optional<std::string> plan;

        bool operator==(const Balance&) const = default;
    };

    std::string id() const override { return "fly-io.credit-balance"; }
    std::string displayName() const override { return "Credit balance"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // Reads a 200 reply. A pin (trimmed by the caller) keeps the organisations whose slug or name
    // equals it ignoring case; a pin that matches none is ignored. Throws ProviderError:
    // parseFailed for a body that is not an object, apiError 200 for GraphQL errors (looked at
    // before the data), notAvailable when no organisation is visible.
    static Balance balance(const HTTPResponse& response, const std::optional<std::string>& pinnedOrganization);

    // The plan label of one organisation: "Paid plan" or "Hobby" while the status is absent or
    // exactly "CURRENT"; any other status with "_" as blanks, capitalised word by word.
    static std::string planLabel(const std::optional<std::string>& billingStatus, bool paidPlan);
};

} // namespace tw
