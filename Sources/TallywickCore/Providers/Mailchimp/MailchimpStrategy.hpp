// Reads Mailchimp's API root for the key's data centre: the total subscribers across every audience
// are the account's figure, and the account's name, address and plan its identity.
#pragma once

#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"

#include <optional>
#include <string>

namespace tw {

struct FetchContext;

class MailchimpStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    struct Account {
        double subscribers = 0;
        std::optional<std::string> name;
        std::optional<std::string> email;
        std::optional<std::string> plan;

        bool operator==(const Account&) const = default;
    };

    std::string id() const override { return "mailchimp.audience-size"; }
    std::string displayName() const override { return "Audience size"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // Reads a 200 reply. Throws parseFailed when the body is not a JSON object or
    // "total_subscribers" is missing or no number. The plan is "account_plan_name" as written, else
    // "pricing_plan_type" with each word capitalised.
    static Account account(const HTTPResponse& response);
};

} // namespace tw
