// The advanced pane's help lines, button labels and outcome sentences.
#include "Features/Settings/AdvancedPaneModel.hpp"

namespace tw {

// Only the presence of a status is tested, so a status that is set but empty still replaces the
// fixed text with an empty line.
std::string AdvancedPaneModel::help(const std::optional<std::string>& status, std::string_view fixed) {
    return status ? *status : std::string(fixed);
}

// An empty path counts as missing here, unlike in help(), so the row never shows a blank line.
std::string AdvancedPaneModel::logFileHelp(const std::optional<std::string>& path) {
    return path && !path->empty() ? *path : std::string(noLogFile);
}

std::string AdvancedPaneModel::keyringRowHelp(bool keyManagerInstalled) {
    return std::string(keyManagerInstalled ? keyringHelp : keyManagerMissing);
}

std::string AdvancedPaneModel::importStatus(int64_t added) {
    if (added > 0) {
        return "Imported " + std::to_string(added) + " account(s).";
    }
    return std::string(nothingNew);
}

// Both counts cover new accounts only: 3 added and 2 not stored gives "3 of 5 accounts imported. 2
// could not store their keys: " followed by keyFailure. With keysNotStored at zero or below,
// keyFailure is ignored.
std::string AdvancedPaneModel::importStatus(int64_t added, int64_t keysNotStored, std::string_view keyFailure) {
    if (keysNotStored <= 0) {
        return importStatus(added);
    }
    return std::to_string(added) + " of " + std::to_string(added + keysNotStored) + " accounts imported. " +
           std::to_string(keysNotStored) +
           (keysNotStored == 1 ? " could not store its keys: " : " could not store their keys: ") +
           std::string(keyFailure);
}

std::string AdvancedPaneModel::reportWritten(const std::string& path) {
    // The report is for whoever helps the user: say where it goes, not just that it exists.
    return "Saved to " + path + ". " + "Drag it into your chat or email with Tallywick support.";
}

std::string AdvancedPaneModel::reportFailed(std::string_view message) {
    return "Could not write the report: " + std::string(message);
}

// The titles view string literals and the values are owned strings, so the figures stay valid
// after metrics is gone.
std::vector<AdvancedPaneModel::Figure> AdvancedPaneModel::footprint(const ProcessMetrics& metrics) {
    return {
        {"Memory", metrics.memoryDescription()},
        {"Processor", metrics.cpuDescription()},
        {"Threads", std::to_string(metrics.threadCount)},
    };
}

} // namespace tw
