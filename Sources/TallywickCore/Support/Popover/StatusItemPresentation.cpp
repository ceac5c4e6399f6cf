// The tray items' layout key, texts, symbols, tints and tooltips.
#include "Support/Popover/StatusItemPresentation.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/RawEnum.hpp"
#include "Support/Model/Formatting.hpp"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

std::string_view boolText(bool value) {
    return value ? "true" : "false";
}

// Share of the limit used, 0...100; absent without a limit above 0.
std::optional<double> usedPercent(const AccountState& state) {
    if (!state.snapshot) {
        return std::nullopt;
    }
    return state.snapshot->usedPercent();
}

// A whole number, or thousands and millions with their letter, kept to three digits.
std::string compactWhole(double value) {
    const double magnitude = std::abs(value);
    const std::string sign = value < 0 && roundHalfAwayInt64(magnitude) != 0 ? "-" : "";
    if (roundHalfAwayInt64(magnitude) < 1000) {
        return sign + NumberText::integer(roundHalfAwayInt64(magnitude));
    }
    const char* letters[] = {"k", "M", "B"};
    double scaled = magnitude;
    for (const char* letter : letters) {
        scaled /= 1000;
        if (roundHalfAwayInt64(scaled) < 1000) {
            return sign + NumberText::integer(roundHalfAwayInt64(scaled)) + letter;
        }
    }
    return sign + "999B";
}

// Days to the registrar's next expiry that has not passed yet.
std::optional<int64_t> nextExpiryDays(const UsageSnapshot& snapshot, Date now, const Calendar& calendar) {
    if (!snapshot.domains) {
        return std::nullopt;
    }
    std::optional<int64_t> soonest;
    for (const DomainRecord& domain : *snapshot.domains) {
        const std::optional<int64_t> days = domain.daysLeft(now, calendar);
        if (days && *days >= 0 && (!soonest || *days < *soonest)) {
            soonest = days;
        }
    }
    return soonest;
}

} // namespace

std::string StatusItemPresentation::shortAmount(double value, UsageUnit unit, bool dollars) {
    const std::string number = compactWhole(value);
    // The dollar sign only where it keeps the figure to three characters.
    if (unit == UsageUnit::usd && dollars && number.size() <= 2) {
        return "$" + number;
    }
    return number;
}

StatusFigure StatusItemPresentation::figure(const AccountState& state, DisplaySettings::StatusItemStyle style, Date now,
                                            const Calendar& calendar) {
    using Style = DisplaySettings::StatusItemStyle;
    if (style == Style::iconOnly || !state.snapshot) {
        return {};
    }
    const UsageSnapshot& s = *state.snapshot;
    StatusFigure figure;
    const std::optional<double> percent = s.usedPercent();
    if (percent) {
        figure.share = *percent / 100;
    }
    if (style == Style::bar) {
        return figure;
    }
    const std::optional<double> left = s.remainingValue();
    if (percent && style == Style::percentage) {
        figure.text = NumberText::integer(roundHalfAwayInt64(*percent));
    } else if (left) {
        figure.text = shortAmount(*left, s.unit, true);
    } else if (s.spendSummary) {
        const SpendSummary& spend = *s.spendSummary;
        figure.text =
            shortAmount(spend.todayValue, spend.unit, spend.unit != UsageUnit::usd || spend.currencyCode == "USD");
    } else if (const std::optional<int64_t> days = nextExpiryDays(s, now, calendar)) {
        figure.text = compactWhole(static_cast<double>(*days));
    }
    return figure;
}

std::string StatusItemPresentation::trayTooltip(const std::string& text, const std::string& tooltip) {
    if (text.empty()) {
        return tooltip;
    }
    return tooltip.empty() ? text : text + "\n" + tooltip;
}

std::string StatusItemPresentation::layoutKey(const DisplaySettings& display,
                                              const std::vector<AccountState>& menuBarStates) {
    std::string ids;
    for (const AccountState& state : menuBarStates) {
        if (!ids.empty()) {
            ids += ',';
        }
        ids += state.id().uuidString();
    }
    std::string key;
    key += boolText(display.mergeIcons);
    key += '|';
    key += rawValue(display.statusItemStyle);
    key += '|';
    key += boolText(display.showLabels);
    key += '|';
    key += ids;
    return key;
}

bool StatusItemPresentation::isMerged(const DisplaySettings& display, const std::vector<AccountState>& menuBarStates) {
    return display.mergeIcons || menuBarStates.empty();
}

std::string StatusItemPresentation::accountText(const AccountState& state, const DisplaySettings& display,
                                                bool isStale) {
    std::string text = state.statusText(display.statusItemStyle, display.showLabels);
    if (isStale && !text.empty()) {
        text += staleDot;
    }
    return text;
}

