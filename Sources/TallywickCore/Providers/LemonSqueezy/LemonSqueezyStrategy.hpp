// Reads the seller's store records, page by page, and sums the 30-day revenue and sales every store carries.
// There is no per-day figure: the service offers only the 30-day totals.
#pragma once

#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendMetric.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw {

class LemonSqueezyStrategy final : public UsageFetchStrategy {
public:
    struct Totals {
        // Dollars.
        double revenue = 0;
        int64_t sales = 0;
        // Store records in the response, with or without attributes.
        int64_t stores = 0;
        // The store names joined by ", " in response order; absent when no store has a name.
        std::optional<std::string> label;

        // Sales always; the average sale from one sale up; the store count from two stores up.
        std::vector<SpendMetric> metrics() const;

        bool operator==(const Totals&) const = default;
    };

    // Days the service's figures cover.
    static constexpr int64_t windowDays = 30;
    // The store list comes in pages (ten stores unless asked for more); a thousand stores is
    // more than any seller runs, and keeps a refresh to a bounded number of requests.
    static constexpr int64_t pageSize = 100;
    static constexpr int64_t maximumPages = 10;

    std::string id() const override { return "lemon-squeezy.stores"; }
    std::string displayName() const override { return "Stores"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // The sums over the stores of one page. Throws parseFailed when the body is not a JSON
    // object or carries no "data" array of objects.
    static Totals totals(const HTTPResponse& response);
};

} // namespace tw
