// Locale-free number text: the shortest round-tripping form and fixed decimals.
#include "Foundation/NumberText.hpp"

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace tw {
namespace {

// Turns doubles and 64-bit integers into text with `std::to_chars` and reads them back, with no
// step depending on the process locale. Both readers take the whole text or give nothing. Integers
// go through `std::from_chars`; doubles go through `strtod_l` with the "C" handle made here, which
// is created on first use and then kept for the life of the process.
locale_t cLocale() {
    static const locale_t handle = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return handle;
}

std::string nonFinite(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    return value < 0 ? "-inf" : "inf";
}

} // namespace

std::string NumberText::shortest(double value) {
    if (!std::isfinite(value)) {
        return nonFinite(value);
    }
    // The longest shortest form of a double is 24 characters, as in "-2.2250738585072014e-308", so
    // the conversion cannot run out of room.
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return {buffer.data(), result.ptr};
}

std::string NumberText::fixed(double value, int digits) {
    if (!std::isfinite(value)) {
        return nonFinite(value);
    }
    // 1e308 in fixed notation needs 309 digits before the point.
    std::array<char, 400> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, digits);
    return {buffer.data(), result.ptr};
}

std::string NumberText::integer(int64_t value) {
    // The longest value, the minimum of int64, takes 20 characters with its sign.
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return {buffer.data(), result.ptr};
}

std::optional<double> NumberText::parseDouble(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const std::string copy(text); // strtod needs a terminated string
    if (copy.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    // The range error is not looked at: "1e999" comes back as infinity, not as absent.
    const double value = strtod_l(copy.c_str(), &end, cLocale());
    // "12.5" is used up to its end; "12,5" stops at the comma and is refused.
    if (end == copy.c_str() || end != copy.c_str() + copy.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int64_t> NumberText::parseInt64(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (*begin == '+') {
        ++begin;
        // `from_chars` takes "-" but not "+", so the plus is skipped by hand. Without this test
        // "+-5" would read as -5.
        if (begin == end || *begin == '-') {
            return std::nullopt;
        }
    }
    int64_t value = 0;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace tw
