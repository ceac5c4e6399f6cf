// What every surface shows for one configured account: its configuration, its provider's facts, the
// latest reading, the burn-rate outlook and its failure status, plus the menu-bar texts and symbol
// derived from them.
#pragma once

#include "Config/AccountConfig.hpp"
#include "Config/DisplaySettings.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/UUID.hpp"
#include "Projection/Projection.hpp"
#include "Support/Model/ProviderDescriptorSummary.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct AccountState {
    AccountConfig account;
    ProviderDescriptorSummary descriptor;
    // The latest successful reading; absent until one succeeds.
    std::optional<UsageSnapshot> snapshot;
    Projection projection;
    // The redacted text of the last failure; absent after a success.
    std::optional<std::string> errorMessage;
    // The last failure needs the user to act (a missing, rejected or under-privileged key).
    bool needsUserAction = false;
    // Failures since the last success.
    int64_t consecutiveFailures = 0;
    // When the last fetch of this account began.
    std::optional<Date> lastAttemptAt;

    const UUID& id() const noexcept { return account.id; }

    // Whether the reading is more than `threshold` seconds old at `now`; never without a reading. A
    // reading stamped after `now` (the clock went back) counts as fresh.
    bool isStale(Date now, double threshold) const;

    // The title of the account's menu-bar item in `style`, with a short label in front when asked.
    std::string statusText(DisplaySettings::StatusItemStyle style, bool showLabel) const;

    // The reading's main figure for the popover's summary rows; absent when it has none.
    static std::optional<std::string> fallbackValue(const UsageSnapshot& snapshot);

    // The last failure needs the keyring unlocked (the popover offers to ask for it); no failure
    // here needs the stored keys taken over by this build, because keyring items have no owner.
    bool needsKeychainApproval() const;
    bool needsKeyOwnership() const;

    // The symbol image shown for the account: a warning when the user must act, an error mark when
    // nothing was ever read, otherwise the provider's own (last good figures stay on show).
    std::string statusSymbolName() const;

    // `text` trimmed at both ends; when longer than `maxLength` user-perceived characters, its first
    // `maxLength` - 1 and "…", so exactly `maxLength`.
    static std::string shortLabel(std::string_view text, int64_t maxLength);

    // `width` cells, "▮" for the filled share of `percent` (rounded) and "▯" for the rest.
    static std::string miniBar(double percent, int64_t width);

    bool operator==(const AccountState&) const = default;
};

} // namespace tw
