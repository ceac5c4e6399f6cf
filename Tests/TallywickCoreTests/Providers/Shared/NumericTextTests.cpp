// The numeric-id test of the providers that take a pasted project or property number.
#include "Providers/Shared/NumericText.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(NumericText, digitsOfAnyScriptAndNothingElse) {
    struct Row {
        const char* text;
        bool numeric;
    };
    const Row rows[] = {
        {"12345", true},   {"0", true},    {"١٢٣", true}, // Arabic-Indic digits
        {"१२३", true},                                    // Devanagari digits
        {"²½Ⅻ", true},                                    // other numeric types count as numbers too
        {"1\u0301", true},                                // a mark on a digit keeps it a digit
        {"", false},       {" 1", false},  {"1 ", false},    {"12a", false},    {"-1", false},
        {"1.5", false},    {"1/2", false}, {"1%2F2", false}, {"\u0301", false}, // a mark alone
        {"12\xff", false},                                                      // invalid UTF-8
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(detail::isNumericText(row.text), row.numeric);
    }
}

} // namespace
} // namespace tw
