// The burn-rate outlook of one account: whether its pool runs dry, lapses partly unused at the next
// reset, or cannot be told yet. A small value; the engine makes it, the views and alerts read it.
#pragma once

#include "Foundation/Date.hpp"

#include <cstdint>
#include <optional>

namespace tw {

class Projection {
public:
    // In this order; the payload of each case is listed beside its factory.
    enum class Kind : uint8_t { collecting, emptyAt, exhaustsBeforeReset, unusedAtReset, idle, unavailable };

    // Too little history in the current cycle; `samplesSoFar` usable samples so far.
    static Projection collecting(int64_t samplesSoFar);
    // The pool empties at `date`; the account has no reset time.
    static Projection emptyAt(Date date, double perDay);
    // The pool empties at `date`, before the next reset.
    static Projection exhaustsBeforeReset(Date date, double perDay);
    // `amount` (in the snapshot's unit) is left when the pool resets; `percent` of the limit.
    static Projection unusedAtReset(double amount, double percent, double perDay);
    // The history spans long enough but shows no consumption.
    static Projection idle();
    // Neither a limit nor a remaining amount is reported, so nothing can run out.
    static Projection unavailable();

    // What an account without a reading shows: collecting with no samples.
    Projection() = default;

    Kind kind() const noexcept { return kind_; }
    bool isCollecting() const noexcept { return kind_ == Kind::collecting; }
    bool isEmptyAt() const noexcept { return kind_ == Kind::emptyAt; }
    bool isExhaustsBeforeReset() const noexcept { return kind_ == Kind::exhaustsBeforeReset; }
    bool isUnusedAtReset() const noexcept { return kind_ == Kind::unusedAtReset; }
    bool isIdle() const noexcept { return kind_ == Kind::idle; }
    bool isUnavailable() const noexcept { return kind_ == Kind::unavailable; }

    // Payload readers; each is 0 (or absent) for the cases that do not carry it.
    int64_t samplesSoFar() const noexcept { return samplesSoFar_; }
    // The empty date of emptyAt and exhaustsBeforeReset.
    std::optional<Date> date() const noexcept;
    // The leftover amount and its percentage of unusedAtReset.
    double amount() const noexcept { return amount_; }
    double percent() const noexcept { return percent_; }
    // The consumption rate per day (86,400 s) of emptyAt, exhaustsBeforeReset and unusedAtReset.
    std::optional<double> perDay() const noexcept;

    // Same case and equal payloads (the unused payload fields are always 0).
    bool operator==(const Projection&) const = default;

private:
    Projection(Kind kind, int64_t samples, Date date, double amount, double percent, double perDay)
        : kind_(kind)
        , samplesSoFar_(samples)
        , date_(date)
        , amount_(amount)
        , percent_(percent)
        , perDay_(perDay) {}

    Kind kind_ = Kind::collecting;
    int64_t samplesSoFar_ = 0;
    Date date_;
    double amount_ = 0;
    double percent_ = 0;
    double perDay_ = 0;
};

} // namespace tw
