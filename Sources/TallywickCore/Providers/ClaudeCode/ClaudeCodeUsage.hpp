// The plan windows the Claude Code usage service reports: the five-hour session window and the
// weekly windows, read leniently from its response, and the snapshot they make.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/UUID.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct ClaudeCodeUsage {
    struct Window {
        // The response key ("seven_day"), or "limit." and a name for a window from the limits list.
        std::string id;
        std::string title;
        // Percent used; values above 100 pass through.
        double utilization = 0;
        std::optional<Date> resetsAt;

        bool operator==(const Window&) const = default;
    };

    // The five-hour session window.
    std::optional<Window> primary;
    // Every further window: the fixed weekly keys in order, then the active limits.
    std::vector<Window> others;

    // Throws ProviderError::parseFailed when the body is not a JSON object or carries no window.
    // `now` does not change the result.
    static ClaudeCodeUsage parse(std::string_view body, Date now);

    // The main window is the primary one, else the first other; every other window with another id
    // becomes an extra window. A plan name is shown capitalised word by word.
    UsageSnapshot snapshot(const UUID& accountID, std::string sourceLabel, const std::optional<std::string>& plan,
                           Date fetchedAt) const;

    bool operator==(const ClaudeCodeUsage&) const = default;
};

} // namespace tw
