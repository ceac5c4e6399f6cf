// Extra-window row rules.
#include "Features/PopoverView/ExtraWindowRowModel.hpp"

#include "Foundation/Numeric.hpp"
#include "Support/Model/Formatting.hpp"

#include <algorithm>
#include <cmath>

namespace tw {

// Turns a quota window into the text, bar share and severity of its row. make asks rawShare for
// the unclamped percentage, draws the bar and figure from a clamped copy, and judges severity on
// the raw one. Without a limit above zero there is no share, and the row shows the compact used
// amount instead.
std::optional<double> ExtraWindowRowModel::rawShare(const NamedWindow& window) {
    if (!window.limit || !(*window.limit > 0)) {
        return std::nullopt;
    }
    return window.used / *window.limit * 100.0;
}

ExtraWindowRowModel ExtraWindowRowModel::make(const NamedWindow& window, Date now) {
    ExtraWindowRowModel model;
    model.title = window.title;
    const std::optional<double> share = rawShare(window);
    if (share) {
        // A negative or NaN share draws an empty bar; infinity is simply over the limit.
        const double percent = std::isnan(*share) ? 0.0 : std::clamp(*share, 0.0, 100.0);
        model.barPercent = percent;
        // NaN is tested first because every comparison with it is false, which would send it on to
        // forPercent.
        if (std::isnan(*share) || *share < 0) {
            model.severity = UsageSeverity::neutral;
        } else if (*share >= 100) {
            model.severity = UsageSeverity::critical;
        } else {
            model.severity = forPercent(*share);
        }
        // The clamped share is printed: 130 used of 100 reads 100%, and -5 reads 0%.
        model.valueText = std::to_string(roundHalfAwayInt64(percent)) + "%";
    } else {
        model.valueText = Formatting::compact(window.used);
    }
    model.tooltip = window.resetsAt ? "Resets " + Formatting::relative(*window.resetsAt, now) : window.title;
    return model;
}

} // namespace tw
