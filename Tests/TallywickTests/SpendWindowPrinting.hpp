// How a failing view test prints spend windows and day ranges: their case and dates, instead of
// the raw bytes gtest would show.
#pragma once

#include "Config/SpendWindow.hpp"
#include "DesignSystem/DateRangePicker/MonthGridModel.hpp"
#include "Foundation/ISO8601Format.hpp"

#include <ostream>

namespace tw {

inline void PrintTo(const SpendWindow& window, std::ostream* out) {
    if (window.isRolling()) {
        *out << "rolling(" << window.rollingDays() << ")";
    } else {
        *out << "fixed(" << ISO8601Format::string(window.from()) << ", " << ISO8601Format::string(window.to()) << ")";
    }
}

inline void PrintTo(const DayRange& range, std::ostream* out) {
    *out << "[" << ISO8601Format::string(range.lower) << ", " << ISO8601Format::string(range.upper) << "]";
}

} // namespace tw
