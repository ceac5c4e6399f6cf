// The state of the date-range picker without Qt: which months show, the day the user anchored,
// the day under the pointer, the range that "Apply" would hand over and the line that states it.
// Clicks, hovers and the buttons arrive here; the view only draws what this says and hands on the
// windows it returns. Every day is a start of day on the picker's calendar.
#pragma once

#include "Config/SpendWindow.hpp"
#include "DesignSystem/DateRangePicker/MonthGridModel.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tw {

class DateRangePickerModel {
public:
    // `current` is the window in force when the picker opened; `compact` shows one month and no
    // preset column. The months start at `now` until startOnTheCurrentRange() places them.
    DateRangePickerModel(SpendWindow current, bool compact, Date now, Calendar calendar = Calendar::tallywick());

    // Run when the picker is first shown: a fixed window shows from the month of its first day; a
    // rolling one seeds today as the pending day, on this month (compact) or from last month.
    void startOnTheCurrentRange();

    const SpendWindow& current() const { return current_; }
    bool compact() const { return compact_; }
    Date now() const { return now_; }
    const Calendar& calendar() const { return calendar_; }
    std::optional<Date> anchor() const { return anchor_; }
    bool userAnchored() const { return userAnchored_; }
    std::optional<Date> hovered() const { return hovered_; }
    Date leftMonth() const { return leftMonth_; }

    // The start of the day of `now`; also the last day that may be picked.
    Date today() const;
    // The month after the left one (the left one itself when the calendar cannot step).
    Date nextMonth() const;
    // The left month, and in the full form the one after it.
    std::vector<Date> months() const;
    // The range "Apply" would hand over; empty only for a rolling window before any day is chosen.
    std::optional<DayRange> pendingRange() const;
    std::string pendingLabel() const;
    // True unless the right-most month shown is earlier than today's: no paging past this month.
    bool isShowingLatestMonth() const;
    bool isSelectable(Date day) const;

    // A click on a day. The second click while a day is anchored completes the range and returns
    // it (earlier day first) for the caller to hand on; the first click anchors and returns nothing.
    // Days after today are ignored.
    std::optional<SpendWindow> tap(Date day);
    // The pointer entered a day, or left one (absent: the preview stays on the last day).
    void hover(std::optional<Date> day);
    // The pending range as a fixed window; nothing while there is none. Changes no state.
    std::optional<SpendWindow> apply() const;
    void showEarlierMonths();
    void showLaterMonths();

    // The preset column of the full form.
    struct PresetRow {
        std::string title;
        SpendWindow window;
        bool isOn = false;
    };
    std::vector<PresetRow> presetRows() const;

private:
    std::optional<Date> dayStart(Date date) const;
    std::optional<Date> stepped(Date month, int64_t months) const;

    SpendWindow current_;
    bool compact_;
    Date now_;
    Calendar calendar_;
    std::optional<Date> anchor_;
    bool userAnchored_ = false;
    std::optional<Date> hovered_;
    Date leftMonth_;
};

} // namespace tw
