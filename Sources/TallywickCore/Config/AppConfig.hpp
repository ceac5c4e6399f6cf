// The whole of the user's configuration: the accounts in the user's order, the display and alert
// settings, the launch-at-login choice and the two version numbers. The content of config.json and
// the configuration half of a backup.
#pragma once

#include "Config/AccountConfig.hpp"
#include "Config/AlertSettings.hpp"
#include "Config/DisplaySettings.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tw {

struct AppConfig {
    // The layout this build writes. Files from before the field existed read as 1.
    static constexpr int64_t currentSchemaVersion() { return 2; }

    int64_t schemaVersion = currentSchemaVersion();
    // Carried through loading and saving unchanged.
    int64_t syncVersion = 0;
    std::vector<AccountConfig> accounts;
    DisplaySettings display;
    AlertSettings alerts;
    bool launchAtLogin = false;

    // The first account in list order with this id.
    std::optional<AccountConfig> account(const UUID& id) const;
    std::vector<AccountConfig> enabledAccounts() const;
    // Every tag in use once, ignoring case (the first spelling met wins), in the user's locale's
    // case-insensitive order.
    std::vector<std::string> allTags() const;
    // Moves the accounts at `fromOffsets` as a list drag does: they land, in their order, just before
    // the account that was at `toOffset` (or at the end). Positions outside the list are ignored.
    void moveAccounts(const std::set<int64_t>& fromOffsets, int64_t toOffset);

    // All six keys; pretty printing, key order and the date form are the writer's choice.
    void encode(JSONEncoder::KeyedContainer& c) const;
    // Absent or null keys take their defaults, except that a missing schema version reads as 1, the
    // layout from before the field existed. The accounts are read strictly: one that fails fails
    // the whole record, as does any strict key of the two settings records.
    static AppConfig decode(const JSONDecoder::KeyedContainer& c);

    bool operator==(const AppConfig&) const = default;
};

} // namespace tw
