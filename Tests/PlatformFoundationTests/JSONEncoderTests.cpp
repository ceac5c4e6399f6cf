// Encoding: key order, escaping, number forms and absent optionals.
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace tw {
namespace {

// Compares the encoder's output with exact expected texts, covering key order, layout, numbers,
// strings, dates and collections. The local types write themselves through an encode method that
// receives a container, while the options set on the encoder decide the final form at every depth.
// Most tests use the overload that returns a string; the buffer tests use the one that appends to
// a string owned by the caller.
enum class Tone { quiet, loud };

} // namespace

// Declared outside the unnamed namespace, since a specialization must sit in a namespace that
// encloses its primary template.
template <> struct JSONRawEnum<Tone> {
    static constexpr std::string_view typeName = "Tone";
    // This text, not the order of the enumerators, decides where a value lands when a set of Tone
    // is written.
    static std::string_view toRaw(Tone tone) { return tone == Tone::quiet ? "quiet" : "loud"; }
    static std::optional<Tone> fromRaw(std::string_view text) {
        if (text == "quiet") {
            return Tone::quiet;
        }
        if (text == "loud") {
            return Tone::loud;
        }
        return std::nullopt;
    }
};

namespace {

// The small record used wherever a present or absent optional matters. Its required field is
// written first, which the non-finite test relies on.
struct Limit {
    double used = 0;
    std::optional<double> remaining;

    void encode(JSONEncoder::KeyedContainer& c) const {
        c.encode("used", used);
        c.encodeIfPresent("remaining", remaining);
    }
};

// Declared out of byte order on purpose, with empty containers and an absent optional.
struct Account {
    std::string name;
    int64_t count = 0;
    bool enabled = false;
    std::vector<Limit> limits;
    std::vector<int> none;
    std::map<std::string, int> extra;
    std::optional<std::string> note;

    // The order of these calls is the key order expected when sorting is off.
    void encode(JSONEncoder::KeyedContainer& c) const {
        c.encode("name", name);
        c.encode("count", count);
        c.encode("enabled", enabled);
        c.encode("limits", limits);
        c.encode("none", none);
        c.encode("extra", extra);
        // Plain encode is used on an optional here, and an empty one still leaves the key out of
        // the object. Inside an array the same empty value is written as null.
        c.encode("note", note);
    }
};

// Positional, so the values must follow the order of the fields. The second limit and the note are
// absent, and both must vanish from the output.
const Account account{"a/b", 3, true, {{600, 0.5}, {1.25, std::nullopt}}, {}, {}, std::nullopt};

// Sets just the two layout options; dates and slash escaping keep their defaults.
JSONEncoder encoder(bool sorted, bool pretty) {
    JSONEncoder e;
    e.sortedKeys = sorted;
    e.prettyPrinted = pretty;
    return e;
}

TEST(JSONEncoder, compactFormKeepsDeclarationOrderOrSortsByBytes) {
    EXPECT_EQ(encoder(false, false).encode(account),
              R"({"name":"a/b","count":3,"enabled":true,"limits":[{"used":600,"remaining":0.5},{"used":1.25}],)"
              R"("none":[],"extra":{}})");
    // Sorting reaches nested objects too: "remaining" now comes before "used" inside limits, while
    // the array elements keep their order.
    EXPECT_EQ(encoder(true, false).encode(account),
              R"({"count":3,"enabled":true,"extra":{},"limits":[{"remaining":0.5,"used":600},{"used":1.25}],)"
              R"("name":"a/b","none":[]})");
}

TEST(JSONEncoder, prettyFormUsesTwoSpacesAndSpacedColons) {
    // An empty object or array is not collapsed to {} or []; it keeps a blank line between its
    // brackets.
    EXPECT_EQ(encoder(true, true).encode(account), "{\n"
                                                   "  \"count\" : 3,\n"
                                                   "  \"enabled\" : true,\n"
                                                   "  \"extra\" : {\n"
                                                   "\n"
                                                   "  },\n"
                                                   "  \"limits\" : [\n"
                                                   "    {\n"
                                                   "      \"remaining\" : 0.5,\n"
                                                   "      \"used\" : 600\n"
                                                   "    },\n"
                                                   "    {\n"
                                                   "      \"used\" : 1.25\n"
                                                   "    }\n"
                                                   "  ],\n"
                                                   "  \"name\" : \"a/b\",\n"
                                                   "  \"none\" : [\n"
                                                   "\n"
                                                   "  ]\n"
                                                   "}");
    EXPECT_EQ(encoder(false, true).encode(std::vector<int>{1, 2}), "[\n  1,\n  2\n]");
}

TEST(JSONEncoder, sortsKeysByBytesNotByLetters) {
    // The byte order is B (0x42), _ (0x5F), a (0x61), b (0x62), then é, whose first byte is 0xC3.
    // A std::map already iterates in that order, so this input alone would not prove that the
    // encoder sorts.
    const std::map<std::string, int> unsortedByLetters{{"b", 1}, {"B", 2}, {"a", 3}, {"_", 4}, {"é", 5}};
    // Hands over its keys out of order, so the sorted result can only come from the encoder. The
    // unsorted run confirms that the same calls otherwise keep their order.
    struct Reversed {
        void encode(JSONEncoder::KeyedContainer& c) const {
            c.encode("zeta", 1);
            c.encode("Zeta", 2);
            c.encode("alpha", 3);
        }
    };
    EXPECT_EQ(encoder(true, false).encode(unsortedByLetters), R"({"B":2,"_":4,"a":3,"b":1,"é":5})");
    EXPECT_EQ(encoder(true, false).encode(Reversed{}), R"({"Zeta":2,"alpha":3,"zeta":1})");
    EXPECT_EQ(encoder(false, false).encode(Reversed{}), R"({"zeta":1,"Zeta":2,"alpha":3})");
}

TEST(JSONEncoder, writesDoublesShortestWithoutATrailingFraction) {
    // Rows sit on both sides of each switch to exponent form: 0.0001 stays plain and 0.00001
    // becomes 1e-05, while 9007199254740992 stays plain and 1e16 becomes 1e+16. 100000 is written
    // out in full although 1e+05 would be shorter. Negative zero keeps its sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {600.0, "600"},
        {600.5, "600.5"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {1e-7, "1e-07"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {100000.0, "100000"},
        {123456.789, "123456.789"},
        {-0.0, "-0"},
        {0.0, "0"},
        {9007199254740992.0, "9007199254740992"},
        {1e16, "1e+16"},
        {1.5e300, "1.5e+300"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {1.0 / 3.0, "0.3333333333333333"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = JSONEncoder{}.encode(c.value);
        EXPECT_EQ(text, c.text);
        // Reads back bit for bit, except that the parser reads "-0" as the integer 0.
        const double back = JSONDecoder{}.decode<double>(text);
        // Passes for negative zero as well, because == treats both zeros as equal; the bit
        // comparison below has to skip them.
        EXPECT_EQ(back, c.value);
        if (c.value != 0) {
            EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(c.value));
        }
    }
}

TEST(JSONEncoder, writesIntegersAsIntegers) {
    EXPECT_EQ(JSONEncoder{}.encode(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    // This value is above the int64_t range, so it would come out wrong if unsigned numbers were
    // passed through a signed type.
    EXPECT_EQ(JSONEncoder{}.encode(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(JSONEncoder{}.encode(std::vector<int>{0, -1, 42}), "[0,-1,42]");
}

TEST(JSONEncoder, refusesNonFiniteNumbersAndLeavesTheBufferAsItWas) {
    for (const double bad :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        // The finite first field is encoded before the bad one is reached, so the failure happens
        // with the object partly written.
        const Limit limit{1, bad};
        EXPECT_THROW(JSONEncoder{}.encode(limit), EncodingError);
        std::string buffer = "kept\n";
        EXPECT_THROW(JSONEncoder{}.encode(limit, buffer), EncodingError);
        // The partial object must be gone while the text that was there before the call remains.
        EXPECT_EQ(buffer, "kept\n");
        EXPECT_THROW(JSONEncoder{}.encode(Date{bad}), EncodingError);
    }
    // Catches the base type to check the general message a caller sees through what().
    try {
        JSONEncoder{}.encode(std::numeric_limits<double>::infinity());
        // Reached only if nothing was thrown; FAIL records the failure and returns from the test.
        FAIL();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "The data couldn\u2019t be written because it isn\u2019t in the correct format.");
    }
}

TEST(JSONEncoder, escapesStringsAsThePlatformDoes) {
    // Control characters below 0x20 are escaped, but 0x7F is written as it is. The surrogate bytes
    // ED A0 80 cannot begin a valid sequence, so each becomes its own U+FFFD, unlike the cut-off
    // E2 82. The control row gives its length because it starts with a NUL. The literals around
    // \xFF are split because the following b would otherwise be read as another hex digit.
    const struct {
        std::string_view input;
        const char* plain;
        const char* slashesEscaped;
    } cases[] = {
        {"a/b", R"("a/b")", R"("a\/b")"},
        {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")", R"("say \"hi\" \\ bye")"},
        {"\n\t\r\b\f", R"("\n\t\r\b\f")", R"("\n\t\r\b\f")"},
        {std::string_view("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\"", "\"\\u0000\\u0001\\u001f\x7f\""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"",
         "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
        // Ill-formed bytes become U+FFFD so the file stays readable; a cut-off sequence is one U+FFFD.
        {"a\xFF"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\"",
         "\"a\xEF\xBF\xBD"
         "b\""},
        {"x\xE2\x82", "\"x\xEF\xBF\xBD\"", "\"x\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    JSONEncoder escaping;
    escaping.escapeSlashes = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(JSONEncoder{}.encode(c.input), c.plain);
        EXPECT_EQ(escaping.encode(c.input), c.slashesEscaped);
    }
    // Keys are escaped the same way.
    EXPECT_EQ(escaping.encode(std::map<std::string, int>{{"a/\"b", 1}}), R"({"a\/\"b":1})");
}

TEST(JSONEncoder, writesDatesInTheChosenForm) {
    const Date date = Date::fromTimeIntervalSince1970(1772357400.75); // 2026-03-01T09:30:00.75Z
    // The ISO 8601 form cuts the fraction off and does not round: .75 still gives second 00. Both
    // numeric forms keep it. The deferredToDate number is the 1970 one less 978307200.
    const struct {
        JSONEncoder::DateEncodingStrategy strategy;
        const char* text;
    } cases[] = {
        {JSONEncoder::DateEncodingStrategy::iso8601, R"("2026-03-01T09:30:00Z")"},
        {JSONEncoder::DateEncodingStrategy::secondsSince1970, "1772357400.75"},
        {JSONEncoder::DateEncodingStrategy::deferredToDate, "794050200.75"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        JSONEncoder e;
        e.dateEncodingStrategy = c.strategy;
        EXPECT_EQ(e.encode(date), c.text);
    }
}

TEST(JSONEncoder, writesCollectionsDeterministically) {
    const std::set<std::string> words{"beta", "Alpha", "alpha", "_x"};
    const std::set<Tone> tones{Tone::quiet, Tone::loud}; // enum order quiet < loud; text order loud < quiet
    const auto low = UUID::fromString("0000000a-0000-0000-0000-000000000000").value();
    const auto high = UUID::fromString("ffffffff-0000-0000-0000-000000000000").value();
    EXPECT_EQ(JSONEncoder{}.encode(words), R"(["Alpha","_x","alpha","beta"])");
    // The set iterates quiet before loud, so this shows the output being sorted by the written
    // text.
    EXPECT_EQ(JSONEncoder{}.encode(tones), R"(["loud","quiet"])");
    // Given in descending order and parsed from lowercase text, the identifiers come out ascending
    // and in uppercase.
    EXPECT_EQ(JSONEncoder{}.encode(std::set<UUID>{high, low}),
              R"(["0000000A-0000-0000-0000-000000000000","FFFFFFFF-0000-0000-0000-000000000000"])");
    // Inside an array an absent optional has to hold its place.
    EXPECT_EQ(JSONEncoder{}.encode(std::vector<std::optional<int>>{1, std::nullopt}), "[1,null]");
    EXPECT_EQ(JSONEncoder{}.encode(std::optional<int>{}), "null");
}

TEST(JSONEncoder, nestedContainersAndTreesFollowTheOptions) {
    // Adds its members out of order and through every route: plain values, nested containers
    // filled by callbacks, and a ready-made tree.
    struct Envelope {
        void encode(JSONEncoder::KeyedContainer& c) const {
            c.encode("z", 1);
            c.nestedContainer("body", [](JSONEncoder::KeyedContainer& body) {
                body.encode("y", "/");
                // Writes an explicit null, unlike an absent optional, which would drop the key.
                body.encodeNil("x");
            });
            c.nestedUnkeyedContainer("pairs", [](JSONEncoder::UnkeyedContainer& pairs) {
                pairs.encode(UUID::fromString("00000000-0000-0000-0000-0000000000ab").value());
                pairs.nestedContainer([](JSONEncoder::KeyedContainer& inner) { inner.encode("k", Tone::loud); });
            });
            // ordered_json keeps q before p, so p coming first in the output shows that the
            // encoder sorts inside trees as well.
            c.encode("tree", nlohmann::ordered_json::parse(R"({"q":[1,2.5,"s"],"p":null})"));
        }
    };
    JSONEncoder e = encoder(true, false);
    // The slash sits in the nested body, so its escaped form shows that options carry over into
    // nested containers.
    e.escapeSlashes = true;
    EXPECT_EQ(e.encode(Envelope{}), R"({"body":{"x":null,"y":"\/"},)"
                                    R"("pairs":["00000000-0000-0000-0000-0000000000AB",{"k":"loud"}],)"
                                    R"("tree":{"p":null,"q":[1,2.5,"s"]},"z":1})");
}

TEST(JSONEncoder, appendsToAReusedBuffer) {
    std::string lines;
    for (int i = 0; i < 3; ++i) {
        // This overload adds to the end of the string without clearing it and writes no line
        // break, so the caller supplies the separator.
        encoder(true, false).encode(Limit{static_cast<double>(i), std::nullopt}, lines);
        lines.push_back('\n');
    }
    EXPECT_EQ(lines, "{\"used\":0}\n{\"used\":1}\n{\"used\":2}\n");
}

} // namespace
} // namespace tw
