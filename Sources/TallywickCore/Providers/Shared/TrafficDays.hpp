// What the daily web-analytics providers share: visitors and the other figures of an answer summed
// per day, the series built from them (visitors as each day's value, the other figures as its
// metrics), and the summary and snapshot every such provider reports.
#pragma once

#include "Foundation/Date.hpp"
#include "Providers/ProviderID.hpp"
#include "Support/Model/DailySpend.hpp"
#include "Support/Model/SpendMetric.hpp"
#include "Support/Model/SpendSummary.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace tw {
struct FetchContext;
}

namespace tw::detail {

class TrafficDays {
public:
    // Adds to the visitors of the day named by `day`. Days are looked up exactly as they are added,
    // so callers key them by the day start their reading gives.
    void addVisitors(Date day, double value);
    // Adds to the figure `id` of that day, starting it at 0.
    void addFigure(Date day, const std::string& id, double value);
    // The visitors added for `day`, 0 when none.
    double visitors(Date day) const;

    // One entry per day of `days`, in that order: its visitors (0 when none), tokens 0, and as
    // metrics the day's figures with each of `figureIDs` it lacks set to 0.
    std::vector<DailySpend> series(const std::vector<Date>& days, std::span<const std::string> figureIDs) const;

private:
    std::map<Date, double> visitors_;
    std::map<Date, std::map<std::string, double>> figures_;
};

// The summary of a traffic reading: unit visitors, `todayValue` as given, the window's value the sum
// of the series, no tokens and no top label, the metric template narrowed over the whole series (an
// empty list when it gives none), "USD", and today reported whenever the series is not empty.
SpendSummary trafficSummary(std::vector<DailySpend> daily, double todayValue, int64_t windowDays,
                            const std::vector<SpendMetric>& metricTemplate, std::string source);

// The snapshot of a traffic fetch: the context's account and time, used = today's value, unit
// visitors, `sourceLabel`, the summary and nothing else. Throws parseFailed(providerName, "the
// figures were too large to read") when a figure, a day's metric or a window metric overflowed, so
// no infinite value is shown or stored.
UsageSnapshot trafficSnapshot(const FetchContext& context, ProviderID provider, std::string sourceLabel,
                              SpendSummary summary, const std::string& providerName);

} // namespace tw::detail
