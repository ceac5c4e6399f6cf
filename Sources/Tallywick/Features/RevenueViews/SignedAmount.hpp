// Amounts with an explicit sign for the revenue views: "+" before a gain, the minus sign U+2212
// (never the hyphen) before a loss, nothing before zero, then the magnitude in its currency.
#pragma once

#include <string>
#include <string_view>

namespace tw {

struct SignedAmount {
    // "+", "\u2212" or "" (also for a value that is not a number).
    static std::string sign(double value);
    // sign(value) followed by the currency amount of |value|: "+$29.00", "\u2212$12.50", "$0".
    static std::string text(double value, std::string_view currencyCode);
};

} // namespace tw
