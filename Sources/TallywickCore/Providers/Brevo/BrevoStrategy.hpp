// Reads the Brevo account record: e-mail credits as the balance, SMS credits as a window beside
// it, and the address, company and plan the key belongs to.
#pragma once

#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"

#include <optional>
#include <string>

namespace tw {

struct FetchContext;

class BrevoStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    struct Account {
        std::optional<double> emailCredits;
        std::optional<double> smsCredits;
        std::optional<std::string> email;
        std::optional<std::string> company;
        // The last e-mail plan entry's type as the service wrote it.
        std::optional<std::string> planName;

        bool operator==(const Account&) const = default;
    };

    std::string id() const override { return "brevo.account"; }
    std::string displayName() const override { return "Account"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // Reads a 200 reply. Plan entries are never added up: the last "sms" entry (type compared
    // ignoring case) sets the SMS credits and the last other entry sets the e-mail credits and the
    // plan name, an entry without readable credits clearing them. Throws parseFailed when the body
    // is not a JSON object.
    static Account account(const HTTPResponse& response);
};

} // namespace tw
