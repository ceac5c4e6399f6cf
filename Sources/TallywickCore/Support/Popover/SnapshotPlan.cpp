// Reading the screenshot automation's variables.
#include "Support/Popover/SnapshotPlan.hpp"

#include <charconv>
#include <cmath>

namespace tw {

// Turns environment variables into a plan, then answers questions about timing, scale and focus
// from it or from values handed in. The path decides whether there is a plan at all; the target
// decides which further variables are read, and an unknown target keeps the settings window.
std::optional<SnapshotPlan> SnapshotPlan::read(const Environment& environment) {
    std::optional<std::string> path = value(environment, "TALLYWICK_SNAPSHOT");
    if (!path) {
        return std::nullopt;
    }
    SnapshotPlan plan;
    plan.path = std::move(*path);
    const std::string target = value(environment, "TALLYWICK_SNAPSHOT_TARGET").value_or("");
    if (target == "onboarding") {
        plan.target = Target::onboarding;
    } else if (target == "wrapped") {
        plan.target = Target::wrapped;
        plan.videoPath = value(environment, "TALLYWICK_WRAPPED_VIDEO");
    } else if (target.starts_with("popover")) {
        plan.target = Target::popover;
        // Splits at the first colon only, so "popover:Work:EU" gives the label "Work:EU", and
        // "popover:" gives none.
        if (const std::size_t colon = target.find(':'); colon != std::string::npos && colon + 1 < target.size()) {
            plan.label = target.substr(colon + 1);
        }
        plan.tag = value(environment, "TALLYWICK_SNAPSHOT_TAG");
    }
    return plan;
}

bool SnapshotPlan::isDemo(const Environment& environment) {
    return flag(environment, "TALLYWICK_DEMO") && present(environment, "TALLYWICK_SNAPSHOT");
}

double SnapshotPlan::scale(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return defaultScale;
    }
    double parsed = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, parsed);
    // The parse must end exactly at the end of the text: "2.5x" stops before the "x" and gives the
    // default, as does a number too large for a double.
    if (error != std::errc() || stop != end || !std::isfinite(parsed) || !(parsed > 0) || parsed > maximumScale) {
        return defaultScale;
    }
    return parsed;
}

double SnapshotPlan::captureAt() const {
    switch (target) {
    case Target::onboarding:
    case Target::settings:
        return 2.5;
    case Target::wrapped:
        // With a video the 600 seconds are only a fallback, so they must outlast the recording.
        return videoPath ? 600 : 4;
    case Target::popover:
        return 8;
    }
    return 2.5;
}

std::optional<UUID> SnapshotPlan::focus(const std::optional<std::string>& label,
                                        const std::vector<AccountState>& states) {
    if (!label) {
        return std::nullopt;
    }
    // Where labels repeat, the order of the states decides.
    for (const AccountState& state : states) {
        if (state.account.label == *label) {
            return state.id();
        }
    }
    return std::nullopt;
}

} // namespace tw
