// Queries and the reordering operation of the whole configuration.
#include "Config/AppConfig.hpp"

#include "Foundation/Text.hpp"

#include <algorithm>

namespace tw {

// Answers lookups over the account list, reorders it, and converts the whole configuration to and
// from JSON. The lookups hand out copies in list order, so changing a returned account does not
// touch the configuration; only moveAccounts alters the list in place.
std::optional<AccountConfig> AppConfig::account(const UUID& id) const {
    const auto found =
        std::find_if(accounts.begin(), accounts.end(), [&](const AccountConfig& a) { return a.id == id; });
    if (found == accounts.end()) {
        return std::nullopt;
    }
    return *found;
}

std::vector<AccountConfig> AppConfig::enabledAccounts() const {
    std::vector<AccountConfig> enabled;
    std::copy_if(accounts.begin(), accounts.end(), std::back_inserter(enabled),
                 [](const AccountConfig& a) { return a.enabled; });
    return enabled;
}

std::vector<std::string> AppConfig::allTags() const {
    std::set<std::string> seen; // folded forms already recorded
    std::vector<std::string> spellings;
    for (const AccountConfig& account : accounts) {
        for (const std::string& tag : account.tags) {
            // Comparison uses the lower-cased form, but the first spelling met is the one kept:
            // "VIP" followed by "vip" gives just "VIP".
            if (seen.insert(Text::lowercased(tag)).second) {
                spellings.push_back(tag);
            }
        }
    }
    std::stable_sort(spellings.begin(), spellings.end(), Text::LocalizedCaseInsensitiveLess{});
    return spellings;
}

void AppConfig::moveAccounts(const std::set<int64_t>& fromOffsets, int64_t toOffset) {
    const auto size = static_cast<int64_t>(accounts.size());
    std::vector<AccountConfig> moving;
    std::vector<AccountConfig> remaining;
    // Walking the list by position keeps both groups in their present order and ignores offsets
    // that name no account.
    for (int64_t i = 0; i < size; ++i) {
        auto& target = fromOffsets.count(i) != 0 ? moving : remaining;
        target.push_back(accounts[static_cast<size_t>(i)]);
    }
    if (moving.empty()) {
        return;
    }
    // Every taken-out position before the destination shifts it one to the left. Positions past the end
    // count too; they can only push the index past the end, where the clamp puts it back. A position
    // below 0 names no account and shifts nothing.
    const auto before =
        toOffset <= 0
            ? int64_t{0}
            : static_cast<int64_t>(std::distance(fromOffsets.lower_bound(0), fromOffsets.lower_bound(toOffset)));
    // The destination counts positions in the list before the move. Moving offsets 0 and 2 of A,
    // B, C, D to 3 gives 3 - 2 = 1, and inserting A, C into B, D at 1 yields B, A, C, D.
    int64_t index = toOffset - before;
    index = std::min(index, static_cast<int64_t>(remaining.size()));
    index = std::max<int64_t>(index, 0);
    remaining.insert(remaining.begin() + index, std::make_move_iterator(moving.begin()),
                     std::make_move_iterator(moving.end()));
    // The member is replaced only here; until then the work is done on copies, so the early return
    // leaves the list as it was.
    accounts = std::move(remaining);
}

void AppConfig::encode(JSONEncoder::KeyedContainer& c) const {
    c.encode("schemaVersion", schemaVersion);
    c.encode("syncVersion", syncVersion);
    c.encode("accounts", accounts);
    c.encode("display", display);
    c.encode("alerts", alerts);
    c.encode("launchAtLogin", launchAtLogin);
}

AppConfig AppConfig::decode(const JSONDecoder::KeyedContainer& c) {
    AppConfig config;
    config.schemaVersion = c.decodeIfPresent<int64_t>("schemaVersion").value_or(1);
    config.syncVersion = c.decodeIfPresent<int64_t>("syncVersion").value_or(0);
    config.accounts = c.decodeIfPresent<std::vector<AccountConfig>>("accounts").value_or(std::vector<AccountConfig>{});
    // When the key is absent the member keeps its own defaults, so none are repeated here; the
    // alerts below work the same way.
    if (auto display = c.decodeIfPresent<DisplaySettings>("display")) {
        config.display = std::move(*display);
    }
    if (auto alerts = c.decodeIfPresent<AlertSettings>("alerts")) {
        config.alerts = std::move(*alerts);
    }
    config.launchAtLogin = c.decodeIfPresent<bool>("launchAtLogin").value_or(false);
    return config;
}

} // namespace tw
