// The sample data set (see the header).
#include "Support/Catalogue/SampleData.hpp"

namespace tw {

AppConfig SampleData::config(const DisplaySettings& display, const std::set<std::string>& acknowledgedDomains) {
    AppConfig config;
    config.display = display;
    config.alerts.acknowledgedDomains = acknowledgedDomains;
    return config;
}

std::vector<AccountState> SampleData::states(Date) {
    return {};
}

} // namespace tw
