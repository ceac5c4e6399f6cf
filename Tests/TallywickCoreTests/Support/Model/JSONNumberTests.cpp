// Lenient and strict reading of numbers from outside JSON.
#include "Support/Model/JSONNumber.hpp"

#include "Support/CommaLocale.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tw {
namespace {

using nlohmann::json;

// One JSON value with the results wanted from parse and from int_. They are held apart because a
// value can have a number but no integer, as 1e30 does.
struct Case {
    json value;
    std::optional<double> number;
    std::optional<int64_t> integer;
};

// Integers drop the fraction toward zero, so -3.7 gives -3 and "-0.5" gives 0. The text
// "9007199254740993" is 2^53 + 1, which a double cannot hold, so both results are
// 9007199254740992.
std::vector<Case> cases() {
    const std::optional<double> noNumber;
    const std::optional<int64_t> noInteger;
    return {
        {json(42.5), 42.5, 42},
        {json(-3.7), -3.7, -3},
        {json(12.9), 12.9, 12},
        {json(42), 42.0, 42},
        {json(-7), -7.0, -7},
        {json(std::numeric_limits<uint64_t>::max()), 18446744073709551615.0, noInteger},
        {json(std::numeric_limits<int64_t>::min()), -9223372036854775808.0, std::numeric_limits<int64_t>::min()},
        {json(1e30), 1e30, noInteger},
        // Booleans are numbers to a lenient reader.
        {json(true), 1.0, 1},
        {json(false), 0.0, 0},
        // Text is read whole, in the C locale, without trimming.
        {json("42.5"), 42.5, 42},
        {json("-0.5"), -0.5, 0},
        {json("+3"), 3.0, 3},
        {json("0x1A"), 26.0, 26},
        {json("1e3"), 1000.0, 1000},
        {json("9007199254740993"), 9007199254740992.0, 9007199254740992},
        {json(" 42.5"), noNumber, noInteger},
        {json("\n42.5"), noNumber, noInteger},
        {json("42.5 "), noNumber, noInteger},
        {json("12,5"), noNumber, noInteger},
        {json("42abc"), noNumber, noInteger},
        {json(""), noNumber, noInteger},
        {json("nan"), noNumber, noInteger},
        {json("inf"), noNumber, noInteger},
        {json("-Infinity"), noNumber, noInteger},
        {json("1e999"), noNumber, noInteger},
        {json(nullptr), noNumber, noInteger},
        {json::array({1}), noNumber, noInteger},
        {json::object({{"value", 1}}), noNumber, noInteger},
    };
}

void checkTable() {
    for (const auto& c : cases()) {
        // The dump keeps the quotes around text, so a failure tells the string "42.5" from the
        // number 42.5.
        SCOPED_TRACE(c.value.dump());
        // Whole optionals are compared, so absent matches only absent, and doubles must be equal
        // with no tolerance. A failed row does not stop the rest.
        EXPECT_EQ(JSONNumber::parse(c.value), c.number);
        EXPECT_EQ(JSONNumber::int_(c.value), c.integer);
    }
}

TEST(JSONNumber, readsNumbersBooleansAndWholeNumericText) {
    checkTable();
    EXPECT_FALSE(JSONNumber::parse(nullptr).has_value());
    EXPECT_FALSE(JSONNumber::int_(nullptr).has_value());
    // As body is const, operator[] cannot insert a missing key, so each key read below must be
    // present in this text.
    const json body = json::parse(R"({"amount": 1.25, "count": "17"})");
    EXPECT_EQ(JSONNumber::parse(body["amount"]), 1.25);
    EXPECT_EQ(JSONNumber::int_(body["count"]), 17);
}

// The same rows must hold when the locale writes decimals with a comma: "42.5" is still 42.5, and
// "12,5" is still no number.
TEST(JSONNumber, readsTheSameUnderACommaLocale) {
    if (auto reason = test::CommaLocale::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    test::CommaLocale::run(checkTable);
}

} // namespace
} // namespace tw
