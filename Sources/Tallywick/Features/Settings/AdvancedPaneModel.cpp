// The advanced pane's help lines, button labels and outcome sentences.
#include "Features/Settings/AdvancedPaneModel.hpp"

namespace tw {

std::string AdvancedPaneModel::help(const std::optional<std::string>& status, std::string_view fixed) {
    return status ? *status : std::string(fixed);
}

std::string AdvancedPaneModel::logFileHelp(const std::optional<std::string>& path) {
    return path && !path->empty() ? *path : std::string(noLogFile);
}

std::string AdvancedPaneModel::ownershipStatus(const UsageCoordinator::OwnershipResult& result) {
    return result.summary() +
           (result.failed > 0 ? ". Open Advanced again to retry the rest." : ". Refreshes are silent now.");
}

std::string AdvancedPaneModel::importStatus(int64_t added) {
    if (added > 0) {
        return "Imported " + std::to_string(added) + " account(s).";
    }
    return std::string(nothingNew);
}

std::string AdvancedPaneModel::reportWritten(std::string_view fileName) {
    return "Saved to " + std::string(fileName) + ". " + "Drag it into the chat.";
}

std::string AdvancedPaneModel::reportFailed(std::string_view message) {
    return "Could not write the report: " + std::string(message);
}

std::vector<AdvancedPaneModel::Figure> AdvancedPaneModel::footprint(const ProcessMetrics& metrics) {
    return {
        {"Memory", metrics.memoryDescription()},
        {"Processor", metrics.cpuDescription()},
        {"Threads", std::to_string(metrics.threadCount)},
    };
}

} // namespace tw
