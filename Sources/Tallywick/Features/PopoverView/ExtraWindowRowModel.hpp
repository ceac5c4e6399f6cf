// What one extra quota window row shows, decided without a display: the used share for its bar,
// the severity of that share, the figure beside the bar and the row's tooltip.
#pragma once

#include "Foundation/Date.hpp"
#include "Support/Model/NamedWindow.hpp"
#include "Support/Model/UsageSeverity.hpp"

#include <optional>
#include <string>

namespace tw {

struct ExtraWindowRowModel {
    std::string title;
    // Absent when the window has no usable limit: the bar then shows its own no-limit state.
    std::optional<double> barPercent;
    UsageSeverity severity = UsageSeverity::neutral;
    std::string valueText;
    std::string tooltip;

    // used ÷ limit × 100, defined only for a limit above 0; may be negative, infinite or NaN.
    static std::optional<double> rawShare(const NamedWindow& window);

    // The tooltip is always relative to `now`, whatever the card's reset-time preference: the row
    // is too narrow for a date, and the card's own reset line already follows the preference.
    static ExtraWindowRowModel make(const NamedWindow& window, Date now);

    bool operator==(const ExtraWindowRowModel&) const = default;
};

} // namespace tw
