/*
 * Turns an account's latest snapshot and error message into short texts and symbol names for the
 * menu bar. Every figure is worked out afresh from the snapshot on each call, and nothing is
 * stored here. When a reading lacks the preferred figure, the code falls back from a limit or
 * remaining amount to today's spend, and finally to the label alone. Whether the user has to
 * approve something is recognised by phrases inside the error message, so those texts and this
 * code have to change together.
 */
#include "Support/AccountState.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "Support/Formatting.hpp"

#include <algorithm>

namespace tw {
namespace {

// What is left of a limit; a difference that is below 0 or not a number counts as 0.
double leftOf(double limit, double used) {
    const double difference = limit - used;
    return difference > 0 ? difference : 0;
}

// used / limit as a percentage in 0...100, 0 when not a number. Only for limits above 0.
double usedPercent(double used, double limit) {
    const double percent = used / limit * 100;
    // The negated comparison also catches NaN, which would slip through a plain test for percent
    // <= 0 and reach the rounding in statusText.
    if (!(percent > 0)) {
        return 0;
    }
    return std::min(percent, 100.0);
}

std::string repeated(std::string_view cell, int64_t count) {
    std::string out;
    for (int64_t i = 0; i < count; ++i) {
        out += cell;
    }
    return out;
}

std::optional<std::string> daySpend(const UsageSnapshot& snapshot) {
    if (!snapshot.spendSummary) {
        return std::nullopt;
    }
    // Today's figure, not the window's: the menu bar speaks of the day.
    return Formatting::money(snapshot.spendSummary->todayValue, *snapshot.spendSummary);
}

bool errorContains(const std::optional<std::string>& message, std::string_view words) {
    return message && Text::localizedCaseInsensitiveContains(*message, words);
}

} // namespace

// An account without a snapshot is not stale, as there is nothing to grow old. An age of exactly
// the threshold still counts as fresh.
bool AccountState::isStale(Date now, double threshold) const {
    if (!snapshot) {
        return false;
    }
    // A clock set back after the fetch gives a negative interval, which is treated as an age of 0.
    const double age = std::max(now.timeIntervalSince(snapshot->fetchedAt), 0.0);
    return age > threshold;
}

std::string AccountState::statusText(DisplaySettings::StatusItemStyle style, bool showLabel) const {
    using Style = DisplaySettings::StatusItemStyle;
    // The prefix ends in a space so that a figure can follow directly. The label "Claude Code" is
    // cut to seven characters and an ellipsis.
    const std::string prefix = showLabel ? shortLabel(account.label, 8) + " " : std::string();
    // The same label without its trailing space, for results with no figure after it; empty when
    // the label is hidden.
    const std::string bare = Text::trimmed(prefix);
    if (!snapshot) {
        return bare;
    }
    const UsageSnapshot& s = *snapshot;
    const bool hasPositiveLimit = s.limit && *s.limit > 0;

    switch (style) {
    case Style::percentage:
        if (hasPositiveLimit) {
            // Shows the share used, not the share left: 42 used of 100 gives "42%", and use beyond
            // the limit stays at "100%".
            return prefix + NumberText::integer(roundHalfAwayInt64(usedPercent(s.used, *s.limit))) + "%";
        }
        // Reached with a limit of 0 or below, for which no percentage can be worked out, so an
        // amount is shown instead.
        if (s.limit) {
            return prefix + Formatting::compactAmount(s.remaining ? *s.remaining : leftOf(*s.limit, s.used), s.unit);
        }
        if (s.remaining) {
            return prefix + Formatting::compactAmount(*s.remaining, s.unit);
        }
        if (auto spend = daySpend(s)) {
            return prefix + *spend;
        }
        return prefix;
    case Style::remaining:
        // The remaining amount the service reported wins over limit minus used, since the two need
        // not agree.
        if (s.remaining) {
            return prefix + Formatting::compactAmount(*s.remaining, s.unit);
        }
        if (s.limit) {
            return prefix + Formatting::compactAmount(leftOf(*s.limit, s.used), s.unit);
        }
        if (auto spend = daySpend(s)) {
            return prefix + *spend;
        }
        return bare;
    case Style::bar:
        if (hasPositiveLimit) {
            return prefix + miniBar(usedPercent(s.used, *s.limit), 5);
        }
        return bare;
    case Style::iconOnly:
        return bare;
    }
    return bare;
}

// Tries the reported remaining amount, then what is left of the limit, then today's spend. Empty
// only when the snapshot has none of the three.
std::optional<std::string> AccountState::fallbackValue(const UsageSnapshot& snapshot) {
    std::optional<double> value = snapshot.remaining;
    if (!value && snapshot.limit) {
        value = leftOf(*snapshot.limit, snapshot.used);
    }
    if (!value) {
        return daySpend(snapshot);
    }
    // Dollars with their sign, percentages rounded, everything else compact without a unit word.
    return Formatting::compactAmount(*value, snapshot.unit);
}

bool AccountState::needsKeychainApproval() const {
    return errorContains(errorMessage, "Always Allow") || errorContains(errorMessage, "Keychain access");
}

bool AccountState::needsKeyOwnership() const {
    return errorContains(errorMessage, "Take ownership of stored keys");
}

std::string AccountState::statusSymbolName() const {
    // A needed user action outranks everything else. A plain error changes the symbol only while
    // there is no snapshot, so a failed refresh keeps the provider's own symbol over the older
    // reading.
    if (needsUserAction) {
        return "exclamationmark.triangle.fill";
    }
    if (!snapshot && errorMessage) {
        return "exclamationmark.circle";
    }
    return descriptor.symbolName;
}

std::string AccountState::shortLabel(std::string_view text, int64_t maxLength) {
    std::string trimmed = Text::trimmed(text);
    const auto limit = static_cast<size_t>(std::max<int64_t>(maxLength, 0));
    if (Text::characterCount(trimmed) <= limit) {
        return trimmed;
    }
    // Has to come before the subtraction below: limit is unsigned, so 0 - 1 would wrap to a huge
    // count and return the whole text.
    if (limit == 0) {
        return {};
    }
    // One character is given up for the ellipsis, so the result stays within maxLength.
    return Text::prefixCharacters(trimmed, limit - 1) + "\u2026";
}

// Rounds to whole cells, halves upwards: at width 5, 42 percent is 2.1 and fills two cells, while
// 50 percent is 2.5 and fills three.
std::string AccountState::miniBar(double percent, int64_t width) {
    if (width <= 0) {
        return {};
    }
    // Clamped so the bar is always `width` cells: a negative share would otherwise add empty cells
    // beyond the width (and a huge one ask for billions of them).
    const int64_t filled =
        std::clamp<int64_t>(roundHalfAwayInt64(percent / 100 * static_cast<double>(width)), 0, width);
    return repeated("\u25AE", filled) + repeated("\u25AF", width - filled);
}

} // namespace tw
