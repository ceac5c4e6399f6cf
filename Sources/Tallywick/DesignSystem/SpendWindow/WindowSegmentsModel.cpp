// Segment rules.
#include "DesignSystem/SpendWindow/WindowSegmentsModel.hpp"

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

namespace tw {

// Keeps the owner's window and the control's own choice apart: pick fills the pending choice,
// setCurrent clears it when the owner's value changes, and shown prefers it while it exists.
// Titles, on-states and the split between quick segments and More are derived from these on each
// call, so no cached copy has to be kept in step. Sharing out the row's width is a separate static
// calculation that uses none of this state.
WindowSegmentsModel::WindowSegmentsModel(SpendWindow current, std::vector<SpendWindow> presets)
    : current_(std::move(current))
    , presets_(std::move(presets)) {}

bool WindowSegmentsModel::setCurrent(const SpendWindow& current) {
    // An owner that repeats its old value does not cancel a choice: with 7d in force and 30d
    // pending, setting 7d returns false and 30d stays shown.
    if (current == current_) {
        return false;
    }
    current_ = current;
    pending_.reset();
    return true;
}

void WindowSegmentsModel::setPresets(std::vector<SpendWindow> presets) {
    presets_ = std::move(presets);
}

std::vector<SpendWindow> WindowSegmentsModel::quick() const {
    std::vector<SpendWindow> out;
    std::copy_if(presets_.begin(), presets_.end(), std::back_inserter(out),
                 [](const SpendWindow& w) { return !(w == SpendWindow::fortnight()); });
    return out;
}

std::vector<SpendWindow> WindowSegmentsModel::morePresets() const {
    std::vector<SpendWindow> out;
    std::copy_if(presets_.begin(), presets_.end(), std::back_inserter(out),
                 [](const SpendWindow& w) { return w == SpendWindow::fortnight(); });
    return out;
}

const SpendWindow& WindowSegmentsModel::shown() const {
    return pending_ ? *pending_ : current_;
}

bool WindowSegmentsModel::shownIsQuick() const {
    const auto segments = quick();
    return std::find(segments.begin(), segments.end(), shown()) != segments.end();
}

std::string WindowSegmentsModel::quickTitle(const SpendWindow& window, Date now, const Calendar& calendar) {
    std::string title = window.shortTitle(now, calendar);
    // The empty check comes first because `back()` on an empty string is undefined. "7d" becomes
    // "7D", while "Today" ends in another letter and stays.
    if (!title.empty() && title.back() == 'd') {
        title.back() = 'D';
    }
    return title;
}

std::string WindowSegmentsModel::moreTitle(Date now, const Calendar& calendar) const {
    return shownIsQuick() ? std::string("More") : shown().shortTitle(now, calendar);
}

std::vector<WindowSegmentsModel::Segment> WindowSegmentsModel::segments(Date now, const Calendar& calendar) const {
    std::vector<Segment> out;
    for (const SpendWindow& window : quick()) {
        out.push_back({quickTitle(window, now, calendar), window == shown(), false, window});
    }
    // More is on exactly when the shown window matches no quick preset, as with a custom range or
    // the 14-day window.
    out.push_back({moreTitle(now, calendar), !shownIsQuick(), true, std::nullopt});
    return out;
}

std::vector<double> WindowSegmentsModel::segmentWidths(const std::vector<double>& wanted, double available,
                                                       double spacing) {
    if (wanted.empty()) {
        return {};
    }
    const double inner = std::max(0.0, available - spacing * static_cast<double>(wanted.size() - 1));
    double total = 0;
    for (double w : wanted) {
        total += std::max(0.0, w);
    }
    std::vector<double> widths;
    if (total > inner) {
        for (double w : wanted) {
            // Each segment loses the same share: wants of 60, 40 and 100 in an inner width of 100
            // become 30, 20 and 50.
            widths.push_back(total > 0 ? std::max(0.0, w) * inner / total : 0);
        }
        return widths;
    }
    // The level every narrower segment is raised to: the widest ones that exceed an equal share
    // keep their own width and leave the rest to the others.
    std::vector<double> descending = wanted;
    std::sort(descending.begin(), descending.end(), std::greater<>());
    double remaining = inner;
    size_t count = descending.size();
    for (double w : descending) {
        // Going from widest to narrowest, the first one that fits an equal share ends the search,
        // as those after it fit too. For 120, 40 and 30 in 240, 120 exceeds 80 and keeps its
        // width; 40 fits the 60 then left for each, giving 120, 60 and 60.
        if (w <= remaining / static_cast<double>(count)) {
            break;
        }
        remaining -= w;
        --count;
    }
    const double level = count > 0 ? remaining / static_cast<double>(count) : 0;
    for (double w : wanted) {
        widths.push_back(std::max(w, level));
    }
    return widths;
}

bool WindowSegmentsModel::pick(const SpendWindow& window) {
    // Compared with the shown window, not the owner's: with 7d in force and 30d pending, going
    // back to 7d counts as a change.
    if (window == shown()) {
        return false;
    }
    pending_ = window;
    return true;
}

} // namespace tw
