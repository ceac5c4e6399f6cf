// Signed currency amounts.
#include "Features/RevenueViews/SignedAmount.hpp"

#include "Support/Model/Formatting.hpp"

#include <cmath>

namespace tw {

// Writes the sign separately and formats the magnitude with fabs, so the formatter receives no
// negative amount: -12.5 becomes the minus sign plus the text for 12.5.
std::string SignedAmount::sign(double value) {
    if (value > 0) {
        return "+";
    }
    if (value < 0) {
        return "\u2212";
    }
    return {};
}

std::string SignedAmount::text(double value, std::string_view currencyCode) {
    return sign(value) + Formatting::amount(std::fabs(value), currencyCode);
}

} // namespace tw
