// The state of the spend-window segments without Qt: the quick presets that get a segment of their
// own, the window the control shows (its own latest choice until the owner's window changes), and
// the titles and on-states of the segments, More last.
#pragma once

#include "Config/SpendWindow.hpp"
#include "Foundation/Date.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tw {

class Calendar;

class WindowSegmentsModel {
public:
    WindowSegmentsModel(SpendWindow current, std::vector<SpendWindow> presets);

    const SpendWindow& current() const { return current_; }
    const std::vector<SpendWindow>& presets() const { return presets_; }
    const std::optional<SpendWindow>& pending() const { return pending_; }

    // The owner's window. A different value drops the pending choice; true when it did change.
    bool setCurrent(const SpendWindow& current);
    void setPresets(std::vector<SpendWindow> presets);

    // The presets without the 14-day window, in order.
    std::vector<SpendWindow> quick() const;
    // The presets that have no segment: what the More menu lists.
    std::vector<SpendWindow> morePresets() const;
    // The pending choice while there is one, else the owner's window.
    const SpendWindow& shown() const;
    bool shownIsQuick() const;

    struct Segment {
        std::string title;
        bool isOn = false;
        bool hasChevron = false;
        // The window a click picks; absent for More, which opens its menu instead.
        std::optional<SpendWindow> window;
    };
    // One per quick preset, then More.
    std::vector<Segment> segments(Date now, const Calendar& calendar) const;
    // "7D", "30D", "Today": the short title with a trailing "d" raised.
    static std::string quickTitle(const SpendWindow& window, Date now, const Calendar& calendar);
    // "More" while a quick window is shown, else the shown window's short title as it is ("14d").
    std::string moreTitle(Date now, const Calendar& calendar) const;

    // Widths of segments that want `wanted` each, sharing `available` with `spacing` between them:
    // as equal as the titles allow (the narrower ones level up together, a wider one keeps its own
    // width), and shrunk in proportion when the row cannot hold every title.
    static std::vector<double> segmentWidths(const std::vector<double>& wanted, double available, double spacing);

    // The one path by which a choice leaves the control: false, and no change, when `window` is
    // already shown; otherwise it becomes the pending choice and the caller hands it on.
    bool pick(const SpendWindow& window);

private:
    SpendWindow current_;
    std::vector<SpendWindow> presets_;
    std::optional<SpendWindow> pending_;
};

} // namespace tw
