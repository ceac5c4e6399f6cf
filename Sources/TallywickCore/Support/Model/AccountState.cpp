// An account's state as the views see it: status texts, severity and the menu-bar title.
#include "Support/Model/AccountState.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "Support/Model/Formatting.hpp"

#include <algorithm>

namespace tw {
namespace {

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
    // Today's figure where the service gives one, for the tray speaks of the day; else the
    // window's, never a 0 the service did not report.
    return Formatting::readingAmount(*snapshot.spendSummary);
}

bool errorContains(const std::optional<std::string>& message, std::string_view words) {
    return message && Text::localizedCaseInsensitiveContains(*message, words);
}

} // namespace

bool AccountState::isStale(Date now, double threshold) const {
    return snapshot && snapshot->isStale(now, threshold);
}

std::string AccountState::statusText(DisplaySettings::StatusItemStyle style, bool showLabel) const {
    using Style = DisplaySettings::StatusItemStyle;
    const std::string prefix = showLabel ? shortLabel(account.label, 8) + " " : std::string();
    const std::string bare = Text::trimmed(prefix);
    if (!snapshot) {
        return bare;
    }
    const UsageSnapshot& s = *snapshot;
    // Present only for a limit above 0, and always within 0...100.
    const std::optional<double> percent = s.usedPercent();
    // The reported remaining amount, else what is left of the limit.
    const std::optional<double> left = s.remainingValue();

    switch (style) {
    case Style::percentage:
        if (percent) {
            return prefix + NumberText::integer(roundHalfAwayInt64(*percent)) + "%";
        }
        if (left) {
            return prefix + Formatting::compactAmount(*left, s.unit);
        }
        if (auto spend = daySpend(s)) {
            return prefix + *spend;
        }
        // A shown label keeps its trailing blank here, unlike the other styles.
        return prefix;
    case Style::remaining:
        if (left) {
            return prefix + Formatting::compactAmount(*left, s.unit);
        }
        if (auto spend = daySpend(s)) {
            return prefix + *spend;
        }
        return bare;
    case Style::bar:
        if (percent) {
            return prefix + miniBar(*percent, 5);
        }
        return bare;
    case Style::iconOnly:
        return bare;
    }
    return bare;
}

std::optional<std::string> AccountState::fallbackValue(const UsageSnapshot& snapshot) {
    const std::optional<double> value = snapshot.remainingValue();
    if (!value) {
        return daySpend(snapshot);
    }
    // Dollars with their sign, percentages rounded, everything else compact without a unit word.
    return Formatting::compactAmount(*value, snapshot.unit);
}

// Every keyring failure that an unlock mends (a locked keyring, a dismissed prompt, another
// program's item waiting for approval) ends with the same step, and only those do.
bool AccountState::needsKeychainApproval() const {
    return errorContains(errorMessage, "Unlock your keyring when it asks");
}

// Items on the Secret Service have no owning build, so no failure asks the user to take them over:
// a key that cannot be read without a prompt sits in a locked keyring, which is an approval.
bool AccountState::needsKeyOwnership() const {
    return false;
}

std::string AccountState::statusSymbolName() const {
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
    if (limit == 0) {
        return {};
    }
    return Text::prefixCharacters(trimmed, limit - 1) + "\u2026";
}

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
