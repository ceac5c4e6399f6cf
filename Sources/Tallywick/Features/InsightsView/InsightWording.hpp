// The words, symbol and colour of one portfolio finding, as its row in the overview shows it; free of
// the toolkit.
#pragma once

#include "Features/OverviewView/OverviewColor.hpp"

#include "Foundation/Date.hpp"
#include "Support/Portfolio/PortfolioInsights.hpp"

#include <cstdint>
#include <string>

namespace tw::detail {

struct InsightWording {
    std::string symbol;
    OverviewColor color = OverviewColor::secondaryText;
    std::string sentence;

    // A run-out time reads relative to `now`.
    static InsightWording describe(const PortfolioInsights::Insight& insight, Date now);
    // A fraction in whole percent, halves away from zero; beyond the integer range it saturates.
    static int64_t percentage(double fraction);

    bool operator==(const InsightWording&) const = default;
};

} // namespace tw::detail
