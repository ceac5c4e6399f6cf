// The outcomes of a burn-rate projection and their constructors.
#include "Projection/Projection.hpp"

namespace tw {

// Filled by position: kind, samples, date, amount, percent, perDay. Fields the case does not carry
// must stay at 0 or a default Date, or equality breaks.
Projection Projection::collecting(int64_t samplesSoFar) {
    return {Kind::collecting, samplesSoFar, Date{}, 0, 0, 0};
}

Projection Projection::emptyAt(Date date, double perDay) {
    return {Kind::emptyAt, 0, date, 0, 0, perDay};
}

Projection Projection::exhaustsBeforeReset(Date date, double perDay) {
    return {Kind::exhaustsBeforeReset, 0, date, 0, 0, perDay};
}

// Three doubles in a row: swapping two of them still compiles.
Projection Projection::unusedAtReset(double amount, double percent, double perDay) {
    return {Kind::unusedAtReset, 0, Date{}, amount, percent, perDay};
}

Projection Projection::idle() {
    return {Kind::idle, 0, Date{}, 0, 0, 0};
}

Projection Projection::unavailable() {
    return {Kind::unavailable, 0, Date{}, 0, 0, 0};
}

std::optional<Date> Projection::date() const noexcept {
    // The other cases hold a default Date, which must not pass for a real one.
    if (kind_ == Kind::emptyAt || kind_ == Kind::exhaustsBeforeReset) {
        return date_;
    }
    return std::nullopt;
}

std::optional<double> Projection::perDay() const noexcept {
    // Without this check idle would report a rate of 0 instead of none.
    if (kind_ == Kind::emptyAt || kind_ == Kind::exhaustsBeforeReset || kind_ == Kind::unusedAtReset) {
        return perDay_;
    }
    return std::nullopt;
}

} // namespace tw
