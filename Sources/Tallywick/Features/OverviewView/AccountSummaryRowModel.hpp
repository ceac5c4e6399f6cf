// What one account's line of the overview says: its used share and severity, the second line (also
// its tooltip), the figure at the trailing edge and that figure's colour, with the live and stale
// marks. Built once per publish from the account's state and the spend window; free of the toolkit.
#pragma once

#include "Features/OverviewView/OverviewColor.hpp"

#include "Foundation/Date.hpp"
#include "Support/Model/AccountState.hpp"
#include "Support/Model/SpendSummary.hpp"
#include "Support/Model/UsageSeverity.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace tw::detail {

struct AccountSummaryRowModel {
    std::string label;
    // Used ÷ limit in percent, within 0-100; only with a limit above 0.
    std::optional<double> usedPercent;
    UsageSeverity severity = UsageSeverity::neutral;
    std::string subtitle;
    std::string headline;
    OverviewColor headlineColor = OverviewColor::primaryText;
    bool showsLiveDot = false;
    bool showsStale = false;

    // The bar replaces the second line whenever there is a used share.
    bool showsBar() const { return usedPercent.has_value(); }

    // `now` decides which of the window's days is today.
    static AccountSummaryRowModel make(const AccountState& state, bool stale, int64_t windowDays,
                                       const std::optional<DateInterval>& windowInterval, Date now);

    // The account's summary narrowed to the window's dates, else to its last days, else as reported.
    static std::optional<SpendSummary> windowedSpend(const AccountState& state, int64_t windowDays,
                                                     const std::optional<DateInterval>& windowInterval, Date now);

    bool operator==(const AccountSummaryRowModel&) const = default;
};

} // namespace tw::detail
