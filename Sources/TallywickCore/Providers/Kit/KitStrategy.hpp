// Reads Kit's growth statistics for the days of the spend window: the subscriber count is the
// account's figure, those who joined and those who cancelled are two windows beside it, and the
// date range the service answered for is shown as the plan line.
#pragma once

#include "HostAPI/HTTPResponse.hpp"
#include "Providers/UsageFetchStrategy.hpp"

#include <optional>
#include <string>

namespace tw {

struct FetchContext;

class KitStrategy final : public UsageFetchStrategy {
public:
    static constexpr double timeout = 15;

    struct Stats {
        double subscribers = 0;
        double newSubscribers = 0;
        double cancellations = 0;
        // "<first day> to <last day>", each the first ten characters of the answered date-time.
        std::optional<std::string> rangeLabel;

        bool operator==(const Stats&) const = default;
    };

    std::string id() const override { return "kit.growth-stats"; }
    std::string displayName() const override { return "Growth stats"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // Reads a 200 reply. Throws parseFailed when the body is not a JSON object or "stats" holds no
    // readable "subscribers"; the other counts are 0 when missing or unreadable.
    static Stats stats(const HTTPResponse& response);
};

} // namespace tw
