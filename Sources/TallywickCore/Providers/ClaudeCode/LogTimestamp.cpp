// Hand parser for log timestamps: fixed fields, validated ranges, civil date to day count.
#include "Providers/ClaudeCode/LogTimestamp.hpp"

#include <cstdint>

namespace tw::detail {
namespace {

// Parses a timestamp in one left-to-right pass: trim blanks, match the fixed 19-character date and
// time, check ranges, then read an optional fraction and a required zone. The first mismatch
// returns nullopt. The civil date becomes a day count, the zone offset is subtracted to reach UTC,
// and the fraction is added last. The helpers share no state, but their order matters because
// daysInMonth relies on a month that has already been checked.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Reads `count` digits at `pos`; false when any is missing.
bool digits(std::string_view text, size_t pos, size_t count, int& out) {
    // Checked before any indexing, so a caller may pass a position past the end and simply get
    // false.
    if (pos + count > text.size()) {
        return false;
    }
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (!isDigit(c)) {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    // Written only on success, so a failed read leaves the caller's value as it was.
    out = value;
    return true;
}

bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, since it indexes the table directly.
int daysInMonth(int year, int month) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : lengths[month - 1];
}

// Days from 1970-01-01 to the given proleptic Gregorian date.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Years are counted from March so that a leap day falls at the very end; January and February
    // belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // Day of the March-based year, from 0: March 1 gives (153 * 0 + 2) / 5 = 0, January 1 gives
    // (153 * 10 + 2) / 5 = 306.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years hold 146097 days. For 1970-01-01 the era is 4 and dayOfEra 135080, so 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

} // namespace

std::optional<Date> parseLogTimestamp(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length test comes before the first direct index, text[4]; the digits call ahead of it
    // checks its own bounds.
    if (!digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' || !digits(text, 5, 2, month) ||
        text[7] != '-' || !digits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't') ||
        !digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' ||
        !digits(text, 17, 2, second)) {
        return std::nullopt;
    }
    // The month range is tested before daysInMonth is called. A leap second, written as :60, is
    // rejected.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59) {
        return std::nullopt;
    }
    size_t pos = 19;
    double fraction = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        double scale = 0.1;
        const size_t start = pos;
        while (pos < text.size() && isDigit(text[pos])) {
            fraction += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start) {
            return std::nullopt;
        }
    }
    // A time without a zone is refused rather than read as local or UTC.
    if (pos >= text.size()) {
        return std::nullopt;
    }
    int offsetSeconds = 0;
    const char zone = text[pos];
    if ((zone == 'Z' || zone == 'z') && pos + 1 == text.size()) {
        offsetSeconds = 0;
    } else if (zone == '+' || zone == '-') {
        int offsetHours = 0, offsetMinutes = 0;
        const std::string_view rest = text.substr(pos + 1);
        // The body is empty because the condition itself has already filled both offset fields.
        if (rest.size() == 5 && rest[2] == ':' && digits(rest, 0, 2, offsetHours) &&
            digits(rest, 3, 2, offsetMinutes)) {
        } else if (rest.size() == 4 && digits(rest, 0, 2, offsetHours) && digits(rest, 2, 2, offsetMinutes)) {
        } else {
            return std::nullopt;
        }
        if (offsetHours > 23 || offsetMinutes > 59) {
            return std::nullopt;
        }
        // "+02:00" gives 7200, which is subtracted below, so 09:30 there becomes 07:30 UTC.
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (zone == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    const int64_t wholeSeconds =
        daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    return Date::fromTimeIntervalSince1970(static_cast<double>(wholeSeconds) + fraction);
}

} // namespace tw::detail
