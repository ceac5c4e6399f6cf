// What one account's card shows, decided without a display: the title row, the usage bar, the
// headline figure and its colour, the detail and reset texts, the projection line, the extra windows,
// the summary narrowed to the spend window, and which notice rows appear.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Support/Model/AccountState.hpp"
#include "Support/Model/NamedWindow.hpp"
#include "Support/Model/ProviderActivity.hpp"
#include "Support/Model/SpendSummary.hpp"
#include "Support/Model/UsageSeverity.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct AccountCardModel {
    // The notices' fixed words, kept together for a later wording pass.
    static constexpr std::string_view approvalTitle = "Session and weekly limits need your keyring unlocked";
    static constexpr std::string_view approvalMessage =
        "Spend above is already live. The plan quota lives in another program's keyring item. Unlock your "
        "keyring when it asks, then refresh.";
    static constexpr std::string_view approvalButton = "Grant";

    struct ErrorRow {
        enum class Action { fix, retry };
        std::string text;
        Action action = Action::retry;
        std::string buttonTitle;
        bool operator==(const ErrorRow&) const = default;
    };

    // Title row.
    uint32_t accentHex = 0;
    std::string providerID;
    std::string label;
    // The provider's name beside the label, absent when the label already says it (ignoring case).
    std::optional<std::string> displayName;
    // Tooltip and spoken name of the dashboard button, present when the provider has a dashboard.
    std::optional<std::string> dashboardLabel;
    std::optional<std::string> stalePill;
    std::string headline;
    // The severity that colours the headline; absent: the primary text colour.
    std::optional<UsageSeverity> headlineSeverity;

    // The bar shows only for a limit above 0.
    bool showsBar = false;
    std::optional<double> usedPercent;
    UsageSeverity severity = UsageSeverity::neutral;

    std::string detailLine;
    std::optional<std::string> resetText;
    std::optional<ProviderActivity> activity;
    std::optional<std::string> projectionLine;
    std::vector<NamedWindow> extraWindows;
    std::optional<SpendSummary> windowedSpend;

    std::optional<ErrorRow> errorRow;
    bool showsKeychainApproval = false;

    // The card's inputs that shape its figures; `now` and `calendar` are those of this draw.
    static AccountCardModel make(const AccountState& state, bool stale, bool relativeResets, int64_t windowDays,
                                 const std::optional<DateInterval>& windowInterval, Date now, const Calendar& calendar);

    // The snapshot's summary cut to the interval, else to the last `windowDays`, else whole.
    static std::optional<SpendSummary> windowedSpendOf(const AccountState& state, int64_t windowDays,
                                                       const std::optional<DateInterval>& windowInterval, Date now,
                                                       const Calendar& calendar);
    static std::string headlineOf(const AccountState& state, Date now);
    // The line under the headline; where the headline is a summary's reading, it names the same
    // days ("revenue today" under today's figure, "revenue over 30 days" under the window's).
    static std::string detailLineOf(const AccountState& state, const std::optional<SpendSummary>& windowed, Date now,
                                    const Calendar& calendar);

    bool operator==(const AccountCardModel&) const = default;
};

} // namespace tw
