// Currency buckets for readers that report a currency other than dollars: the note then names
// every other currency, dollars included.
#include "Providers/Shared/CurrencyBuckets.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

// Three currencies with nonzero totals and one at zero are asked for against several reported
// codes. The reported code matches whatever its case, so "EUR" and "eur" both leave GBP and USD,
// and the answer is upper-cased and sorted. With no argument the reported currency is USD.
TEST(CurrencyBuckets, namesEveryCurrencyButTheReportedOne) {
    struct Row {
        const char* reported;
        std::vector<std::string> others;
    };
    CurrencyBuckets buckets;
    buckets.add(1000, "USD");
    buckets.add(500, "eur");
    buckets.add(300, "GBP");
    // A currency whose total is zero has nothing to exclude, so JPY appears in no expected row.
    buckets.add(0, "JPY");
    const Row rows[] = {
        {"EUR", {"GBP", "USD"}},
        {"eur", {"GBP", "USD"}},
        {"usd", {"EUR", "GBP"}},
        {"CHF", {"EUR", "GBP", "USD"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reported);
        EXPECT_EQ(buckets.otherCurrencies(row.reported), row.others);
    }
    EXPECT_EQ(buckets.otherCurrencies(), buckets.otherCurrencies("USD"));
    EXPECT_EQ(buckets.exclusionNote("EUR"), "Amounts in GBP, USD are not included, because converting them would "
                                            "need a rate this app does not fetch");

    // With only the reported currency present, the note is absent rather than a sentence with an
    // empty list.
    CurrencyBuckets reportedOnly;
    reportedOnly.add(500, "EUR");
    EXPECT_EQ(reportedOnly.exclusionNote("EUR"), std::nullopt);
}

} // namespace
} // namespace tw
