// What one month of the date-range picker shows, without Qt: the month's title, its weeks as rows
// of seven days, the weekday initials above them, the spoken label of each day and how each day
// cell looks for the range being picked. Days are always starts of days on the given calendar, so
// they compare exactly.
#pragma once

#include "Foundation/Date.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tw {

class Calendar;

// A closed range of days; a single day has equal bounds.
struct DayRange {
    Date lower;
    Date upper;

    bool contains(Date day) const { return lower <= day && day <= upper; }
    bool operator==(const DayRange&) const = default;
};

struct MonthGridModel {
    // Seven cells, Sunday-first order rotated to the calendar's first weekday; empty cells pad the
    // first and last rows.
    using Week = std::array<std::optional<Date>, 7>;

    // The rows of the month containing `month`; none when the calendar cannot place the month.
    static std::vector<Week> weeks(Date month, const Calendar& calendar);

    // "March 2025", and "Tuesday 4 March 2025" for a day, in British English whatever the user's
    // locale.
    static std::string monthTitle(Date month, const Calendar& calendar);
    static std::string spokenLabel(Date day, const Calendar& calendar);

    // The one-letter weekday names of the user's locale, Sunday first, read once per process.
    static const std::vector<std::string>& veryShortSymbols();
    // The names a locale gave, or "S", "M", "T", "W", "T", "F", "S" when it did not give seven.
    static std::vector<std::string> veryShortSymbols(std::vector<std::string> fromLocale);
    // The header row: seven initials starting at `firstWeekday` (1 = Sunday).
    static std::vector<std::string> weekdayInitials(const std::vector<std::string>& symbols, int firstWeekday);

    enum class NumberColor { white, tertiary, primary };
    enum class Background { none, band, edgeTile };

    struct DayLook {
        NumberColor numberColor = NumberColor::primary;
        Background background = Background::none;
        bool ring = false;
        double opacity = 1;
        // Clicks and hovers reach the picker; never for a day after `latest`.
        bool enabled = true;

        bool operator==(const DayLook&) const = default;
    };

    // The selection's ends are solid tiles with white numbers, the days between a band; today has
    // a ring unless it is an end; days after `latest` are faded and take no input.
    static DayLook look(Date day, const std::optional<DayRange>& selection, Date today, Date latest);
};

} // namespace tw
