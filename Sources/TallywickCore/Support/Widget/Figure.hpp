// Which number of an account a widget shows, what it is called, how it is worded and its series by
// day. Without a metric id the rules work on the account's headline figure: revenue and visitors
// over the window, or for a cost account the remaining balance when it has one, else its spend.
#pragma once

#include "Support/Widget/WidgetSnapshot.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tw {

struct Figure {
    static std::string headline(const WidgetSnapshot::Account& account);
    // The line under the headline; `window` is the snapshot's window title.
    static std::string headlineCaption(const WidgetSnapshot::Account& account, const std::string& window);
    static std::string value(const WidgetSnapshot::Account& account, const std::optional<std::string>& metricID);
    static std::string title(const WidgetSnapshot::Account& account, const std::optional<std::string>& metricID);
    // The account's history, or per day the magnitude of the metric's value (0 on a day without it).
    static std::vector<DailySpend> daily(const WidgetSnapshot::Account& account,
                                         const std::optional<std::string>& metricID);
};

} // namespace tw
