// Every text form of amounts, counts, percentages, dates and durations, independent of the process locale.
#include "Support/Model/Formatting.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/DateFormatter.hpp"
#include "Foundation/ICUSupport.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "Support/Model/SpendMetric.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>

namespace tw {
namespace {

// Turns figures into text in two steps: a double becomes either a saturated whole number or a
// fixed-decimal text, and the public functions then add sign, symbol, unit or wording. Plain
// digits serve durations, ages and sample counts, while groupedInteger serves figures that need
// commas. The amount functions build on money and compact, and the summary, reading and projection
// lines build on those. The only state kept between calls is the currency symbol cache in
// localeSymbol, guarded by its mutex.
std::string digits(int64_t value) {
    return NumberText::integer(value);
}

// Grouping is done here rather than by an ICU number formatter: the POSIX formatter has no
// grouping in its pattern and would round halves to even.
std::string groupedInteger(int64_t value) {
    // The magnitude of INT64_MIN does not fit in int64, so work unsigned.
    const uint64_t magnitude = value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // The largest unsigned 64-bit value has 20 digits, so 24 characters always suffice and the
    // error code of to_chars needs no check.
    std::array<char, 24> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude).ptr;
    const std::string_view plain(buffer.data(), static_cast<size_t>(end - buffer.data()));

