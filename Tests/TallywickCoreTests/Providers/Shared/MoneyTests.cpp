// Minor units, currency precision and rounding of money.
#include "Providers/Shared/CurrencyBuckets.hpp"
#include "Providers/Shared/Money.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

// Covers the path of an amount from minor units to a total: the currency code picks an exponent,
// the exponent scales or rounds the amount, and CurrencyBuckets adds the scaled amounts under the
// lower-cased code. The buckets are then read back as dollars, as a list of other currencies and
// as a note, where totals close to zero are left out.
TEST(Money, convertsMinorUnitsByTheCurrencyExponent) {
    struct Case {
        const char* currency;
        int exponent;
        double fromMinor; // of 1999 minor units
    };
    // Codes match in either case but are not trimmed: " jpy" is unknown and falls back to two
    // decimals, as the empty code does.
    const Case cases[] = {
        {"USD", 2, 19.99}, {"usd", 2, 19.99}, {"jpy", 0, 1999},   {"JPY", 0, 1999},  {"KRW", 0, 1999},
        {"xpf", 0, 1999},  {"bif", 0, 1999},  {"KWD", 3, 1.999},  {"tnd", 3, 1.999}, {"BHD", 3, 1.999},
        {"XTS", 2, 19.99}, {"", 2, 19.99},    {" jpy", 2, 19.99}, {"EUR", 2, 19.99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.currency);
        EXPECT_EQ(Money::exponent(c.currency), c.exponent);
        // The comparison is exact. Dividing 1999 by 100 gives the double nearest 19.99, whereas
        // multiplying by 0.01 may miss it by a last bit.
        EXPECT_EQ(Money::fromMinorUnits(1999, c.currency), c.fromMinor);
    }
    // The sizes are pinned, so a currency added to or removed from either set must be changed here
    // too.
    EXPECT_EQ(Money::zeroDecimal().size(), 17U);
    EXPECT_EQ(Money::threeDecimal().size(), 7U);
}

TEST(Money, roundsHalvesAwayFromZeroAtTheCurrencyPrecision) {
    struct Case {
        double amount;
        const char* currency;
        double rounded;
    };
    // Values such as 0.125 and 2.0625 are exact in binary, so they are true halves: 2.0625 scales
    // to 2062.5 and rounds to 2063. The 2.5 row tells this rule from rounding to even, which would
    // give 2.
    const Case cases[] = {
        {0.125, "usd", 0.13},
        {-0.125, "usd", -0.13},
        {2.5, "JPY", 3},
        {-2.5, "jpy", -3},
        {3.5, "jpy", 4},
        {2.0625, "KWD", 2.063},
        {-2.0625, "kwd", -2.063},
        {12.345678, "xts", 12.35},
        {0.375, "", 0.38},
        {0.0, "usd", 0.0},
        // Amounts too large to scale stay as they are instead of becoming infinite.
        {1e307, "usd", 1e307},
        {-1.5e306, "kwd", -1.5e306},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.currency) + " " + testing::PrintToString(c.amount));
        EXPECT_EQ(Money::round(c.amount, c.currency), c.rounded);
    }
}

TEST(CurrencyBuckets, totalsPerLowerCasedCode) {
    CurrencyBuckets refunded;
    refunded.add(500, "EUR");
    // Cancels the 500 above across both spellings. The bucket stays at 0.0 but is neither listed
    // nor noted.
    refunded.add(-500, "eur");
    EXPECT_EQ(refunded.totals, (std::map<std::string, double>{{"eur", 0.0}}));
    EXPECT_TRUE(refunded.otherCurrencies().empty());
    EXPECT_FALSE(refunded.exclusionNote().has_value());

    CurrencyBuckets mixed;
    mixed.add(1200, "GBP");
    mixed.add(300, "eur");
    mixed.add(4000, "USD");
    EXPECT_EQ(mixed.usd(), 40);
    EXPECT_EQ(mixed.otherCurrencies(), (std::vector<std::string>{"EUR", "GBP"}));
    EXPECT_EQ(mixed.exclusionNote(), "Amounts in EUR, GBP are not included, because converting them would need a "
                                     "rate this app does not fetch");

    CurrencyBuckets foreignOnly;
    // Each currency is scaled by its own exponent: 1000 yen stay 1000, while 1500 minor units of
    // KWD become 1.5.
    foreignOnly.add(1000, "jpy");
    foreignOnly.add(1500, "KWD");
    EXPECT_EQ(foreignOnly.usd(), 0);
    EXPECT_EQ(foreignOnly.totals, (std::map<std::string, double>{{"jpy", 1000.0}, {"kwd", 1.5}}));

    CurrencyBuckets blank;
    // A blank code keeps a bucket of its own with two decimals, so 50 becomes 0.5, and the note
    // shows a gap where the code would stand.
    blank.add(50, "");
    EXPECT_EQ(blank.totals, (std::map<std::string, double>{{"", 0.5}}));
    EXPECT_EQ(blank.otherCurrencies(), (std::vector<std::string>{""}));
    EXPECT_EQ(blank.exclusionNote(), "Amounts in  are not included, because converting them would need a rate this "
                                     "app does not fetch");
}

TEST(CurrencyBuckets, listsOnlyTotalsAboveTheThreshold) {
    struct Case {
        double total;
        bool listed;
    };
    // The threshold applies to the size of the total whatever its sign, and 0.0001 itself is still
    // left out.
    const Case cases[] = {{0.0001, false}, {-0.0001, false}, {0.00011, true}, {-0.00011, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        CurrencyBuckets buckets;
        // Totals are set directly because these fractions are already in major units. The dollars
        // are there to show that they are not listed.
        buckets.totals = {{"eur", c.total}, {"usd", 5}};
        EXPECT_EQ(buckets.otherCurrencies().size(), c.listed ? 1U : 0U);
        EXPECT_EQ(buckets.exclusionNote().has_value(), c.listed);
    }
}

} // namespace
} // namespace tw
