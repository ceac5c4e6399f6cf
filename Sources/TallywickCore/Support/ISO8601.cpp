// The lenient date reader: each reading in turn, the first that succeeds wins.
#include "Support/ISO8601.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/DateFormatter.hpp"
#include "Foundation/ISO8601Format.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/RFC3339.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cmath>

namespace tw {
namespace {

// White space and line breaks as Unicode counts them: the separators (Z*), the ASCII controls
// from tab to carriage return, and next line (U+0085).
bool isBlank(UChar32 c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) {
        return true;
    }
    const auto type = static_cast<UCharCategory>(u_charType(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string_view trimmed(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !isBlank(c)) {
            break;
        }
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !isBlank(c)) {
            break;
        }
        end = previous;
    }
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

// Seconds since 1970 of 0001-01-01T00:00:00Z and of 10000-01-01T00:00:00Z.
constexpr double firstSecond1970 = -62135596800.0;
constexpr double endSecond1970 = 253402300800.0;

std::optional<Date> fromNumber(std::string_view text) {
    const auto number = NumberText::parseDouble(text);
    if (!number || !std::isfinite(*number)) {
        return std::nullopt;
    }
    // Above 1e12 seconds is tens of thousands of years away: such a value is milliseconds.
    const double seconds = *number > 1e12 ? *number / 1000.0 : *number;
    if (seconds < firstSecond1970 || seconds >= endSecond1970) {
        return std::nullopt;
    }
    return Date::fromTimeIntervalSince1970(seconds);
}

} // namespace

std::optional<Date> ISO8601::parse(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    const std::string_view value = trimmed(*text);
    if (value.empty()) {
        return std::nullopt;
    }
    if (auto date = detail::parseRFC3339(value, detail::RFC3339Fraction::allowed)) {
        return date;
    }
    const DateFormatter dateOnly("en_US_POSIX", "yyyy-MM-dd", Calendar::tallywick().timeZone());
    if (auto date = dateOnly.date(value)) {
        return date;
    }
    return fromNumber(value);
}

std::string ISO8601::string(Date date) {
    return ISO8601Format::string(date);
}

} // namespace tw
