// What the screenshot automation does, read from the environment: which window to photograph, when,
// with or without the window frame, at what scale, and whether the model runs on sample data. A flag
// is on only for exactly "1"; the other variables count whenever they are set.
#pragma once

#include "Foundation/Environment.hpp"
#include "Foundation/UUID.hpp"
#include "Support/Model/AccountState.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct SnapshotPlan {
    enum class Target : uint8_t { settings, onboarding, wrapped, popover };

    std::string path;
    Target target = Target::settings;
    // Popover: the account label after the first ":", when there is one.
    std::optional<std::string> label;
    // Popover: the tag filter to activate (absent: none).
    std::optional<std::string> tag;
    // Recap: where the video goes; the poster goes beside it with ".png" appended.
    std::optional<std::string> videoPath;

    static constexpr double defaultScale = 2;
    static constexpr double maximumScale = 8;
    // How long after launch the popover is opened (it shows 0.3 s later).
    static constexpr double popoverOpenAt = 6;
    static constexpr double videoAt = 2;

    // Absent unless TALLYWICK_SNAPSHOT is set.
    static std::optional<SnapshotPlan> read(const Environment& environment);
    // Run on sample data without starting the model: TALLYWICK_DEMO "1" together with a snapshot.
    static bool isDemo(const Environment& environment);

    // The whole text as a decimal number in (0, 8]; anything else (blanks, trailing text, zero,
    // negative, infinite, NaN, too large) gives 2.
    static double scale(const std::optional<std::string>& text);

    // Seconds after launch when the picture is taken (the recap with a video: the fallback).
    double captureAt() const;
    // The popover is photographed without the window frame; the other windows with it.
    bool includesFrame() const { return target != Target::popover; }
    // The recap always shows sample data.
    bool usesSampleData() const { return target == Target::wrapped; }

    // The first account whose label equals `label` exactly; absent without a label or a match.
    static std::optional<UUID> focus(const std::optional<std::string>& label, const std::vector<AccountState>& states);
};

} // namespace tw
