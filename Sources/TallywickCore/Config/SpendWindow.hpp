// The span of calendar days over which spend, revenue and traffic are fetched, totalled and shown:
// a rolling number of days ending today, or a fixed range of days the user picked. One window is
// chosen for the whole application and it is part of the window cache's key.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tw {

class Calendar;

class SpendWindow {
public:
    enum class Kind : uint8_t { rolling, fixed };

    // The last `days` calendar days, today included. A count below 1 is kept as given but treated
    // as 1 by every operation and by the JSON form.
    static SpendWindow rolling(int64_t days);
    // The days from the day of `from` to the day of `to`, both included, in either order; the two
    // dates are stored unchanged.
    static SpendWindow fixed(Date from, Date to);

    static const SpendWindow& today();     // rolling 1
    static const SpendWindow& week();      // rolling 7
    static const SpendWindow& fortnight(); // rolling 14
    static const SpendWindow& month();     // rolling 30
    // The day before today: fixed from and to the start of yesterday.
    static SpendWindow yesterday(Date now, const Calendar& calendar);
    // today, yesterday, week, fortnight, month.
    static std::vector<SpendWindow> presets(Date now, const Calendar& calendar);

    Kind kind() const { return kind_; }
    bool isRolling() const { return kind_ == Kind::rolling; }
    bool isFixed() const { return kind_ == Kind::fixed; }
    // Payloads: the day count of a rolling window as stored (0 for a fixed one), the two dates of a
    // fixed window as stored (the reference date for a rolling one).
    int64_t rollingDays() const { return days_; }
    Date from() const { return from_; }
    Date to() const { return to_; }

    // From the start of the first day to one second before the midnight that ends the last day,
    // both ends included.
    DateInterval interval(Date now, const Calendar& calendar) const;
    // Calendar days covered, at least 1.
    int64_t days(Date now, const Calendar& calendar) const;
    bool includesToday(Date now, const Calendar& calendar) const;
    // "Today", "Yesterday", "Last 7 days", "1 Mar 2025 to 5 Mar 2025".
    std::string title(Date now, const Calendar& calendar) const;
    // "Today", "Yesterday", "7d", "1 Mar–5 Mar".
    std::string shortTitle(Date now, const Calendar& calendar) const;

    // Same case and equal payloads; dates compare exactly, to the sub-second.
    bool operator==(const SpendWindow&) const = default;

    // Always an object: {"kind": "rolling", "days": n} with n at least 1, or
    // {"kind": "fixed", "from": a, "to": b} with the dates in the coder's date form.
    void encode(JSONEncoder::KeyedContainer& c) const;
    // Lenient, so that a hand-edited or older setting still reads: a bare integer is a rolling
    // count; an object with an absent or unknown kind is rolling, with 30 days when "days" is
    // absent; a fixed form lacking either date is the month preset. A value of the wrong JSON
    // type, or anything that is neither an integer nor an object, is a decoding error.
    static SpendWindow decode(const JSONDecoder::SingleValueContainer& c);

    // Case index, then the payload.
    std::size_t hashValue() const;

private:
    SpendWindow(Kind kind, int64_t days, Date from, Date to)
        : kind_(kind)
        , days_(days)
        , from_(from)
        , to_(to) {}

    // The last second of the date's day.
    static Date endOfDay(Date date, const Calendar& calendar);

    Kind kind_ = Kind::rolling;
    int64_t days_ = 0;
    Date from_;
    Date to_;
};

} // namespace tw

template <> struct std::hash<tw::SpendWindow> {
    std::size_t operator()(const tw::SpendWindow& window) const noexcept { return window.hashValue(); }
};
