// The picker's selection rules: seeding, anchoring, previewing, completing and paging.
#include "DesignSystem/DateRangePicker/DateRangePickerModel.hpp"

#include "Foundation/NumberText.hpp"

#include <algorithm>
#include <utility>

namespace tw {

DateRangePickerModel::DateRangePickerModel(SpendWindow current, bool compact, Date now, Calendar calendar)
    : current_(std::move(current))
    , compact_(compact)
    , now_(now)
    , calendar_(std::move(calendar))
    , leftMonth_(now) {}

std::optional<Date> DateRangePickerModel::dayStart(Date date) const {
    return calendar_.startOfDay(date);
}

std::optional<Date> DateRangePickerModel::stepped(Date month, int64_t months) const {
    return calendar_.dateByAdding(Calendar::Component::month, months, month);
}

// Falls back to the raw moment when the calendar has no start for the day, so the limit in
// isSelectable() always has a value.
Date DateRangePickerModel::today() const {
    return dayStart(now_).value_or(now_);
}

void DateRangePickerModel::startOnTheCurrentRange() {
    const auto start = dayStart(now_);
    if (!start) {
        return;
    }
    const Date day = *start;
    // A fixed window leaves anchor_ empty on purpose: pendingRange() then reads the range from
    // current_, and the first click starts a new one.
    if (current_.isFixed()) {
        // A start the calendar cannot place leaves the months where they are.
        if (dayStart(current_.from())) {
            leftMonth_ = current_.from();
        }
        return;
    }
    // The seed sets anchor_ but not userAnchored_, so the next click counts as the first and does
    // not complete a range from today. With today on 14 May, the compact form shows May and the
    // full form shows April and May.
    anchor_ = day;
    hovered_ = day;
    leftMonth_ = compact_ ? day : stepped(day, -1).value_or(day);
}

Date DateRangePickerModel::nextMonth() const {
    return stepped(leftMonth_, 1).value_or(leftMonth_);
}

std::vector<Date> DateRangePickerModel::months() const {
    if (compact_) {
        return {leftMonth_};
    }
    return {leftMonth_, nextMonth()};
}

std::optional<DayRange> DateRangePickerModel::pendingRange() const {
    if (!anchor_) {
        if (current_.isRolling()) {
            return std::nullopt;
        }
        const auto from = dayStart(current_.from());
        const auto to = dayStart(current_.to());
        if (!from || !to) {
            return std::nullopt;
        }
        return DayRange{std::min(*from, *to), std::max(*from, *to)};
    }
    // The pointer stretches the range only after the user has clicked a day. Anchored on the 10th
    // with the pointer on the 4th, the result is the 4th to the 10th; a seeded today stays a
    // single day wherever the pointer goes.
    const Date other = userAnchored_ ? hovered_.value_or(*anchor_) : *anchor_;
    return DayRange{std::min(*anchor_, other), std::max(*anchor_, other)};
}

std::string DateRangePickerModel::pendingLabel() const {
    const auto range = pendingRange();
    if (!range) {
        return "Pick a start date";
    }
    const SpendWindow window = SpendWindow::fixed(range->lower, range->upper);
    // The prompt for an end date needs a clicked anchor. A seeded today or a fixed window of a
    // single day takes the day count below instead.
    if (range->lower == range->upper && userAnchored_) {
        return window.title(now_, calendar_) + " \u00B7 pick an end date, or apply for this day";
    }
    const int64_t days = window.days(now_, calendar_);
    return window.title(now_, calendar_) + " \u00B7 " + NumberText::integer(days) + (days == 1 ? " day" : " days");
}

bool DateRangePickerModel::isShowingLatestMonth() const {
    const Date shown = compact_ ? leftMonth_ : nextMonth();
    const auto a = calendar_.dateComponents({Calendar::Component::year, Calendar::Component::month}, shown);
    const auto b = calendar_.dateComponents({Calendar::Component::year, Calendar::Component::month}, today());
    if (!a.year || !a.month || !b.year || !b.month) {
        // A month the calendar cannot place is never a reason to page further.
        return true;
    }
    // Pairs compare the year first, so January 2025 counts as later than December 2024 although 1
    // is less than 12. A month beyond today's also counts as the latest.
    return std::pair(*a.year, *a.month) >= std::pair(*b.year, *b.month);
}

bool DateRangePickerModel::isSelectable(Date day) const {
    return day <= today();
}

std::optional<SpendWindow> DateRangePickerModel::tap(Date day) {
    const auto start = dayStart(day);
    // A rejected day returns before any state changes, so a pending anchor survives it.
    if (!start || !isSelectable(*start)) {
        return std::nullopt;
    }
    if (anchor_ && userAnchored_) {
        // The clicks may come in either order: the 10th and then the 4th gives the 4th to the
        // 10th. Clicking the anchored day again gives a range of that one day. The state is
        // cleared before returning, so the next click anchors afresh.
        const Date first = std::min(*start, *anchor_);
        const Date last = std::max(*start, *anchor_);
        anchor_.reset();
        hovered_.reset();
        userAnchored_ = false;
        return SpendWindow::fixed(first, last);
    }
    anchor_ = *start;
    hovered_ = *start;
    userAnchored_ = true;
    return std::nullopt;
}

void DateRangePickerModel::hover(std::optional<Date> day) {
    if (!day) {
        return;
    }
    const auto start = dayStart(*day);
    if (start && isSelectable(*start)) {
        // Stored even while nothing is anchored. That does no harm, as pendingRange() ignores it
        // until a click, and that click overwrites it with the clicked day.
        hovered_ = *start;
    }
}

std::optional<SpendWindow> DateRangePickerModel::apply() const {
    const auto range = pendingRange();
    if (!range) {
        return std::nullopt;
    }
    return SpendWindow::fixed(range->lower, range->upper);
}

void DateRangePickerModel::showEarlierMonths() {
    leftMonth_ = stepped(leftMonth_, -1).value_or(leftMonth_);
}

void DateRangePickerModel::showLaterMonths() {
    // The limit is checked here as well as through the disabled button, so it holds for direct
    // calls too.
    if (isShowingLatestMonth()) {
        return;
    }
    leftMonth_ = stepped(leftMonth_, 1).value_or(leftMonth_);
}

std::vector<DateRangePickerModel::PresetRow> DateRangePickerModel::presetRows() const {
    std::vector<PresetRow> rows;
    for (const SpendWindow& window : SpendWindow::presets(now_, calendar_)) {
        // A row is on when it equals the window the picker opened with; clicks and hovers do not
        // move the mark.
        rows.push_back({window.title(now_, calendar_), window, window == current_});
    }
    return rows;
}

} // namespace tw
