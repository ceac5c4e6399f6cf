// Lenient lookups into parsed outside JSON.
#include "Foundation/JSONValue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

// Shared by the lookup tests. The key "missing" is left out on purpose, since the tests use it as
// the absent one.
const char* const body = R"({
    "name": "acme", "count": 3, "ratio": 0.25, "flag": true, "text_number": "12", "nothing": null,
    "big": 123456789012345678901234567890,
    "items": [{"a": 1}, {"a": 2}], "mixed": [{"a": 1}, 2], "empty": [], "nested": {"inner": "x"}
})";

TEST(JSONValue, lookupsGiveAbsentForMissingNullAndOtherTypes) {
    const JSONValue value = JSONValue::parse(body).value();
    ASSERT_TRUE(value.isObject());

    EXPECT_EQ(value.string("name"), "acme");
    EXPECT_EQ(value.number("count"), 3.0);
    EXPECT_EQ(value.number("ratio"), 0.25);
    // Thirty digits fit no 64-bit integer, so the number arrives as the nearest double and its
    // last digits are lost.
    EXPECT_EQ(value.number("big"), 1.2345678901234568e29);
    for (const char* key : {"missing", "nothing", "flag", "text_number", "name"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(value.number(key)); // booleans and numeric texts are not JSON numbers
    }
    for (const char* key : {"missing", "nothing", "count", "nested"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(value.string(key));
    }
    // A null member reads as absent even through the lookup that asks for no particular type.
    EXPECT_FALSE(value.value("nothing"));
    EXPECT_EQ(value.object("nested")->string("inner"), "x");
    EXPECT_FALSE(value.object("items"));
}

TEST(JSONValue, arrayOfObjectsNeedsEveryElementToBeAnObject) {
    const JSONValue value = JSONValue::parse(body).value();
    const auto items = value.arrayOfObjects("items");
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[1].number("a"), 2.0);
    // An empty array gives a list that is present with no elements, unlike the absent results
    // below.
    EXPECT_EQ(value.arrayOfObjects("empty")->size(), 0u);
    // The single 2 makes the whole list absent; it is not skipped to return the one object.
    EXPECT_FALSE(value.arrayOfObjects("mixed"));
    EXPECT_FALSE(value.arrayOfObjects("nested"));
    EXPECT_FALSE(value.arrayOfObjects("nothing"));
    // Without a key the lookup applies to the value itself, which must then be an array.
    EXPECT_EQ(JSONValue::parse(R"([{"a":1}])")->arrayOfObjects()->size(), 1u);
    EXPECT_FALSE(JSONValue::parse(R"({"a":1})")->arrayOfObjects());
    // Lookups on a non-object are simply absent.
    EXPECT_FALSE(JSONValue::parse("[1]")->string("a"));
}

// The source value is destroyed at the end of the inner block, so a part has to keep its own data
// alive and cannot merely point into its parent.
TEST(JSONValue, partsOutliveTheValueTheyCameFrom) {
    std::optional<JSONValue> inner;
    {
        const JSONValue value = JSONValue::parse(body).value();
        inner = value.object("nested");
    }
    EXPECT_EQ(inner->string("inner"), "x");
}

// Builds arrays nested to the given depth with nothing in the innermost: nested(2) is "[[]]".
std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Tests both sides of the boundary: exactly maximumDepth levels parse and one more is refused, by
// either parser.
TEST(JSONValue, bothParsersCapTheNesting) {
    const std::size_t cap = JSONValue::maximumDepth;
    EXPECT_TRUE(detail::parseJSON(nested(cap)).has_value());
    EXPECT_TRUE(detail::parseOrderedJSON(nested(cap)).has_value());
    EXPECT_FALSE(detail::parseJSON(nested(cap + 1)).has_value());
    EXPECT_FALSE(detail::parseOrderedJSON(nested(cap + 1)).has_value());
    // The ordered parser also refuses an array closed by a brace, a byte that can never occur in
    // UTF-8, and a number beyond the range of a double.
    EXPECT_FALSE(detail::parseOrderedJSON("{\"a\": [1, 2}").has_value());
    EXPECT_FALSE(detail::parseOrderedJSON("{\"a\": \"\xff\"}").has_value());
    EXPECT_FALSE(detail::parseOrderedJSON("[1e999]").has_value());
}

TEST(JSONValue, theOrderedParserKeepsMembersAsWritten) {
    const auto tree = detail::parseOrderedJSON(R"({"zeta": 1, "Alpha": {"y": 2, "x": 3}, "beta": null})");
    ASSERT_TRUE(tree.has_value());
    std::vector<std::string> keys;
    // A parser that sorted its keys would give Alpha, beta, zeta here, so the written order tells
    // the two apart.
    for (const auto& [key, value] : tree->items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "Alpha", "beta"}));
    // The order holds inside nested objects too: "y" was written before "x".
    EXPECT_EQ(tree->at("Alpha").begin().key(), "y");
    // The same text through the plain parser compares equal once the order is set aside.
    EXPECT_EQ(nlohmann::json(*tree), *detail::parseJSON(R"({"beta": null, "Alpha": {"x": 3, "y": 2}, "zeta": 1})"));
}

} // namespace
} // namespace tw
