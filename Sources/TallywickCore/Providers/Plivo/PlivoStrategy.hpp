// Reads a Plivo account's cash credits, billing mode and name with its Auth ID and auth token.
#pragma once

#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"

#include <optional>
#include <string>

namespace tw {

struct FetchContext;

class PlivoStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    struct Account {
        // May be negative.
        double cashCredits = 0;
        std::optional<std::string> name;
        // "Prepaid, auto recharge on", or the billing mode capitalised word by word.
        std::optional<std::string> plan;

        bool operator==(const Account&) const = default;
    };

    std::string id() const override { return "plivo.cash-credits"; }
    std::string displayName() const override { return "Account balance API"; }
    // Checks, before anything is sent: the Auth ID, then the token, then that the Auth ID holds
    // only letters and numbers.
    UsageSnapshot fetch(const FetchContext& context) const override;

    // Reads a 200 reply; throws parseFailed when the body is not a JSON object or "cash_credits"
    // is missing or not a number.
    static Account account(const HTTPResponse& response);
};

} // namespace tw
