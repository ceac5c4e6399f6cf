// The made-up data set that replaces every real figure while sample data is switched on. For now it
// holds no accounts: the configuration carries the caller's display settings and dismissed domains,
// and there are no states.
#pragma once

#include "Config/AppConfig.hpp"
#include "Config/DisplaySettings.hpp"
#include "Foundation/Date.hpp"
#include "Support/Model/AccountState.hpp"

#include <set>
#include <string>
#include <vector>

namespace tw {

struct SampleData {
    SampleData() = delete;

    // The sample configuration with `display` and `acknowledgedDomains` in place of the defaults.
    static AppConfig config(const DisplaySettings& display, const std::set<std::string>& acknowledgedDomains);
    // The states of the sample accounts at `now`, in the order of the sample configuration.
    static std::vector<AccountState> states(Date now);
};

} // namespace tw
