// Small account states and a preview model for the popover's tests: accounts with a label, tags and
// a ledger side, and a model that publishes them (with their configuration) without any store.
#pragma once

#include "Model/AppModel.hpp"
#include "Support/Model/AccountState.hpp"

#include <memory>
#include <string>
#include <vector>

namespace tw::test {

AccountState popoverAccount(std::string label, std::vector<std::string> tags = {}, LedgerSide side = LedgerSide::cost,
                            bool enabled = true);

// The states' own accounts become the configuration, so the tag list follows the states.
AppModel::Preview popoverPreview(std::vector<AccountState> states);

// A model without services that shows `preview`; its clock stands at `now`.
std::unique_ptr<AppModel> popoverModel(AppModel::Preview preview, Date now = Date::now());

} // namespace tw::test
