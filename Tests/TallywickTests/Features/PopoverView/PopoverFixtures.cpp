// The popover tests' fixtures.
#include "TallywickTests/Features/PopoverView/PopoverFixtures.hpp"

#include "Model/TimerScheduler.hpp"

#include <utility>

namespace tw::test {

// Builds the popover tests' data in stages: an account state without a reading, a preview holding
// such states, and a model publishing that preview. The model has no services and its clock always
// returns the given moment, so nothing is fetched and relative times stand still.
AccountState popoverAccount(std::string label, std::vector<std::string> tags, LedgerSide side, bool enabled) {
    AccountState state;
    state.account.label = std::move(label);
    state.account.tags = std::move(tags);
    state.account.enabled = enabled;
    state.descriptor.displayName = "Provider";
    state.descriptor.ledgerSide = side;
    state.descriptor.accentHex = 0x3366CC;
    return state;
}

AppModel::Preview popoverPreview(std::vector<AccountState> states) {
    AppModel::Preview preview;
    for (const AccountState& state : states) {
        // Accounts are copied out before the states are moved into the preview, since the
        // moved-from vector can no longer be relied on.
        preview.config.accounts.push_back(state.account);
    }
    preview.states = std::move(states);
    return preview;
}

std::unique_ptr<AppModel> popoverModel(AppModel::Preview preview, Date now) {
    auto model = std::make_unique<AppModel>(
        AppModel::Services{}, [now] { return now; }, std::make_shared<TimerScheduler>());
    model->showPreview(std::move(preview));
    return model;
}

} // namespace tw::test
