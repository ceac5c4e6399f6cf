// Running totals per currency, never converted between currencies: readers add charges, take the
// US-dollar total and append the note that names the currencies left out.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct CurrencyBuckets {
    // Major units per lower-cased code, as given (no trimming, no validation).
    std::map<std::string, double> totals;

    // Negative amounts (refunds) subtract.
    void add(double minorUnits, std::string_view currency);
    // The "usd" total, 0 when there is none.
    double usd() const;
    // Upper-cased codes other than "usd" whose total exceeds 0.0001 in magnitude, ascending.
    std::vector<std::string> otherCurrencies() const;
    // The same for a reader that reports its totals in `reported` rather than in dollars: codes
    // other than that one (compared lower-cased), "usd" included.
    std::vector<std::string> otherCurrencies(std::string_view reported) const;
    // "Amounts in EUR, GBP are not included, because converting them would need a rate this app
    // does not fetch"; absent when no other currency is listed.
    std::optional<std::string> exclusionNote() const;
    // The note naming the currencies other than `reported`.
    std::optional<std::string> exclusionNote(std::string_view reported) const;

    bool operator==(const CurrencyBuckets&) const = default;
};

} // namespace tw
