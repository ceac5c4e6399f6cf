// Text forms of amounts, counts, dates and durations, also under a comma-decimal locale.
#include "Support/Model/Formatting.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/TimeZone.hpp"
#include "Support/CommaLocale.hpp"
#include "Support/Model/SpendMetric.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tw {
namespace {

// Hides the C library function of the same name within this namespace, so nan can be used here as
// a value but not called.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// The text at which whole-number output stops. Converting a double beyond the 64-bit range to an
// integer is undefined in C++, so the formatter has to limit the value first; the tables use 1e300
// and infinity to check that.
const std::string int64Max = "9,223,372,036,854,775,807";
const std::string int64Min = "-9,223,372,036,854,775,808";

struct NumberCase {
    double value;
    std::string text;
};

// Runs one formatter over a table. It takes a std::function, so a static method, a chosen overload
// or a lambda with captured values all fit. The name is used only in the failure message.
void expectTable(const char* name, const std::function<std::string(double)>& format,
                 const std::vector<NumberCase>& table) {
    for (const auto& c : table) {
        SCOPED_TRACE(std::string(name) + " of " + NumberText::shortest(c.value));
        EXPECT_EQ(format(c.value), c.text);
    }
}

// A plain function and not the body of a test, as are the other checks, so the same table can run
// once normally and once under the comma locale. Halves round away from zero, 2.5 to 3 and -2.5 to
// -3, and -0.4 loses its sign when it becomes 0.
void checkGrouped() {
    expectTable("grouped", Formatting::grouped,
                {
                    {1234567.4, "1,234,567"},
                    {-1500, "-1,500"},
                    {999, "999"},
                    {1000, "1,000"},
                    {100000, "100,000"},
                    {2.5, "3"},
                    {-2.5, "-3"},
                    {0.5, "1"},
                    {-0.4, "0"},
                    {0, "0"},
                    {nan, "0"},
                    {1e300, int64Max},
                    {-1e300, int64Min},
                    {inf, int64Max},
                });
}

// The magnitude is chosen from the value before rounding. So 999.6 still counts as below a
// thousand and gives "1,000" instead of "1.0k", and 999999 gives "1000k" instead of "1.0M".
// Thousands carry one decimal below 10,000 and none from there on: 9999 is "10.0k" and 10000 is
// "10k". Infinity falls back to the grouped 64-bit limit.
void checkCompact() {
    expectTable("compact", Formatting::compact,
                {
                    {999.4, "999"},
                    {999.6, "1,000"},
                    {1000, "1.0k"},
                    {1500, "1.5k"},
                    {9999, "10.0k"},
                    {10000, "10k"},
                    {12345, "12k"},
                    // The fixed forms round like printf: an exact binary tie goes to even.
                    {12500, "12k"},
                    {13500, "14k"},
                    {999999, "1000k"},
                    {1000000, "1.0M"},
                    {2500000, "2.5M"},
                    {999999999, "1000.0M"},
                    {1e9, "1.0B"},
                    {2.5e12, "2500.0B"},
                    {-1500, "-1.5k"},
                    {-999.6, "-1,000"},
                    {-2500000, "-2.5M"},
                    {0, "0"},
                    {nan, "0"},
                    {inf, int64Max},
                    {-inf, int64Min},
                });
}

// The cast selects one of the overloads named money; without it the compiler could not tell which
// one should fill the std::function.
void checkMoney() {
    // Zero is a bare "0". Otherwise the size of the amount sets the decimals: three below 1, two
    // below 100, none from 100 on. The band is picked before rounding, so 99.999 gives "100.00"
    // and 0.9999 gives "1.000". Whole amounts round halves away from zero, so 1234.5 becomes
    // 1,235.
    expectTable("money", static_cast<std::string (*)(double)>(Formatting::money),
                {
                    {0, "0"},
                    {-0.0, "0"},
                    {1234.5, "1,235"},
                    {100, "100"},
                    {-100, "-100"},
                    {99.999, "100.00"},
                    {12.5, "12.50"},
                    {1, "1.00"},
                    // 1.005 is stored just below the half, so printf-style rounding keeps 1.00.
                    {1.005, "1.00"},
                    {0.0421, "0.042"},
                    {-0.5, "-0.500"},
                    {0.9999, "1.000"},
                    {nan, "0"},
                    {1e300, int64Max},
                });
}

// Seconds are rounded first and split afterwards, so 59.5 becomes "1m 0s" and "60s" cannot appear.
// From an hour on the seconds are dropped: 7325 is 2 h 2 min 5 s and reads "2h 2m". Negative input
// and NaN give "0s".
void checkDuration() {
    expectTable("duration", Formatting::duration,
                {
                    {-5, "0s"},
                    {0, "0s"},
                    {0.5, "1s"},
                    {59.4, "59s"},
                    {59.5, "1m 0s"},
                    {125, "2m 5s"},
                    {3599.4, "59m 59s"},
                    {3599.6, "1h 0m"},
                    {3600, "1h 0m"},
                    {7325, "2h 2m"},
                    {90000, "25h 0m"},
                    {nan, "0s"},
                    {1e300, "2562047788015215h 30m"},
                });
}

// Unlike the durations, ages are cut and not rounded, and only the largest unit is shown: 3599 is
// 59m and 86399 is 23h. Under a minute no number appears. For 1e300 the limit applies to the days
// after the division; limiting the seconds first would give a far smaller number of days.
void checkStaleness() {
    expectTable("staleness", Formatting::staleness,
                {
                    {-30, "stale"},
                    {0, "stale"},
                    {59, "stale"},
                    {59.99, "stale"},
                    {60, "stale 1m"},
                    {3599, "stale 59m"},
                    {3600, "stale 1h"},
                    {86399, "stale 23h"},
                    {86400, "stale 1d"},
                    {172800, "stale 2d"},
                    {1e300, "stale 9223372036854775807d"},
                });
}

void checkRelative() {
    const Date now = Date::fromTimeIntervalSinceReferenceDate(800000000);
    // The table holds offsets in seconds, and the lambda adds each to one fixed instant, so the
    // result does not depend on the clock.
    expectTable("relative", [now](double offset) { return Formatting::relative(now.addingTimeInterval(offset), now); },
                {
                    {0, "in under a minute"},
                    {59.9, "in under a minute"},
                    {-59.9, "under a minute ago"},
                    {60, "in 1m"},
                    {-61, "1m ago"},
                    {3599, "in 59m"},
                    {-3600, "1h ago"},
                    {-3659, "1h ago"},
                    {5400, "in 1h 30m"},
                    {86399, "in 23h 59m"},
                    {86400, "in 1d"},
                    {-(3 * 86400 + 5 * 3600), "3d 5h ago"},
                    {3 * 86400 + 5 * 3600 + 3599, "in 3d 5h"},
                });
}

struct CurrencyCase {
    double value;
    std::string code;
    std::string text;
};

// The sign goes before the mark, the code is matched in upper case, and the number follows the
// decimals of money: 1500 has none, 3 has two and 0.5 has three. An unknown code is printed as it
// is, in upper case and followed by a blank. Negative zero shows no sign.
void checkCurrencyAmounts() {
    const std::vector<CurrencyCase> table{
        {-12.5, "usd", "-$12.50"},
        {12.5, "USD", "$12.50"},
        {0, "USD", "$0"},
        {-0.0, "USD", "$0"},
        {1500, "EUR", "€1,500"},
        {1500, "eur", "€1,500"},
        {3, "GBP", "£3.00"},
        {1234, "JPY", "¥1,234"},
        {20, "CAD", "CA$20.00"},
        {0.5, "AUD", "A$0.500"},
        {99, "INR", "₹99.00"},
        // A code whose symbol is the code itself, or that has none, keeps the code and a blank.
        {12, "CHF", "CHF 12.00"},
        {5, "XYZ", "XYZ 5.00"},
        {-5, "xyz", "-XYZ 5.00"},
        {5, "", " 5.00"},
        // Nothing but a plain code reaches the locale data.
        {5, "EUR;currency=GBP", "EUR;CURRENCY=GBP 5.00"},
        {nan, "USD", "$0"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.code + " " + NumberText::shortest(c.value));
        EXPECT_EQ(Formatting::amount(c.value, c.code), c.text);
    }
}

struct SymbolCase {
    std::string code;
    std::string symbol;
};

// A code that serves as its own mark brings its separating blank along, so callers can put the
// number straight after it. "EURO" is not shortened to a known code, and the empty code leaves
// only the blank.
void checkSymbols() {
    const std::vector<SymbolCase> table{
        {"EUR", "€"}, {"GBP", "£"},    {"JPY", "¥"},    {"CAD", "CA$"}, {"AUD", "A$"},
        {"INR", "₹"}, {"CHF", "CHF "}, {"XYZ", "XYZ "}, {"", " "},      {"EURO", "EURO "},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Formatting::symbol(c.code), c.symbol);
    }
}

