// Reads the open billing period's consumption of a Scaleway organisation: whole units plus
// billionths per line, in the account's currency, with the product that cost the most.
#pragma once

#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"

#include <optional>
#include <string>

namespace tw {

class ScalewayStrategy final : public UsageFetchStrategy {
public:
    struct Consumption {
        // Rounded to the currency's minor unit.
        double total = 0;
        // Upper case; "EUR" unless a line names another.
        std::string currencyCode;
        std::optional<std::string> topProduct;

        bool operator==(const Consumption&) const = default;
    };

    std::string id() const override { return "scaleway.consumptions"; }
    std::string displayName() const override { return "Consumption"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // Throws parseFailed when the body is not a JSON object.
    static Consumption consumption(const HTTPResponse& response);
};

} // namespace tw
