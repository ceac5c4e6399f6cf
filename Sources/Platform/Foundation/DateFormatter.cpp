// Fixed-pattern and locale-style date texts on ICU. Each thread keeps one ICU formatter per
// configuration (kind, locale, pattern, zone), built on first use; formatters of equal
// configuration share it, so making a formatter per call costs nothing after the first.
#include "Foundation/DateFormatter.hpp"

#include "Foundation/ICUSupport.hpp"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>

#include <cmath>
#include <memory>
#include <unordered_map>

namespace tw {
namespace {

icu::DateFormat::EStyle icuStyle(DateFormatter::Style style) {
    switch (style) {
    case DateFormatter::Style::none:
        return icu::DateFormat::kNone;
    case DateFormatter::Style::short_:
        return icu::DateFormat::kShort;
    case DateFormatter::Style::medium:
        return icu::DateFormat::kMedium;
    case DateFormatter::Style::long_:
        return icu::DateFormat::kLong;
    case DateFormatter::Style::full:
        return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

struct ThreadFormatter {
    // Writes and reads in the real zone. Its calendar is lenient so that a day whose midnight is
    // skipped reads as its first instant, and takes the first of a repeated wall time; the text
    // itself is matched strictly.
    std::unique_ptr<icu::DateFormat> format;
    // The same pattern in GMT with a strict calendar: GMT has no gaps, so this one refuses exactly
    // the texts with fields out of range ("31 Feb") and nothing else.
    std::unique_ptr<icu::DateFormat> validator;
    // Checks the year of a parsed date in the formatter's zone, whatever calendar the locale uses.
    std::unique_ptr<icu::GregorianCalendar> check;
};

void makeStrict(icu::DateFormat& format) {
    UErrorCode status = U_ZERO_ERROR;
    format.setLenient(false);
    format.setBooleanAttribute(UDAT_PARSE_ALLOW_WHITESPACE, false, status);
    format.setBooleanAttribute(UDAT_PARSE_ALLOW_NUMERIC, false, status);
    format.setBooleanAttribute(UDAT_PARSE_PARTIAL_LITERAL_MATCH, false, status);
    format.setBooleanAttribute(UDAT_PARSE_MULTIPLE_PATTERNS_FOR_MATCH, false, status);
}

} // namespace

DateFormatter::DateFormatter(std::string localeIdentifier, std::string pattern, std::optional<TimeZone> timeZone)
    : kind_(Kind::pattern)
    , localeIdentifier_(std::move(localeIdentifier))
    , pattern_(std::move(pattern))
    , timeZone_(std::move(timeZone)) {}

DateFormatter DateFormatter::userStyle(Style dateStyle, Style timeStyle, std::optional<TimeZone> timeZone) {
    DateFormatter f;
    f.kind_ = Kind::styles;
    f.dateStyle_ = dateStyle;
    f.timeStyle_ = timeStyle;
    f.timeZone_ = std::move(timeZone);
    return f;
}

DateFormatter DateFormatter::userTemplate(std::string skeleton, std::optional<TimeZone> timeZone) {
    DateFormatter f;
    f.kind_ = Kind::skeleton;
    f.pattern_ = std::move(skeleton);
    f.timeZone_ = std::move(timeZone);
    return f;
}

namespace {

// How the ICU formatter is made, mirroring the formatter's private kind.
constexpr int fromPattern = 0;
constexpr int fromStyles = 1;
constexpr int fromSkeleton = 2;

// This thread's ICU formatter for the configuration; null only when ICU refuses the pattern.
ThreadFormatter* threadFormatter(int kind, const std::string& localeId, const std::string& pattern, int dateStyle,
                                 int timeStyle, const std::string& zoneId) {
    const icu::Locale locale = localeId.empty() ? icu::Locale::getDefault() : icu::Locale(localeId.c_str());
    std::string key;
    key.reserve(64);
    key += static_cast<char>('0' + kind);
    key += static_cast<char>('0' + dateStyle);
    key += static_cast<char>('0' + timeStyle);
    key += '\x1f';
    key += locale.getName();
    key += '\x1f';
    key += zoneId;
    key += '\x1f';
    key += pattern;

    thread_local std::unordered_map<std::string, std::unique_ptr<ThreadFormatter>> cache;
    auto& slot = cache[key];
    if (slot) {
        return slot.get();
    }
    UErrorCode status = U_ZERO_ERROR;
    auto made = std::make_unique<ThreadFormatter>();
    const icu::TimeZone& zone = detail::icuZone(zoneId);
    if (kind == fromStyles) {
        made->format.reset(
            icu::DateFormat::createDateTimeInstance(icuStyle(static_cast<DateFormatter::Style>(dateStyle)),
                                                    icuStyle(static_cast<DateFormatter::Style>(timeStyle)), locale));
    } else {
        icu::UnicodeString icuPattern = detail::unicode(pattern);
        if (kind == fromSkeleton) {
            std::unique_ptr<icu::DateTimePatternGenerator> generator(
                icu::DateTimePatternGenerator::createInstance(locale, status));
            if (U_FAILURE(status)) {
                return nullptr;
            }
            icuPattern = generator->getBestPattern(icuPattern, status);
        }
        auto simple = std::make_unique<icu::SimpleDateFormat>(icuPattern, locale, status);
        if (U_FAILURE(status)) {
            return nullptr;
        }
        if (kind == fromPattern) {
            // A fixed pattern is a machine or program text: always Gregorian, whatever the locale.
            auto gregorian = std::make_unique<icu::GregorianCalendar>(zone, locale, status);
            if (U_FAILURE(status)) {
                return nullptr;
            }
            simple->adoptCalendar(gregorian.release());
        }
        made->format = std::move(simple);
    }
    if (!made->format) {
        return nullptr;
    }
    made->validator.reset(made->format->clone());
    made->format->setTimeZone(zone);
    // A wall time that occurs twice reads as its first occurrence, as the calendar layer reads it:
    // a day whose midnight repeats then starts where `Calendar::startOfDay` says it does.
    std::unique_ptr<icu::Calendar> calendar(made->format->getCalendar()->clone());
    if (!calendar) {
        return nullptr;
    }
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    made->format->adoptCalendar(calendar.release());
    makeStrict(*made->format);
    made->format->setCalendarLenient(true);
    made->validator->setTimeZone(*icu::TimeZone::getGMT());
    makeStrict(*made->validator);
    made->check = std::make_unique<icu::GregorianCalendar>(zone, icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    slot = std::move(made);
    return slot.get();
}

} // namespace

std::string DateFormatter::string(Date date) const {
    const double millis = detail::udate(date);
    if (!std::isfinite(millis)) {
        return {};
    }
    const std::string zoneId = timeZone_ ? timeZone_->identifier() : TimeZone::current().identifier();
    auto* f = threadFormatter(static_cast<int>(kind_), localeIdentifier_, pattern_, static_cast<int>(dateStyle_),
                              static_cast<int>(timeStyle_), zoneId);
    if (f == nullptr) {
        return {};
    }
    icu::UnicodeString out;
    f->format->format(millis, out);
    return detail::utf8(out);
}

std::optional<Date> DateFormatter::date(std::string_view text) const {
    if (text.empty()) {
        return std::nullopt;
    }
    const std::string zoneId = timeZone_ ? timeZone_->identifier() : TimeZone::current().identifier();
    auto* f = threadFormatter(static_cast<int>(kind_), localeIdentifier_, pattern_, static_cast<int>(dateStyle_),
                              static_cast<int>(timeStyle_), zoneId);
    if (f == nullptr) {
        return std::nullopt;
    }
    const icu::UnicodeString input = detail::unicode(text);
    // ICU skips blanks before a number even when told not to; no pattern of ours starts with one.
    if (u_isUWhiteSpace(input.char32At(0))) {
        return std::nullopt;
    }
    const auto readsWhole = [&input](const icu::DateFormat& format) -> std::optional<double> {
        icu::ParsePosition position(0);
        const double millis = format.parse(input, position);
        if (position.getErrorIndex() >= 0 || position.getIndex() != input.length() || !std::isfinite(millis)) {
            return std::nullopt;
        }
        return millis;
    };
    if (!readsWhole(*f->validator)) {
        return std::nullopt;
    }
    const auto read = readsWhole(*f->format);
    if (!read) {
        return std::nullopt;
    }
    const double millis = *read;
    UErrorCode status = U_ZERO_ERROR;
    f->check->setTime(millis, status);
    const int32_t era = f->check->get(UCAL_ERA, status);
    const int32_t year = f->check->get(UCAL_YEAR, status);
    if (U_FAILURE(status) || era != icu::GregorianCalendar::AD || year < 1 || year > 9999) {
        return std::nullopt;
    }
    return detail::fromUDate(millis);
}

std::vector<std::string> DateFormatter::veryShortStandaloneWeekdaySymbols() const {
    const icu::Locale locale =
        localeIdentifier_.empty() ? icu::Locale::getDefault() : icu::Locale(localeIdentifier_.c_str());
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(locale, "gregorian", status);
    if (U_FAILURE(status)) {
        return {};
    }
    int32_t count = 0;
    const icu::UnicodeString* names =
        symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::NARROW);
    // ICU counts weekdays from 1 (Sunday); element 0 is unused.
    if (names == nullptr || count < UCAL_SATURDAY + 1) {
        return {};
    }
    std::vector<std::string> out;
    for (int32_t day = UCAL_SUNDAY; day <= UCAL_SATURDAY; ++day) {
        if (names[day].isEmpty()) {
            return {};
        }
        out.push_back(detail::utf8(names[day]));
    }
    return out;
}

} // namespace tw
