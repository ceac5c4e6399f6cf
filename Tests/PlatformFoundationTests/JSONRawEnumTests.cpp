// The generic JSON form of an enumeration with a raw-text table: a table that names its type is
// coded as its texts, strictly; a table without a name stays out of the coders; and a hand-written
// form still wins over the table.
#include "Foundation/DecodingError.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/RawEnum.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

namespace tw {
namespace {

// Each enumeration stands for one case: Speed has a table with a typeName, Shade a table without
// one, and Mood a named table plus its own JSONRawEnum specialization.
enum class Speed { slow, fast };
enum class Shade { light, dark };
enum class Mood { calm, upbeat };

// An aggregate, so the tables below can be constexpr arrays filled from nested braces.
template <class E> struct TypedRow {
    E value;
    std::string_view raw;
};

} // namespace

namespace detail {

// The specializations have to come before the first use that would instantiate the generic
// template, here the static_asserts and the coder calls further down.
template <> struct RawCases<Speed> {
    static constexpr std::string_view typeName = "Speed";
    // The text "full-tilt" differs from the enumerator's name, so a coder that used the name
    // instead of the table would fail the tests.
    static constexpr std::array<TypedRow<Speed>, 2> rows{{{Speed::slow, "slow"}, {Speed::fast, "full-tilt"}}};
};

// A table for display only: no name, so no JSON form.
template <> struct RawCases<Shade> {
    static constexpr std::array<TypedRow<Shade>, 2> rows{{{Shade::light, "light"}, {Shade::dark, "dark"}}};
};

template <> struct RawCases<Mood> {
    static constexpr std::string_view typeName = "Mood";
    static constexpr std::array<TypedRow<Mood>, 2> rows{{{Mood::calm, "calm"}, {Mood::upbeat, "upbeat"}}};
};

} // namespace detail

// Files spell a Mood in capitals, unlike its table.
template <> struct JSONRawEnum<Mood> {
    static constexpr std::string_view typeName = "Mood";
    // Whatever is not calm is written as "UPBEAT", so a further mood needs a branch of its own
    // here.
    static std::string_view toRaw(Mood mood) { return mood == Mood::calm ? "CALM" : "UPBEAT"; }
    // Searches through toRaw, which keeps the two directions in step: "CALM" gives Mood::calm,
    // while "calm" matches no case and gives nullopt.
    static std::optional<Mood> fromRaw(std::string_view text) {
        for (const Mood mood : allCases<Mood>()) {
            if (toRaw(mood) == text) {
                return mood;
            }
        }
        return std::nullopt;
    }
};

namespace {

static_assert(JSONRawEnumeration<Speed>);
static_assert(!JSONRawEnumeration<Shade>);

// Hands back the error so that callers can check its kind and text. If decoding succeeds, the
// failure is recorded without stopping the test, and a placeholder error is returned because the
// function must return something.
template <class T> DecodingError decodingFailure(std::string_view text) {
    try {
        JSONDecoder{}.decode<T>(text);
    } catch (const DecodingError& error) {
        return error;
    }
    ADD_FAILURE() << "decoded without error: " << text;
    return DecodingError::dataCorrupted({}, "");
}

TEST(JSONRawEnum, aNamedTableIsCodedAsItsTextsBothWays) {
    using Speeds = std::map<std::string, std::vector<Speed>>;
    const Speeds speeds{{"a", {Speed::fast, Speed::slow}}};
    const std::string json = JSONEncoder{}.encode(speeds);
    EXPECT_EQ(json, R"({"a":["full-tilt","slow"]})");
    EXPECT_EQ(JSONDecoder{}.decode<Speeds>(json), speeds);
}

TEST(JSONRawEnum, decodingIsStrictAndNamesTheType) {
    // "fast" is an enumerator's name but not its text, "Slow" differs only in case, and " slow"
    // keeps its leading space, hence the two spaces in the expected message. The number fails on
    // its type, not on its text.
    const struct {
        const char* json;
        DecodingError::Kind kind;
        const char* description;
    } cases[] = {
        {R"("fast")", DecodingError::Kind::dataCorrupted, "Cannot initialize Speed from invalid String value fast"},
        {R"("Slow")", DecodingError::Kind::dataCorrupted, "Cannot initialize Speed from invalid String value Slow"},
        {R"(" slow")", DecodingError::Kind::dataCorrupted, "Cannot initialize Speed from invalid String value  slow"},
        {"1", DecodingError::Kind::typeMismatch, "Expected to decode String but found a number instead."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const DecodingError error = decodingFailure<Speed>(c.json);
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.debugDescription(), c.description);
    }
}

TEST(JSONRawEnum, aHandWrittenFormWinsOverTheTable) {
    EXPECT_EQ(JSONEncoder{}.encode(std::vector<Mood>{Mood::upbeat}), R"(["UPBEAT"])");
    EXPECT_EQ(JSONDecoder{}.decode<std::vector<Mood>>(R"(["CALM"])"), std::vector<Mood>{Mood::calm});
    // "calm" is in Mood's table, so this failure shows that the table is not used as a fallback.
    EXPECT_EQ(decodingFailure<Mood>(R"("calm")").debugDescription(),
              "Cannot initialize Mood from invalid String value calm");
}

} // namespace
} // namespace tw
