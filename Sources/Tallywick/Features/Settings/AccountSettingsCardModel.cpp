// Status, subtitle, usage and menu rules of the settings account card.
#include "Features/Settings/AccountSettingsCardModel.hpp"

#include "Foundation/Text.hpp"
#include "Providers/ProviderError.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"
#include "Support/Model/Formatting.hpp"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Derives the words, tints, usage figure and menu entries of an account card from its state,
// without touching widgets. Status text and tint walk the same ladder of conditions, where the
// first match wins, so the two must be changed together. usedPercent feeds both the tint and the
// usage text, and has no value when there is no positive limit. The current time is passed in,
// which makes the results depend on the arguments alone.
double finiteOrZero(double value) {
    return std::isnan(value) ? 0 : value;
}

} // namespace

std::string AccountSettingsCardModel::statusText(const AccountState& state, bool stale) {
    // Pausing outranks everything else, so a disabled account with an old error still reads
    // "Paused".
    if (!state.account.enabled) {
        return "Paused";
    }
    if (state.needsUserAction) {
        return "Needs attention";
    }
    // A provider this build only lists has nothing wrong with it: the chip says what it is, calmly.
    if (ProviderCoverage::explainsError(state)) {
        return std::string(ProviderCoverage::listedOnlyMark);
    }
    // Staleness changes the word only when there is an error message; a stale account without one
    // continues to the checks below.
    if (state.errorMessage) {
        return stale ? "Stale" : "Error";
    }
    if (!state.snapshot) {
        return "Waiting";
    }
    return "Connected";
}

std::optional<double> AccountSettingsCardModel::usedPercent(const AccountState& state) {
    // The negated comparison rejects zero, negative and NaN limits alike, so the division below
    // has a positive divisor.
    if (!state.snapshot || !state.snapshot->limit || !(*state.snapshot->limit > 0)) {
        return std::nullopt;
    }
    // NaN must become 0 here because clamp would let it through; infinities are left to the clamp.
    const double percent = finiteOrZero(state.snapshot->used / *state.snapshot->limit * 100);
    // Using 30 of 40 gives 75, 50 of 40 gives 125 and is held at 100, and negative usage is raised
    // to 0.
    return std::clamp(percent, 0.0, 100.0);
}

AccountSettingsCardModel::Tint AccountSettingsCardModel::statusTint(const AccountState& state) {
    if (!state.account.enabled) {
        return Tint::tertiaryText;
    }
    if (state.needsUserAction) {
        return Tint::error;
    }
    if (ProviderCoverage::explainsError(state)) {
        return Tint::tertiaryText;
    }
    if (state.errorMessage) {
        return Tint::orange;
    }
    if (!state.snapshot) {
        return Tint::tertiaryText;
    }
    const std::optional<double> percent = usedPercent(state);
    // An account without a percentage counts as healthy. Otherwise the unrounded figure decides:
    // below 75 is success, from 75 warning, and from 95 critical, so 38 used of 40 is already
    // critical.
    if (!percent || *percent < 75) {
        return Tint::success;
    }
    return *percent < 95 ? Tint::warning : Tint::critical;
}

std::string AccountSettingsCardModel::subtitle(const AccountState& state, Date now) {
    std::vector<std::string> parts;
    // The provider name is left out when the label already says it, even in different case.
    if (!Text::caseInsensitiveEquals(state.account.label, state.descriptor.displayName)) {
        parts.push_back(state.descriptor.displayName);
    }
    parts.push_back(state.snapshot ? "updated " + Formatting::relative(state.snapshot->fetchedAt, now)
                                   : std::string("not fetched yet"));
    if (state.account.clientGroup) {
        parts.push_back(*state.account.clientGroup);
    }
    std::string out;
    for (const std::string& part : parts) {
        // The separator goes in only once something has been written, so the line does not start
        // with a dot.
        out += (out.empty() ? "" : " \u00b7 ") + part;
    }
    return out;
}

std::string AccountSettingsCardModel::usageText(const AccountState& state, Date now) {
    if (!state.snapshot) {
        return "\u2014";
    }
    const UsageSnapshot& snapshot = *state.snapshot;
    if (const std::optional<double> percent = usedPercent(state)) {
        // Rounded for display only: 74.6 reads "75% used" while statusTint still sees less than
        // 75.
        return std::to_string(static_cast<long long>(std::round(*percent))) + "% used";
    }
    // Reached with a limit only when usedPercent rejected it, for example a limit of 0. A reported
    // remainder is preferred; otherwise limit minus used is floored at 0, so 0 minus 5 reads as
    // nothing left.
    if (snapshot.limit) {
        const double amount =
            snapshot.remaining ? *snapshot.remaining : std::max(0.0, finiteOrZero(*snapshot.limit - snapshot.used));
        return Formatting::amount(amount, snapshot.unit) + " left";
    }
    if (snapshot.remaining) {
        return Formatting::amount(*snapshot.remaining, snapshot.unit) + " left";
    }
    if (snapshot.spendSummary) {
        return Formatting::readingText(*snapshot.spendSummary, now);
    }
    return "no balance API";
}

std::optional<AccountSettingsCardModel::ErrorLine> AccountSettingsCardModel::errorLine(const AccountState& state,
                                                                                       bool readsService) {
    if (!state.errorMessage) {
        return std::nullopt;
    }
    // A missing reading is expected from a provider that is only listed, so a note replaces the
    // error. The message is matched by its ending, which allows text in front; a need for user
    // action keeps the original message.
    if (!readsService && !state.needsUserAction && state.errorMessage->ends_with(ProviderError::noReadingDetail)) {
        return ErrorLine{std::string(ProviderCoverage::listedOnlyNote), true};
    }
    return ErrorLine{*state.errorMessage, false};
}

bool AccountSettingsCardModel::readsService(ProviderID provider) {
    return ProviderCoverage::readsService(provider);
}

std::string_view AccountSettingsCardModel::switchTooltip(bool enabled, bool hasTray) {
    // Without a tray the tooltip speaks of the window instead, with separate wording for on and
    // off.
    if (!hasTray) {
        return enabled ? shownInWindowTooltip : hiddenFromWindowTooltip;
    }
    return enabled ? shownTooltip : hiddenTooltip;
}

std::vector<AccountSettingsCardModel::MenuItem>
AccountSettingsCardModel::menuItems(const std::optional<Reorder>& reorder) {
    using Action = MenuItem::Action;
    std::vector<MenuItem> items{{"Refresh now", Action::refresh}, {"Edit\u2026", Action::edit}};
    // The move entries appear only when reordering is offered. Each carries its own flag, so a
    // card that cannot move up still lists "Move up".
    if (reorder) {
        items.push_back({});
        items.push_back({"Move up", Action::moveUp, reorder->canMoveUp});
        items.push_back({"Move down", Action::moveDown, reorder->canMoveDown});
    }
    items.push_back({});
    // Kept last, after an item of its own, so that removal stands apart from the everyday actions.
    items.push_back({"Remove\u2026", Action::remove, true, true});
    return items;
}

} // namespace tw