    std::string out;
    // Room for the digits, the commas and a sign: 7 digits reserve 7 + 2 + 1 = 10, exactly the
    // length of "-1,234,567".
    out.reserve(plain.size() + plain.size() / 3 + 1);
    if (value < 0) {
        out += '-';
    }
    for (size_t i = 0; i < plain.size(); ++i) {
        // A comma goes where the digits still to write are a multiple of three: in 1234567 before
        // index 1 (6 left) and index 4 (3 left). Without the test for i > 0, "123456" would start
        // with a comma.
        if (i > 0 && (plain.size() - i) % 3 == 0) {
            out += ',';
        }
        out += plain[i];
    }
    return out;
}

std::string rounded(double value) {
    return digits(roundHalfAwayInt64(value));
}

// Cuts toward zero so that an elapsed time never shows a unit it has not completed: 119 seconds
// are 1.98 minutes and read as 1.
std::string truncated(double value) {
    return digits(truncInt64(value));
}

bool isCurrencyCodeShape(std::string_view code) {
    if (code.size() != 3) {
        return false;
    }
    for (const char c : code) {
        if (!Text::isASCIILetter(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// The symbol ICU's locale data gives the code, "" when it has none. Only three-letter codes are
// looked up: anything else has no symbol and must not reach the locale identifier, where ";" or
// "=" would add keywords of its own.
std::string localeSymbol(const std::string& upperCode) {
    if (!isCurrencyCodeShape(upperCode)) {
        return {};
    }
    // Shared by all threads. Keys are upper-case codes, so callers upper-case first, and the shape
    // check above limits the map to 26 × 26 × 26 entries. Codes without a symbol are stored too,
    // as "", which spares them a second ICU lookup.
    static std::mutex mutex;
    static std::map<std::string, std::string, std::less<>> cache;
    {
        const std::lock_guard lock(mutex);
        if (const auto it = cache.find(upperCode); it != cache.end()) {
            return it->second;
        }
    }
    // The ICU lookup runs outside the lock, so a slow one does not hold up other threads. Two
    // threads may look up the same new code at once; emplace then keeps the first entry.
    UErrorCode status = U_ZERO_ERROR;
    // The fixed en_US base keeps the symbol independent of the user's locale.
    const icu::Locale locale(("en_US@currency=" + upperCode).c_str());
    const icu::DecimalFormatSymbols symbols(locale, status);
    std::string symbol;
    if (U_SUCCESS(status)) {
        symbol = detail::utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol));
    }
    // ICU's generic currency sign stands for "no symbol known".
    if (symbol == "\u00A4") {
        symbol.clear();
    }
    const std::lock_guard lock(mutex);
    cache.emplace(upperCode, symbol);
    return symbol;
}

} // namespace

std::string Formatting::grouped(double value) {
    // Rounding to an integer first also drops the sign of small negatives: -0.4 reads "0", not
    // "-0".
    return groupedInteger(roundHalfAwayInt64(value));
}

std::string Formatting::compact(double value) {
    // printf would write "inf" or "nan"; a figure that is not finite reads as its saturated whole
    // number instead, like every other conversion here.
    if (!std::isfinite(value)) {
        return grouped(value);
    }
    // The magnitude picks the suffix while the signed value is divided, so -1500 reads "-1.5k".
    // Each test has only a lower bound, so the largest must come first.
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e9) {
        return NumberText::fixed(value / 1e9, 1) + "B";
    }
    if (magnitude >= 1e6) {
        return NumberText::fixed(value / 1e6, 1) + "M";
    }
    // From 10,000 the decimal is dropped: 12,345 reads "12k", while 1,234 reads "1.2k".
    if (magnitude >= 10000) {
        return NumberText::fixed(value / 1000, 0) + "k";
    }
    if (magnitude >= 1000) {
        return NumberText::fixed(value / 1000, 1) + "k";
    }
    return grouped(value);
}

std::string Formatting::money(double value) {
    // Negative zero compares equal too, so both read "0" rather than "0.000".
    if (value == 0) {
        return "0";
    }
    const double magnitude = std::fabs(value);
    // Values that are not finite join the large ones because grouped saturates them, where the
    // fixed forms would print "inf" or "nan".
    if (!std::isfinite(value) || magnitude >= 100) {
        return grouped(value);
    }
    if (magnitude >= 1) {
        return NumberText::fixed(value, 2);
    }
    return NumberText::fixed(value, 3);
}

std::string Formatting::symbol(std::string_view currencyCode) {
    const std::string upper = Text::asciiUppercased(currencyCode);
    const std::string found = localeSymbol(upper);
    // For a currency without a symbol of its own ICU returns the code itself, which needs the
    // blank to stand apart from the digits. The caller's spelling is given back here, so amount
    // passes the upper-cased code.
    if (found.empty() || found == upper) {
        return std::string(currencyCode) + " ";
    }
    return found;
}

std::string Formatting::amount(double value, std::string_view currencyCode) {
    const std::string upper = Text::asciiUppercased(currencyCode);
    // The sign is written before the symbol and money gets the magnitude, giving "-$12.50" rather
    // than "$-12.50".
    std::string out = value < 0 ? "-" : "";
    out += upper == "USD" ? std::string("$") : symbol(upper);
    out += money(std::fabs(value));
    return out;
}

std::string Formatting::amount(double value, UsageUnit unit) {
    switch (unit) {
    case UsageUnit::usd:
        return amount(value, "USD");
    case UsageUnit::percent:
        return rounded(value) + "%";
    case UsageUnit::visitors:
        return grouped(value) + " visitors";
    case UsageUnit::domains:
        return value == 1 ? std::string("1 domain") : grouped(value) + " domains";
    // Named one by one instead of under a default, so that compiler switch warnings can point out
    // a newly added unit.
    case UsageUnit::credits:
    case UsageUnit::characters:
    case UsageUnit::tokens:
    case UsageUnit::requests:
    case UsageUnit::contacts:
        break;
    }
    return compact(value) + " " + std::string(shortLabel(unit));
}

std::string Formatting::compactAmount(double value, UsageUnit unit) {
    switch (unit) {
    case UsageUnit::usd:
        return amount(value, "USD");
    case UsageUnit::percent:
        return rounded(value) + "%";
    default:
        return compact(value);
    }
}

std::string Formatting::money(double value, const SpendSummary& summary) {
    // The summary's currency code matters only for money; for other units it is ignored.
    if (summary.unit == UsageUnit::usd) {
        return amount(value, summary.currencyCode);
    }
    return amount(value, summary.unit);
}

std::string Formatting::daySpan(int64_t days) {
    return days == 1 ? std::string("1 day") : NumberText::integer(days) + " days";
}

std::string Formatting::readingDays(const SpendSummary::Reading& reading, const Calendar& calendar,
                                    std::string_view over) {
    using Span = SpendSummary::Reading::Span;
    // The spend window's own short date form, fixed English whatever the user's locale.
    const auto dated = [&](Date day, const char* pattern) {
        // The pattern is read in the calendar's own time zone. In another zone, a date at the
        // start of a day could print as the day before.
        return DateFormatter("en_GB", pattern, calendar.timeZone()).string(day);
    };
    switch (reading.span) {
    case Span::today:
        return "today";
    case Span::yesterday:
        return "yesterday";
    case Span::day:
        return "on " + dated(reading.first, "d MMM");
    case Span::lastDays:
        return std::string(over) + " " + daySpan(reading.days);
    case Span::range: {
        // "20–26 Dec" within a month, "28 Nov–3 Dec" across one; en dash, no spaces.
        const bool oneMonth = dated(reading.first, "MMM yyyy") == dated(reading.last, "MMM yyyy");
        // The comparison above includes the year, so December of one year and December of the next
        // count as different months and both month names are printed.
        return dated(reading.first, oneMonth ? "d" : "d MMM") + "\u2013" + dated(reading.last, "d MMM");
    }
    }
    return std::string(over) + " " + daySpan(reading.days);
}

std::string Formatting::readingAmount(const SpendSummary& summary, Date now) {
    return money(summary.reading(now, Calendar::tallywick()).value, summary);
}

std::string Formatting::readingText(const SpendSummary& summary, Date now) {
    const Calendar calendar = Calendar::tallywick();
    // The same calendar chooses the reading and names its days, so the amount and the words beside
    // it cannot disagree about which day is today.
    const SpendSummary::Reading reading = summary.reading(now, calendar);
    return money(reading.value, summary) + " " + readingDays(reading, calendar);
}

std::string Formatting::metric(const SpendMetric& metric, const SpendSummary& summary) {
    switch (metric.kind) {
    case SpendMetric::Kind::money:
        return money(metric.value, summary);
    case SpendMetric::Kind::count:
        return grouped(metric.value);
    case SpendMetric::Kind::percent:
        // The value is a fraction: 0.256 reads 26%.
        return grouped(metric.value * 100) + "%";
    case SpendMetric::Kind::duration:
        return duration(metric.value);
    }
    return grouped(metric.value);
}

std::string Formatting::remainingOfLimit(double remaining, double limit, UsageUnit unit) {
    switch (unit) {
    case UsageUnit::usd:
        return "$" + money(remaining) + " of $" + money(limit) + " left";
    case UsageUnit::percent:
        return rounded(remaining) + "% of the window left";
    default:
        return compact(remaining) + " of " + compact(limit) + " " + std::string(pluralNoun(unit)) + " left";
    }
}

std::string Formatting::duration(double seconds) {
    // Rounding once, before the branches, keeps the parts consistent: 59.6 becomes 60 and reads
    // "1m 0s", never "60s".
    int64_t s = roundHalfAwayInt64(seconds);
    if (s < 0) {
        s = 0;
    }
    if (s <= 59) {
        return digits(s) + "s";
    }
    if (s >= 3600) {
        return digits(s / 3600) + "h " + digits((s % 3600) / 60) + "m";
    }
    return digits(s / 60) + "m " + digits(s % 60) + "s";
}

std::string Formatting::relative(Date date, Date now) {
    const double d = date.timeIntervalSince(now);
    const double a = std::fabs(d);
    std::string text;
    if (a < 60) {
        text = "under a minute";
    } else if (a < 3600) {
        text = truncated(a / 60) + "m";
    } else if (a < 86400) {
        // fmod leaves the seconds past the last full hour: 5400 gives 1800, so 30 minutes and "in
        // 1h 30m". A zero remainder is left out, so 7200 reads "in 2h".
        const int64_t minutes = truncInt64(std::fmod(a, 3600) / 60);
        text = truncated(a / 3600) + "h";
        if (minutes != 0) {
            text += " " + digits(minutes) + "m";
        }
    } else {
        // The same split one unit up: 277200 seconds are 3 days and 18000 seconds, which reads "3d
        // 5h".
        const int64_t hours = truncInt64(std::fmod(a, 86400) / 3600);
        text = truncated(a / 86400) + "d";
        if (hours != 0) {
            text += " " + digits(hours) + "h";
        }
    }
    // A difference of exactly zero counts as the future: "in under a minute".
    return d < 0 ? text + " ago" : "in " + text;
}

std::string Formatting::absolute(Date date) {
    return DateFormatter::userStyle(DateFormatter::Style::medium, DateFormatter::Style::short_).string(date);
}

std::string Formatting::staleness(double ageSeconds) {
    // Also catches a negative age, as when the clock was set back, so no negative number appears.
    if (ageSeconds < 60) {
        return "stale";
    }
    if (ageSeconds < 3600) {
        return "stale " + truncated(ageSeconds / 60) + "m";
    }
    if (ageSeconds < 86400) {
        return "stale " + truncated(ageSeconds / 3600) + "h";
    }
    return "stale " + truncated(ageSeconds / 86400) + "d";
}

std::string Formatting::projectionLine(const Projection& projection, UsageUnit unit, Date now) {
    // A blank, U+00B7 MIDDLE DOT, a blank.
    static constexpr std::string_view separator = " \u00B7 ";
    switch (projection.kind()) {
    case Projection::Kind::collecting:
        if (projection.samplesSoFar() <= 0) {
            return "Collecting usage history";
        }
        return "Collecting history (" + digits(projection.samplesSoFar()) + " samples)";
    case Projection::Kind::emptyAt:
        // A projection of this kind or of exhaustsBeforeReset must carry both a date and a daily
        // rate, since they are dereferenced without a test.
        return "Empty " + relative(*projection.date(), now) + std::string(separator) +
               amount(*projection.perDay(), unit) + "/day";
    case Projection::Kind::exhaustsBeforeReset:
        return "Runs out " + relative(*projection.date(), now) + std::string(separator) +
               amount(*projection.perDay(), unit) + "/day";
    case Projection::Kind::unusedAtReset:
        // Truncated, so 99.9 reads 99% and never claims a full 100%.
        return amount(projection.amount(), unit) + " unused at reset (" + truncated(projection.percent()) + "%)";
    case Projection::Kind::idle:
        return "No usage recorded yet";
    case Projection::Kind::unavailable:
        return "This provider does not report a balance";
    }
    return "This provider does not report a balance";
}

} // namespace tw
