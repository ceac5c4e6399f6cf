// Minor units (cents, pence, fils) to major units by the currency's ISO 4217 exponent, and rounding
// to a currency's precision. Codes are compared lower-cased; an unknown or empty code has two
// decimals.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace tw {

struct Money {
    // Lower-case codes with no minor unit.
    static const std::set<std::string>& zeroDecimal();
    // Lower-case codes with three decimals.
    static const std::set<std::string>& threeDecimal();

    // 0, 2 or 3.
    static int exponent(std::string_view currency);
    static double fromMinorUnits(double minorUnits, std::string_view currency);
    // To the currency's precision, halves away from zero: 0.125 usd -> 0.13, 2.5 jpy -> 3.
    static double round(double amount, std::string_view currency);
};

} // namespace tw