struct UnitCase {
    double value;
    UsageUnit unit;
    std::string amount;
    std::string compactAmount;
};

// The two forms differ in the unit word: amount adds it and compactAmount drops it, but "$" and
// "%" stay in both. Visitors also change their digits, from "1,234 visitors" to "1.2k", while
// credits are compact in both forms.
void checkUnitAmounts() {
    const std::vector<UnitCase> table{
        {12.5, UsageUnit::usd, "$12.50", "$12.50"},
        {-1234.5, UsageUnit::usd, "-$1,235", "-$1,235"},
        {79.5, UsageUnit::percent, "80%", "80%"},
        {-2.5, UsageUnit::percent, "-3%", "-3%"},
        {1e300, UsageUnit::percent, "9223372036854775807%", "9223372036854775807%"},
        {nan, UsageUnit::percent, "0%", "0%"},
        {1, UsageUnit::visitors, "1 visitors", "1"},
        {1234.4, UsageUnit::visitors, "1,234 visitors", "1.2k"},
        {1, UsageUnit::domains, "1 domain", "1"},
        {2, UsageUnit::domains, "2 domains", "2"},
        {0, UsageUnit::domains, "0 domains", "0"},
        // Only exactly one is singular.
        {1.2, UsageUnit::domains, "1 domains", "1"},
        {12500, UsageUnit::credits, "12k cr", "12k"},
        {1500, UsageUnit::characters, "1.5k ch", "1.5k"},
        {2500000, UsageUnit::tokens, "2.5M tok", "2.5M"},
        {999, UsageUnit::requests, "999 req", "999"},
        {10, UsageUnit::contacts, "10 contacts", "10"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(std::string(rawValue(c.unit)) + " " + NumberText::shortest(c.value));
        EXPECT_EQ(Formatting::amount(c.value, c.unit), c.amount);
        EXPECT_EQ(Formatting::compactAmount(c.value, c.unit), c.compactAmount);
    }
}

// A summary whose figures are all zero, for checks in which just the unit and the currency decide
// how a separate value is written.
SpendSummary summaryIn(UsageUnit unit, std::string_view currency) {
    return SpendSummary(unit, 0, 0, 0, 0, 1, std::nullopt, "", {}, "test", false, false, false, std::nullopt, currency);
}

// Covers three layers that build on a summary: an amount in its unit, a metric by kind, and the
// one figure that stands for the whole summary.
void checkSummaryFigures() {
    SpendSummary euros = summaryIn(UsageUnit::usd, "EUR");
    EXPECT_EQ(Formatting::money(12.5, euros), "€12.50");
    // A decoded summary keeps its code as stored; the mark is the same.
    euros.currencyCode = "eur";
    EXPECT_EQ(Formatting::money(-12.5, euros), "-€12.50");
    // The currency is used only when the unit is money; a count keeps its unit word whatever code
    // the summary carries.
    EXPECT_EQ(Formatting::money(1200, summaryIn(UsageUnit::visitors, "USD")), "1,200 visitors");
    EXPECT_EQ(Formatting::money(12500, summaryIn(UsageUnit::credits, "EUR")), "12k cr");

    struct MetricCase {
        SpendMetric::Kind kind;
        double value;
        std::string text;
    };
    // A percent metric is a fraction, so 0.256 is 26% and 12.5 is 1,250%, unlike amounts in the
    // percent unit, where 79.5 already means percent. The kind, not the summary's unit, selects
    // the format.
    const std::vector<MetricCase> metrics{
        {SpendMetric::Kind::money, 1500, "€1,500"},  {SpendMetric::Kind::count, 1234.5, "1,235"},
        {SpendMetric::Kind::percent, 0.256, "26%"},  {SpendMetric::Kind::percent, 12.5, "1,250%"},
        {SpendMetric::Kind::duration, 125, "2m 5s"},
    };
    const SpendSummary summary = summaryIn(UsageUnit::usd, "EUR");
    for (const auto& c : metrics) {
        SCOPED_TRACE(std::string(rawValue(c.kind)));
        SpendMetric m;
        m.id = "m";
        m.title = "M";
        m.kind = c.kind;
        m.value = c.value;
        EXPECT_EQ(Formatting::metric(m, summary), c.text);
    }

    // The one figure a summary stands for: today's where the service reports today, else the
    // window's with its days in the words of the window's titles, never a 0 for a today the
    // service did not give. Read at noon on 28 December in London.
    const TimeZone::ScopedOverride london("Europe/London");
    // Created after the override, which stays in force until the end of the function, so today,
    // yesterday and the window limits below are London days.
    const Calendar calendar = Calendar::tallywick();
    const Date now = Date::fromTimeIntervalSince1970(1798459200); // 2026-12-28T12:00:00Z
    // Gives a day in 2026 as a date. The result of the calendar is dereferenced unchecked, so only
    // days that exist may be passed.
    const auto dayOf = [&](int month, int day) {
        Calendar::DateComponents parts;
        parts.year = 2026;
        parts.month = month;
        parts.day = day;
        return *calendar.date(parts);
    };
    // Exposes the arguments that matter for a reading: today's figure, the window's figure, the
    // number of days and whether the service reports today at all.
    const auto readingOf = [](double today, double window, int64_t days, bool reportsToday, UsageUnit unit,
                              std::string_view currency) {
        return SpendSummary(unit, today, 0, window, 0, days, std::nullopt, "", {}, "test", false, false, false,
                            reportsToday, currency);
    };
    const auto fetchedFor = [&](SpendSummary summary, int fromMonth, int from, int toMonth, int to) {
        // The window ends 86,399 seconds after the start of its last day, which is that day's
        // final second. This holds for the November and December dates used here, as London has no
        // clock change then.
        const DateInterval window(dayOf(fromMonth, from), dayOf(toMonth, to).addingTimeInterval(86399));
        return summary.forWindow(window, now, calendar);
    };
    struct ReadingCase {
        const char* name;
        SpendSummary summary;
        std::string amount;
        std::string text;
    };
    // The flag decides, not the amount: a reported 0 reads "$0 today", while a 0 that was not
    // reported gives way to the window. A single past day is named "yesterday" or by its date. A
    // longer window that ends today reads "in 30 days"; one that ended earlier shows its dates,
    // with the month written twice only if the two differ.
    const std::vector<ReadingCase> readings{
        {"today reported", readingOf(12.5, 1100, 30, true, UsageUnit::usd, "EUR"), "€12.50", "€12.50 today"},
        {"a quiet day reported", readingOf(0, 1100, 30, true, UsageUnit::usd, "USD"), "$0", "$0 today"},
        {"no today: the window", readingOf(0, 1100, 30, false, UsageUnit::usd, "EUR"), "€1,100", "€1,100 in 30 days"},
        {"a report of today alone", fetchedFor(readingOf(0, 1100.5, 1, false, UsageUnit::usd, "EUR"), 12, 28, 12, 28),
         "€1,101", "€1,101 today"},
        {"a report of yesterday", fetchedFor(readingOf(0, 85, 1, false, UsageUnit::usd, "EUR"), 12, 27, 12, 27),
         "€85.00", "€85.00 yesterday"},
        {"a report of a past day", fetchedFor(readingOf(0, 85, 1, false, UsageUnit::usd, "EUR"), 12, 20, 12, 20),
         "€85.00", "€85.00 on 20 Dec"},
        {"a report of a past week", fetchedFor(readingOf(0, 1100, 7, false, UsageUnit::usd, "EUR"), 12, 20, 12, 26),
         "€1,100", "€1,100 20\u201326 Dec"},
        {"a range across two months", fetchedFor(readingOf(0, 1100, 5, false, UsageUnit::usd, "EUR"), 11, 28, 12, 2),
         "€1,100", "€1,100 28 Nov\u20132 Dec"},
        {"a report of 30 days to today",
         fetchedFor(readingOf(0, 1100, 30, false, UsageUnit::usd, "EUR"), 11, 29, 12, 28), "€1,100",
         "€1,100 in 30 days"},
        {"a count without today", readingOf(0, 1200, 7, false, UsageUnit::requests, "USD"), "1.2k req",
         "1.2k req in 7 days"},
    };
    for (const auto& c : readings) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Formatting::readingAmount(c.summary, now), c.amount);
        EXPECT_EQ(Formatting::readingText(c.summary, now), c.text);
    }
    // Built directly, without a summary, to check the wording of the days alone. The last argument
    // replaces the usual "in" with another word.
    const SpendSummary::Reading month{1100, SpendSummary::Reading::Span::lastDays, 30, {}, {}};
    EXPECT_EQ(Formatting::readingDays(month, calendar, "over"), "over 30 days");
    EXPECT_EQ(Formatting::daySpan(1), "1 day");
    EXPECT_EQ(Formatting::daySpan(30), "30 days");
}

