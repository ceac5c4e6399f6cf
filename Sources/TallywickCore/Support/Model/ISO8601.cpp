// The lenient date reader: each reading in turn, the first that succeeds wins.
#include "Support/Model/ISO8601.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/DateFormatter.hpp"
#include "Foundation/ISO8601Format.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/RFC3339.hpp"
#include "Foundation/Text.hpp"

#include <cmath>

namespace tw {
namespace {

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
    const std::string value = Text::trimmed(*text);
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
