// Currency exponents and rounding to a currency's precision.
#include "Providers/Shared/Money.hpp"

#include "Foundation/Text.hpp"

#include <cmath>

namespace tw {
namespace {

double factor(std::string_view currency) {
    switch (Money::exponent(currency)) {
    case 0:
        return 1.0;
    case 3:
        return 1000.0;
    default:
        return 100.0;
    }
}

} // namespace

const std::set<std::string>& Money::zeroDecimal() {
    static const std::set<std::string> codes{"bif", "clp", "djf", "gnf", "isk", "jpy", "kmf", "krw", "mga",
                                             "pyg", "rwf", "ugx", "vnd", "vuv", "xaf", "xof", "xpf"};
    return codes;
}

const std::set<std::string>& Money::threeDecimal() {
    static const std::set<std::string> codes{"bhd", "iqd", "jod", "kwd", "lyd", "omr", "tnd"};
    return codes;
}

int Money::exponent(std::string_view currency) {
    const std::string code = Text::lowercased(currency);
    if (zeroDecimal().contains(code)) {
        return 0;
    }
    if (threeDecimal().contains(code)) {
        return 3;
    }
    return 2;
}

double Money::fromMinorUnits(double minorUnits, std::string_view currency) {
    return minorUnits / factor(currency);
}

double Money::round(double amount, std::string_view currency) {
    const double f = factor(currency);
    const double scaled = amount * f;
    // From 2^53 on every double is a whole number of minor units already, and scaling a value near
    // the top of the range would overflow to infinity: such amounts are their own rounding.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9007199254740992.0) {
        return amount;
    }
    // std::round halves away from zero.
    return std::round(scaled) / f;
}

} // namespace tw