void checkRemainingOfLimit() {
    struct Case {
        double remaining;
        double limit;
        UsageUnit unit;
        std::string text;
    };
    // Both amounts are formatted independently, which gives "$0.250 of $1.00". Counts use the
    // compact form with the full unit word, "credits" and not "cr". For percentages the limit is
    // left out of the text.
    const std::vector<Case> table{
        {12.5, 100, UsageUnit::usd, "$12.50 of $100 left"},
        {0.25, 1, UsageUnit::usd, "$0.250 of $1.00 left"},
        {40.5, 100, UsageUnit::percent, "41% of the window left"},
        {1200, 5000, UsageUnit::credits, "1.2k of 5.0k credits left"},
        {12, 100, UsageUnit::requests, "12 of 100 requests left"},
        {3, 10, UsageUnit::domains, "3 of 10 domains left"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Formatting::remainingOfLimit(c.remaining, c.limit, c.unit), c.text);
    }
}

// Each kind of projection has its own sentence, and the remaining time is measured from a fixed
// instant passed in as the last argument.
void checkProjectionLines() {
    const Date now = Date::fromTimeIntervalSinceReferenceDate(800000000);
    struct Case {
        Projection projection;
        UsageUnit unit;
        std::string text;
    };
    // Zero or a negative number of samples gives the general text without a count. A moment equal
    // to now reads "under a minute". The share unused at reset is cut, not rounded: 39.9 gives 39%
    // and 12.5 gives 12%, while the rate of 3.5 does round, to 4%.
    const std::vector<Case> table{
        {Projection::collecting(0), UsageUnit::credits, "Collecting usage history"},
        {Projection::collecting(-3), UsageUnit::credits, "Collecting usage history"},
        {Projection::collecting(1), UsageUnit::credits, "Collecting history (1 samples)"},
        {Projection::collecting(4), UsageUnit::credits, "Collecting history (4 samples)"},
        {Projection::emptyAt(now.addingTimeInterval(8 * 3600), 240), UsageUnit::credits,
         "Empty in 8h \u00B7 240 cr/day"},
        {Projection::exhaustsBeforeReset(now.addingTimeInterval(2 * 86400 + 4 * 3600), 12.5), UsageUnit::usd,
         "Runs out in 2d 4h \u00B7 $12.50/day"},
        {Projection::exhaustsBeforeReset(now, 3.5), UsageUnit::percent, "Runs out in under a minute \u00B7 4%/day"},
        {Projection::unusedAtReset(40, 40, 240), UsageUnit::credits, "40 cr unused at reset (40%)"},
        {Projection::unusedAtReset(40, 39.9, 240), UsageUnit::credits, "40 cr unused at reset (39%)"},
        {Projection::unusedAtReset(12.5, 12.5, 1), UsageUnit::usd, "$12.50 unused at reset (12%)"},
        {Projection::unusedAtReset(1, nan, 1), UsageUnit::domains, "1 domain unused at reset (0%)"},
        {Projection::idle(), UsageUnit::credits, "No usage recorded yet"},
        {Projection::unavailable(), UsageUnit::usd, "This provider does not report a balance"},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Formatting::projectionLine(c.projection, c.unit, now), c.text);
    }
}

