// A hand-written reader for one fixed layout: every field has a fixed width and position, so the
// parser is a sequence of checks with no backtracking.
#include "Foundation/RFC3339.hpp"

#include "Foundation/NumberText.hpp"

#include <cstdint>
#include <string>

namespace tw::detail {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The `width` digits at `at` as a number, or -1 when any of them is not a digit.
int digits(std::string_view text, size_t at, size_t width) {
    if (at + width > text.size()) {
        return -1;
    }
    int value = 0;
    for (size_t i = at; i < at + width; ++i) {
        if (!isDigit(text[i])) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

} // namespace

std::optional<Date> parseRFC3339(std::string_view text, RFC3339Fraction fraction) {
    // yyyy-MM-ddTHH:mm:ss is 19 characters; at least the "Z" follows.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }

    size_t at = 19;
    double fractionSeconds = 0;
    if (text[at] == '.') {
        if (fraction == RFC3339Fraction::rejected) {
            return std::nullopt;
        }
        const size_t first = ++at;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
        }
        if (at == first) {
            return std::nullopt;
        }
        const size_t count = at - first;
        if (count <= 15) {
            // Up to 15 digits and their power of ten are exact doubles, and one division rounds
            // correctly: the same value the number reader gives, without building text for it.
            static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            int64_t whole = 0;
            for (size_t i = first; i < at; ++i) {
                whole = whole * 10 + (text[i] - '0');
            }
            fractionSeconds = static_cast<double>(whole) / powers[count];
        } else {
            // "0." and the digits read back correctly rounded, however many digits there are.
            const auto value = NumberText::parseDouble("0." + std::string(text.substr(first, count)));
            if (!value) {
                return std::nullopt;
            }
            fractionSeconds = *value;
        }
    }

    int offsetSeconds = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '-' ? -1 : 1;
        const int offsetHours = digits(text, at + 1, 2);
        const int offsetMinutes = digits(text, at + 4, 2);
        if (at + 3 >= text.size() || text[at + 3] != ':' || offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 ||
            offsetMinutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size()) {
        return std::nullopt;
    }

    const int64_t since1970 = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                              hour * 3600 + minute * 60 + second - offsetSeconds;
    // Whole seconds since 2001 are exact in a double; the fraction is added last, rounded once.
    const auto since2001 = since1970 - static_cast<int64_t>(Date::intervalBetween1970AndReferenceDate);
    return Date::fromTimeIntervalSinceReferenceDate(static_cast<double>(since2001) + fractionSeconds);
}

} // namespace tw::detail
