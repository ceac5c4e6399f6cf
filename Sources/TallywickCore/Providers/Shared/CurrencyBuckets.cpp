// Per-currency running totals and the note naming the currencies a dollar total leaves out.
#include "Providers/Shared/CurrencyBuckets.hpp"

#include "Foundation/Text.hpp"
#include "Providers/Shared/Money.hpp"

#include <algorithm>
#include <cmath>

namespace tw {

// Sums charges into one bucket per currency and words a note about the buckets a reader leaves
// out. add lower-cases the code before using it as the key, so "EUR" and "eur" share one total.
// The overloads without an argument pass "usd" to the general ones, and exclusionNote builds its
// text from otherCurrencies, so the note and the list always name the same codes.
void CurrencyBuckets::add(double minorUnits, std::string_view currency) {
    const std::string key = Text::lowercased(currency);
    totals[key] += Money::fromMinorUnits(minorUnits, key);
}

double CurrencyBuckets::usd() const {
    // find is used because the method is const and a lookup must not create an empty "usd" bucket.
    const auto it = totals.find("usd");
    return it == totals.end() ? 0.0 : it->second;
}

std::vector<std::string> CurrencyBuckets::otherCurrencies() const {
    return otherCurrencies("usd");
}

std::vector<std::string> CurrencyBuckets::otherCurrencies(std::string_view reported) const {
    const std::string kept = Text::lowercased(reported);
    std::vector<std::string> codes;
    for (const auto& [code, total] : totals) {
        // The magnitude is compared, so a net refund of -5 is still listed, while charges and
        // refunds that cancel out to a rounding remainder such as 0.00001 are not.
        if (code != kept && std::fabs(total) > 0.0001) {
            codes.push_back(Text::uppercased(code));
        }
    }
    // Keys are ordered lower-cased; the listed order is that of the upper-cased codes.
    std::stable_sort(codes.begin(), codes.end());
    return codes;
}

std::optional<std::string> CurrencyBuckets::exclusionNote() const {
    return exclusionNote("usd");
}

std::optional<std::string> CurrencyBuckets::exclusionNote(std::string_view reported) const {
    const auto codes = otherCurrencies(reported);
    if (codes.empty()) {
        return std::nullopt;
    }
    std::string list;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i > 0) {
            list += ", ";
        }
        list += codes[i];
    }
    return "Amounts in " + list + " are not included, because converting " +
           "them would need a rate this app does not fetch";
}

} // namespace tw
