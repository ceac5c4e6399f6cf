// The period a recap covers: one calendar month, one calendar year, or today. Offers the periods the
// recap window lists, turns a period into the spend window the application shows while the recap is
// open, and names it. A plain value; every operation is a pure function of its arguments.
#pragma once

#include "Config/SpendWindow.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace tw {

class WrappedPeriod {
public:
    enum class Kind : uint8_t { month, year, today };

    static WrappedPeriod month(int year, int month);
    static WrappedPeriod year(int year);
    static WrappedPeriod today();

    // The month that contains `now` (a missing year reads 2026, a missing month 1).
    static WrappedPeriod thisMonth(Date now, const Calendar& calendar);
    static WrappedPeriod thisYear(Date now, const Calendar& calendar);
    // This month and the eleven before it, newest first; a month the calendar cannot reach is skipped.
    static std::vector<WrappedPeriod> recentMonths(Date now, const Calendar& calendar);

    // The period as a spend window whose last day is never after today.
    SpendWindow window(Date now, const Calendar& calendar) const;
    // "Today", "2026 so far", "2025", "March so far", "February 2026".
    std::string title(Date now, const Calendar& calendar) const;

    Kind kind() const { return kind_; }
    int yearValue() const { return year_; }
    int monthValue() const { return month_; }

    bool operator==(const WrappedPeriod&) const = default;

private:
    WrappedPeriod(Kind kind, int year, int month)
        : kind_(kind)
        , year_(year)
        , month_(month) {}

    Kind kind_;
    int year_;
    int month_;
};

} // namespace tw

template <> struct std::hash<tw::WrappedPeriod> {
    size_t operator()(const tw::WrappedPeriod& p) const noexcept {
        return (static_cast<size_t>(p.kind()) * 1000003u) ^ (static_cast<size_t>(p.yearValue()) * 31u) ^
               static_cast<size_t>(p.monthValue());
    }
};
