// The one place where figures, money, durations, dates, staleness and projections become text, so
// the same value reads the same in the menu bar, the popover, alerts, the recap and the widget.
//
// Numbers always use a full stop before decimals and a comma between groups of three, whatever the
// user's locale; only `absolute` follows the user's locale. "Rounded" means to the nearest whole
// number with halves away from zero, while the fixed-decimal forms ("1.5k", "12.50") round like
// printf (correctly on the binary value, exact ties to even). No function here fails: every
// conversion of a real to a whole number saturates (NaN gives 0, values beyond the 64-bit range the
// nearest end). All functions are pure and safe to call from any thread.
#pragma once

#include "Foundation/Date.hpp"
#include "Projection/Projection.hpp"
#include "Providers/UsageUnit.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

class Calendar;
struct SpendMetric;

struct Formatting {
    // Rounded, with "," between groups of three and "-" for negatives: 1234567.4 → "1,234,567".
    static std::string grouped(double value);
    // Short magnitude: "1.5k", "12k", "2.5M", "1.0B"; below 1,000 the grouped whole number.
    static std::string compact(double value);
    // The digits of an amount without a currency mark: "0", "1,235", "12.50", "0.042".
    static std::string money(double value);
    // The currency's symbol ("€", "£", "CA$"), or the code and one blank when it has none of its own.
    static std::string symbol(std::string_view currencyCode);
    // "-$12.50", "€1,500", "XYZ 5.00"; the code is read in any case.
    static std::string amount(double value, std::string_view currencyCode);
    // A figure with its unit: "$12.50", "80%", "1,200 visitors", "1 domain", "12k cr".
    static std::string amount(double value, UsageUnit unit);
    // The menu-bar form: like `amount` but without a unit word for counted units.
    static std::string compactAmount(double value, UsageUnit unit);
    // A figure of a summary, in the summary's own currency or unit.
    static std::string money(double value, const SpendSummary& summary);
    static std::string metric(const SpendMetric& metric, const SpendSummary& summary);
    // A span of days: "1 day", "30 days".
    static std::string daySpan(int64_t days);
    // The days a reading covers, in the words of the spend window's titles: "today", "yesterday",
    // "on 20 Dec", "20–26 Dec", "28 Nov–3 Dec", and `over` before a count of days up to today
    // ("in 30 days", "over 30 days").
    static std::string readingDays(const SpendSummary::Reading& reading, const Calendar& calendar,
                                   std::string_view over = "in");
    // The figure a summary stands for at `now` (`SpendSummary::reading`) as an amount: "€12.50", "€1,100".
    static std::string readingAmount(const SpendSummary& summary, Date now = Date::now());
    // The same with its days: "€12.50 today", "€85 yesterday", "€85 on 20 Dec", "€1,100 20–26 Dec",
    // "€1,100 in 30 days".
    static std::string readingText(const SpendSummary& summary, Date now = Date::now());
    // "$12.50 of $100 left", "40% of the window left", "1.2k of 5.0k credits left".
    static std::string remainingOfLimit(double remaining, double limit, UsageUnit unit);
    // "59s", "2m 5s", "2h 2m"; negative durations count as 0.
    static std::string duration(double seconds);
    // "in 1h 30m", "3d 5h ago", "in under a minute".
    static std::string relative(Date date, Date now);
    // Medium date and short time in the user's locale and zone.
    static std::string absolute(Date date);
    // The stale badge for data `ageSeconds` old: "stale", "stale 5m", "stale 3h", "stale 2d".
    static std::string staleness(double ageSeconds);
    // The one-line outlook under an account's figures.
    static std::string projectionLine(const Projection& projection, UsageUnit unit, Date now);
};

} // namespace tw
