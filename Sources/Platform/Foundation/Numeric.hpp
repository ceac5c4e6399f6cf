// Conversions from reals to integers and integer arithmetic that never invoke undefined behaviour:
// NaN becomes 0, values beyond the range become its nearest end, and sums saturate.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace tw {

// NaN gives 0; beyond the range of int64 gives the nearest end; otherwise truncates toward zero.
constexpr int64_t saturatingInt64(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exactly representable; every double below it converts without overflow.
    if (value >= 9223372036854775808.0) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value < -9223372036854775808.0) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

// Absent when the value is not finite or does not fit; otherwise truncates toward zero.
constexpr std::optional<int64_t> exactInt64(double value) {
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<int64_t>(value);
}

// Halves away from zero, saturating.
inline int64_t roundHalfAwayInt64(double value) {
    return saturatingInt64(std::round(value));
}

// Toward zero, saturating.
inline int64_t truncInt64(double value) {
    return saturatingInt64(std::trunc(value));
}

constexpr int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t result = 0;
    if (__builtin_add_overflow(a, b, &result)) {
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    return result;
}

constexpr int64_t saturatingSub(int64_t a, int64_t b) {
    int64_t result = 0;
    if (__builtin_sub_overflow(a, b, &result)) {
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    return result;
}

constexpr int64_t saturatingMul(int64_t a, int64_t b) {
    int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) {
        return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    return result;
}

} // namespace tw