// Collects the checks for the run under the comma locale. A new check function has to be added
// here as well, or its texts are tested only under the default locale. Failures inside do not stop
// the run, so the later tables are still checked.
void checkEveryTable() {
    checkGrouped();
    checkCompact();
    checkMoney();
    checkDuration();
    checkStaleness();
    checkRelative();
    checkCurrencyAmounts();
    checkSymbols();
    checkUnitAmounts();
    checkSummaryFigures();
    checkRemainingOfLimit();
    checkProjectionLines();
}

TEST(Formatting, groupsWholeNumbersRoundedHalfAwayAndSaturating) {
    checkGrouped();
}

TEST(Formatting, compactRoundsLikePrintfAtEachMagnitude) {
    checkCompact();
}

TEST(Formatting, moneyPicksDecimalsByMagnitude) {
    checkMoney();
}

// Grouped in one test although their rounding differs: durations round to the nearest second,
// while relative times and staleness cut.
TEST(Formatting, durationsRelativeTimesAndStaleness) {
    checkDuration();
    checkRelative();
    checkStaleness();
}

TEST(Formatting, currencyMarksAndSymbols) {
    checkCurrencyAmounts();
    checkSymbols();
}

TEST(Formatting, amountsPerUnit) {
    checkUnitAmounts();
    checkRemainingOfLimit();
}

TEST(Formatting, summaryFiguresAndMetrics) {
    checkSummaryFigures();
}

TEST(Formatting, projectionLines) {
    checkProjectionLines();
}

// The text depends on the locale of the machine that runs the test, so no exact wording can be
// expected here.
TEST(Formatting, absoluteFollowsTheUserLocaleAndIsNeverEmpty) {
    EXPECT_FALSE(Formatting::absolute(Date::fromTimeIntervalSinceReferenceDate(800000000)).empty());
}

TEST(Formatting, textsAreTheSameUnderACommaLocale) {
    // Not every system has such a locale installed. The test is then reported as skipped with the
    // reason, and GTEST_SKIP returns before the run below.
    if (auto reason = test::CommaLocale::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    // Under a comma-decimal locale, number output that follows the C locale would write "1,5k" for
    // "1.5k". Running the same tables again shows that the texts do not follow that setting.
    test::CommaLocale::run(checkEveryTable);
}

} // namespace
} // namespace tw
