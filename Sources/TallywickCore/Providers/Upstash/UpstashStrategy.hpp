// Reads Upstash's daily billing: lists the Redis databases, reads the stats of at most ten of them
// one after the other, and sums their daily costs into a dollar series ending today whose length
// follows from the earliest billed day.
#pragma once

#include "Foundation/Calendar.hpp"
#include "HostAPI/HTTPResponse.hpp"
#include "Providers/Shared/LabelTotals.hpp"
#include "Providers/Shared/LocalDays.hpp"
#include "Providers/UsageFetchStrategy.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <string>
#include <utility>
#include <vector>

namespace tw {

class UpstashStrategy final : public UsageFetchStrategy {
public:
    struct Database {
        // Never empty.
        std::string id;
        std::string name;

        bool operator==(const Database&) const = default;
    };
    struct Stats {
        // (day text, dollars), in response order.
        std::vector<std::pair<std::string, double>> days;
        double monthToDate = 0;
    };

    std::string id() const override { return "upstash.daily-billing"; }
    std::string displayName() const override { return "Daily billing"; }
    UsageSnapshot fetch(const FetchContext& context) const override;

    // Never fails: a body that is not a JSON array of objects lists nothing.
    static std::vector<Database> parseDatabases(const HTTPResponse& response);
    // Throws parseFailed when the body is not a JSON object.
    static Stats parseStats(const HTTPResponse& response);
    // The summary of the billed days: the window runs from the earliest billed day to today, 1 to
    // 30 days; `byDatabase` keeps the order names were first met, which settles a tie for the top.
    static SpendSummary summarize(const detail::LocalDays::Sums& daily, const detail::LabelTotals& byDatabase,
                                  double monthToDate, Date now, const Calendar& calendar);
    // One database gives its name; otherwise the count and " databases".
    static std::string label(const std::vector<Database>& databases);
};

} // namespace tw
