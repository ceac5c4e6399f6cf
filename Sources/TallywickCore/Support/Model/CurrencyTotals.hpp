// Money sums of one side of the portfolio (money out or money in), held per currency code and
// never converted between currencies.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct CurrencyTotals {
    // Keyed by the upper-case currency code.
    std::map<std::string, double> byCurrency;
    // How many accounts added to these sums.
    int64_t accounts = 0;

    bool isEmpty() const { return accounts == 0; }
    // The sum in one currency, the code read in any case; 0 when there is none.
    double amount(std::string_view currencyCode) const;
    // Adds to the sum of the upper-cased code.
    void add(double value, std::string_view currencyCode);
    // The codes worth showing, largest absolute sum first (equal sums by code): those whose sum
    // is not essentially zero, or the only code when there is just one.
    std::vector<std::string> currencies() const;

    bool operator==(const CurrencyTotals&) const = default;
};

} // namespace tw
