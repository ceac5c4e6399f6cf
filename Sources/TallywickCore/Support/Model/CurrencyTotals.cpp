// Per-currency sums of one side of the portfolio.
#include "Support/Model/CurrencyTotals.hpp"

#include "Foundation/Text.hpp"

#include <algorithm>
#include <cmath>

namespace tw {

double CurrencyTotals::amount(std::string_view currencyCode) const {
    const auto found = byCurrency.find(Text::asciiUppercased(currencyCode));
    return found == byCurrency.end() ? 0 : found->second;
}

void CurrencyTotals::add(double value, std::string_view currencyCode) {
    byCurrency[Text::asciiUppercased(currencyCode)] += value;
}

std::vector<std::string> CurrencyTotals::currencies() const {
    std::vector<std::pair<std::string, double>> shown;
    for (const auto& [code, sum] : byCurrency) {
        if (byCurrency.size() == 1 || std::fabs(sum) > 0.0001) {
            shown.emplace_back(code, std::fabs(sum));
        }
    }
    // The map walks codes in byte order, so equal sums stay in code order.
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> codes;
    codes.reserve(shown.size());
    for (auto& [code, magnitude] : shown) {
        codes.push_back(std::move(code));
    }
    return codes;
}

} // namespace tw