std::string StatusItemPresentation::mergedTitle(const std::optional<AccountState>& leader, std::size_t accountCount,
                                                const DisplaySettings& display) {
    if (!leader) {
        return {};
    }
    std::string text = leader->statusText(display.statusItemStyle, display.showLabels);
    if (accountCount > 1 && display.mergedShowsCount) {
        if (!text.empty()) {
            text += ' ';
        }
        text += '+';
        text += std::to_string(accountCount - 1);
    }
    return text;
}

std::string StatusItemPresentation::mergedSymbol(DisplaySettings::MergedIcon icon,
                                                 const std::optional<AccountState>& leader, bool hasText) {
    using Icon = DisplaySettings::MergedIcon;
    switch (icon) {
    case Icon::leader:
        return leader ? leader->statusSymbolName() : std::string(defaultGauge);
    case Icon::app:
        return "line.3.horizontal.decrease";
    case Icon::severity: {
        if (leader && leader->needsUserAction) {
            return "exclamationmark.triangle.fill";
        }
        const std::optional<double> p = leader ? usedPercent(*leader) : std::nullopt;
        if (!p) {
            return std::string(defaultGauge);
        }
        if (*p < 17) {
            return "gauge.with.dots.needle.0percent";
        }
        if (*p < 42) {
            return "gauge.with.dots.needle.33percent";
        }
        if (*p < 59) {
            return "gauge.with.dots.needle.50percent";
        }
        if (*p < 84) {
            return "gauge.with.dots.needle.67percent";
        }
        return "gauge.with.dots.needle.100percent";
    }
    case Icon::none:
        return hasText ? std::string() : std::string(defaultGauge);
    }
    return std::string(defaultGauge);
}

StatusTint StatusItemPresentation::tint(const AccountState& state) {
    if (!state.snapshot) {
        return state.needsUserAction ? StatusTint::red : StatusTint::none;
    }
    const std::optional<double> p = usedPercent(state);
    if (!p) {
        return StatusTint::none;
    }
    if (*p >= 95) {
        return StatusTint::red;
    }
    if (*p >= 75) {
        return StatusTint::orange;
    }
    return StatusTint::none;
}

StatusTint StatusItemPresentation::tintIfEnabled(const DisplaySettings& display,
                                                 const std::optional<AccountState>& state) {
    if (!display.colorBySeverity || !state) {
        return StatusTint::none;
    }
    return tint(*state);
}

std::string StatusItemPresentation::tooltip(const AccountState& state, Date now) {
    std::string text = state.account.label + " (" + state.descriptor.displayName + "): ";
    if (!state.snapshot) {
        text += state.errorMessage.value_or("not fetched yet");
        return text;
    }
    const UsageSnapshot& snapshot = *state.snapshot;
    std::vector<std::string> parts;
    if (const std::optional<double> p = snapshot.usedPercent()) {
        parts.push_back(std::to_string(static_cast<int>(std::trunc(*p))) + "% used");
    }
    std::optional<double> left = snapshot.remaining;
    if (!left && snapshot.limit) {
        left = std::max(*snapshot.limit - snapshot.used, 0.0);
    }
    if (left) {
        parts.push_back(Formatting::amount(*left, snapshot.unit) + " left");
    }
    if (snapshot.resetsAt) {
        parts.push_back("resets " + Formatting::relative(*snapshot.resetsAt, now));
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += parts[i];
    }
    return text;
}

std::string StatusItemPresentation::tooltip(const std::vector<AccountState>& menuBarStates, Date now) {
    std::string text;
    for (std::size_t i = 0; i < menuBarStates.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += tooltip(menuBarStates[i], now);
    }
    return text;
}

std::pair<int, int> ContextMenuPlacement::origin(const std::optional<ContextMenuRect>& item, int pointerX, int pointerY,
                                                 int menuHeight, const ContextMenuRect& screen) {
    if (!item || item->width <= 0 || item->height <= 0) {
        return {pointerX, pointerY};
    }
    constexpr int gap = 4;
    const int below = item->y + item->height + gap;
    if (below + menuHeight <= screen.y + screen.height) {
        return {item->x, below};
    }
    return {item->x, std::max(screen.y, item->y - gap - menuHeight)};
}

StatusImageLayout StatusImageLayout::make(double symbolWidth, double symbolHeight, std::optional<double> textWidth,
                                          double capHeight) {
    // Halves round away from zero, so a 13 px symbol sits 5 px down rather than 4.
    const auto rounded = [](double value) { return std::round(value); };
    StatusImageLayout layout;
    layout.width = std::ceil(symbolWidth + (textWidth ? std::ceil(*textWidth) + gap : 0));
    layout.symbolY = rounded((height - symbolHeight) / 2);
    layout.textX = symbolWidth > 0 ? symbolWidth + gap : 0;
    layout.baselineY = rounded((height + capHeight) / 2);
    return layout;
}

} // namespace tw
