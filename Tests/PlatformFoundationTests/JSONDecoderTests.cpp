// Strict decoding: types, missing keys, key paths and refused text.
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tw {
namespace {

// Checks the strict decoder by feeding it literal JSON and comparing either the decoded value or
// the error's kind, path and message. The local types each supply a static decode that takes a
// container, and the decoder works down through them, so a failure deep in a body carries the path
// that led there. Failing cases go through decodingFailure, which turns the thrown error into a
// return value that table rows can be compared with. The encoder is used only for the round trip,
// where sampleUsage is written and read back.
enum class Plan { free, pro };

} // namespace

// The unnamed namespace is closed around this specialization because a specialization has to be
// declared in a namespace that encloses its primary template.
template <> struct JSONRawEnum<Plan> {
    // Shows up in error text, as in "Cannot initialize Plan from invalid String value Pro".
    static constexpr std::string_view typeName = "Plan";
    // Everything other than free is written as "pro", so a new enumerator needs its own branch
    // here and in fromRaw.
    static std::string_view toRaw(Plan plan) { return plan == Plan::free ? "free" : "pro"; }
    // The match is exact and case-sensitive. "Pro" gives nullopt, which the decoder reports as
    // corrupted data and not as a type mismatch.
    static std::optional<Plan> fromRaw(std::string_view text) {
        if (text == "free") {
            return Plan::free;
        }
        if (text == "pro") {
            return Plan::pro;
        }
        return std::nullopt;
    }
};

namespace {

// Shared by Usage, where it makes the round trip, and by Body, where it is the innermost level of
// a long key path.
struct Window {
    double usedPercent = 0;
    std::optional<int64_t> resetSeconds;

    void encode(JSONEncoder::KeyedContainer& c) const {
        c.encode("used_percent", usedPercent);
        // An empty optional leaves the key out altogether, and decodeIfPresent below turns the
        // absent key back into an empty optional.
        c.encodeIfPresent("reset_seconds", resetSeconds);
    }
    static Window decode(const JSONDecoder::KeyedContainer& c) {
        // Braced initializers run left to right, so a bad used_percent is reported before
        // reset_seconds is looked at.
        return {c.decode<double>("used_percent"), c.decodeIfPresent<int64_t>("reset_seconds")};
    }
    // Compares the doubles exactly, so the round trip has to restore each number without any loss.
    bool operator==(const Window&) const = default;
};

// Holds one member of each shape the round trip has to cover: identifier, text, raw enum, flag,
// integer, optional, date, array of objects, set and map.
struct Usage {
    UUID id;
    std::string label;
    Plan plan = Plan::free;
    bool active = false;
    int64_t credits = 0;
    std::optional<double> limit;
    Date at;
    std::vector<Window> windows;
    std::set<std::string> tags;
    std::map<std::string, int32_t> counts;

    void encode(JSONEncoder::KeyedContainer& c) const {
        c.encode("id", id);
        c.encode("label", label);
        c.encode("plan", plan);
        c.encode("active", active);
        c.encode("credits", credits);
        c.encodeIfPresent("limit", limit);
        c.encode("at", at);
        c.encode("windows", windows);
        c.encode("tags", tags);
        c.encode("counts", counts);
    }
    // Fields are looked up by name, so it does not matter that the encoder may have sorted the
    // keys. The order of the calls only decides which failure is thrown first when several fields
    // are bad.
    static Usage decode(const JSONDecoder::KeyedContainer& c) {
        Usage u;
        u.id = c.decode<UUID>("id");
        u.label = c.decode<std::string>("label");
        u.plan = c.decode<Plan>("plan");
        // A missing flag falls back to false, but one that is present with the wrong type still
        // throws. The same holds for tags and counts, which fall back to empty collections.
        u.active = c.decodeIfPresent<bool>("active").value_or(false);
        u.credits = c.decode<int64_t>("credits");
        u.limit = c.decodeIfPresent<double>("limit");
        u.at = c.decode<Date>("at");
        u.windows = c.decode<std::vector<Window>>("windows");
        u.tags = c.decodeIfPresent<std::set<std::string>>("tags").value_or(std::set<std::string>{});
        u.counts =
            c.decodeIfPresent<std::map<std::string, int32_t>>("counts").value_or(std::map<std::string, int32_t>{});
        return u;
    }
    bool operator==(const Usage&) const = default;
};

// A provider body with the shapes the detail texts have to name.
struct Body {
    // An array element with a required field, so that an index can appear in the middle of a path,
    // as in data.Index 0.amount.
    struct Item {
        double amount = 0;
        static Item decode(const JSONDecoder::KeyedContainer& c) { return {c.decode<double>("amount")}; }
    };
    // Adds one more object level, which gives the three-part path
    // rate_limit.primary_window.used_percent.
    struct Primary {
        Window primaryWindow;
        static Primary decode(const JSONDecoder::KeyedContainer& c) { return {c.decode<Window>("primary_window")}; }
    };
    std::vector<Item> data;
    int64_t creditsRemaining = 0;
    std::optional<Primary> rateLimit;

    // The fields are read in the order written, since braced initializers run left to right. An
    // empty object would therefore be reported as missing data, and credits_remaining is only
    // named once data has decoded.
    static Body decode(const JSONDecoder::KeyedContainer& c) {
        return {c.decode<std::vector<Item>>("data"), c.decode<int64_t>("credits_remaining"),
                c.decodeIfPresent<Primary>("rate_limit")};
    }
};

// Built during static initialization, so a text that did not parse would make value() throw before
// any test had started.
const UUID sampleID = UUID::fromString("6F9619FF-8B86-D011-B42D-00C04FC964FF").value();

// The initializers are positional and must follow the order of the fields in Usage. The label
// carries quotes, a slash and a non-ASCII letter to exercise escaping, and the second window has
// no reset. The date is a whole second because the ISO 8601 form is written without a fraction and
// would not read back equal otherwise.
Usage sampleUsage() {
    return {sampleID,
            "Team \"A\" / é",
            Plan::pro,
            true,
            -42,
            12.5,
            Date::fromTimeIntervalSince1970(1772357400),
            {{61.5, 3600}, {0, std::nullopt}},
            {"b", "a"},
            {{"x", 1}}};
}

// Returns a copy of the error so that callers can inspect it after the handler has ended. Only
// DecodingError is caught; another exception type passes through and fails the test. T cannot be
// deduced and must be given by the caller.
template <class T> DecodingError decodingFailure(std::string_view text, const JSONDecoder& decoder = {}) {
    try {
        decoder.decode<T>(text);
    } catch (const DecodingError& error) {
        return error;
    }
    // Reached only when decoding succeeded, so a case that wrongly passes fails loudly and shows
    // its text.
    throw std::logic_error("decoded without error: " + std::string(text));
}

// Starts from a tree that is already parsed, to show that paths are tracked without going through
// text. The target type gives a path of one key followed by one index.
DecodingError decodingFailureFromTree(const JSONValue& tree) {
    try {
        JSONDecoder{}.decode<std::map<std::string, std::vector<double>>>(tree);
    } catch (const DecodingError& error) {
        return error;
    }
    throw std::logic_error("decoded without error");
}

// Runs three date forms against two layouts, six round trips in all.
TEST(JSONDecoder, readsBackWhatTheEncoderWrote) {
    // Each row must name the same form on both sides. The numeric forms count from different
    // starting points, so a mixed pair would read back a different date.
    const struct {
        JSONEncoder::DateEncodingStrategy write;
        JSONDecoder::DateDecodingStrategy read;
    } strategies[] = {
        {JSONEncoder::DateEncodingStrategy::iso8601, JSONDecoder::DateDecodingStrategy::iso8601},
        {JSONEncoder::DateEncodingStrategy::secondsSince1970, JSONDecoder::DateDecodingStrategy::secondsSince1970},
        {JSONEncoder::DateEncodingStrategy::deferredToDate, JSONDecoder::DateDecodingStrategy::deferredToDate},
    };
    for (const auto& s : strategies) {
        for (const bool pretty : {false, true}) {
            JSONEncoder encoder;
            encoder.dateEncodingStrategy = s.write;
            encoder.prettyPrinted = pretty;
            // Sorting and slash escaping are switched along with pretty, so the two passes cover
            // all options off and all options on, not each option alone.
            encoder.sortedKeys = pretty;
            encoder.escapeSlashes = pretty;
            JSONDecoder decoder;
            decoder.dateDecodingStrategy = s.read;
            const std::string text = encoder.encode(sampleUsage());
            SCOPED_TRACE(text);
            EXPECT_EQ(decoder.decode<Usage>(text), sampleUsage());
        }
    }
}

// A missing key is reported at the object that lacks it, so {} as the second item gives the path
// data.Index 1 with amount only in the detail. Null and wrongly typed values are reported at their
// own path. The empty path reads as root.
TEST(JSONDecoder, reportsEachFailureWithItsPath) {
    // A number that cannot be held is corrupted data, not a type mismatch: 1.5 has a fraction,
    // 9223372036854775808 is one above the largest int64_t, and -1e19 lies below the smallest. The
    // message prints the parsed number and not the source text, so -1e19 appears as -1e+19 and the
    // thirty-digit integer in its double form. A bool is not taken as a number.
    const struct {
        const char* json;
        DecodingError::Kind kind;
        const char* path;
        const char* detail;
    } cases[] = {
        {R"({"credits_remaining":1})", DecodingError::Kind::keyNotFound, "root", "missing field data"},
        {R"({"data":[{"amount":1},{}],"credits_remaining":1})", DecodingError::Kind::keyNotFound, "data.Index 1",
         "missing field amount"},
        {R"({"data":[],"credits_remaining":null})", DecodingError::Kind::valueNotFound, "credits_remaining",
         "null value at credits_remaining"},
        {R"({"data":[{"amount":null}],"credits_remaining":1})", DecodingError::Kind::valueNotFound,
         "data.Index 0.amount", "null value at data.Index 0.amount"},
        {R"({"data":[null],"credits_remaining":1})", DecodingError::Kind::valueNotFound, "data.Index 0",
         "null value at data.Index 0"},
        {R"({"data":[{"amount":"12.5"}],"credits_remaining":1})", DecodingError::Kind::typeMismatch,
         "data.Index 0.amount", "unexpected type at data.Index 0.amount"},
        {R"({"data":{"amount":1},"credits_remaining":1})", DecodingError::Kind::typeMismatch, "data",
         "unexpected type at data"},
        {R"({"data":[],"credits_remaining":"5"})", DecodingError::Kind::typeMismatch, "credits_remaining",
         "unexpected type at credits_remaining"},
        {R"({"data":[],"credits_remaining":true})", DecodingError::Kind::typeMismatch, "credits_remaining",
         "unexpected type at credits_remaining"},
        // A present optional is still checked all the way down.
        {R"({"data":[],"credits_remaining":1,"rate_limit":{"primary_window":{"used_percent":"9"}}})",
         DecodingError::Kind::typeMismatch, "rate_limit.primary_window.used_percent",
         "unexpected type at rate_limit.primary_window.used_percent"},
        {R"({"data":[],"credits_remaining":1,"rate_limit":[]})", DecodingError::Kind::typeMismatch, "rate_limit",
         "unexpected type at rate_limit"},
        {R"({"data":[],"credits_remaining":1.5})", DecodingError::Kind::dataCorrupted, "credits_remaining",
         "Parsed JSON number <1.5> does not fit in Int."},
        {R"({"data":[],"credits_remaining":9223372036854775808})", DecodingError::Kind::dataCorrupted,
         "credits_remaining", "Parsed JSON number <9223372036854775808> does not fit in Int."},
        {R"({"data":[],"credits_remaining":-1e19})", DecodingError::Kind::dataCorrupted, "credits_remaining",
         "Parsed JSON number <-1e+19> does not fit in Int."},
        {R"({"data":[],"credits_remaining":123456789012345678901234567890})", DecodingError::Kind::dataCorrupted,
         "credits_remaining", "Parsed JSON number <1.2345678901234568e+29> does not fit in Int."},
        {"[1", DecodingError::Kind::dataCorrupted, "root", "The given data was not valid JSON."},
        {"[]", DecodingError::Kind::typeMismatch, "root", "unexpected type at root"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const DecodingError error = decodingFailure<Body>(c.json);
        EXPECT_EQ(error.kind(), c.kind) << error.debugDescription();
        EXPECT_EQ(error.codingPathText(), c.path);
        // This is the short detail text, which for missing, null and mismatched values is worded
        // differently from debugDescription. For corrupted data the expected text is the specific
        // reason.
        EXPECT_EQ(detail::decodeFailureDetail(error), c.detail);
    }
}

TEST(JSONDecoder, acceptsOnlyTheMatchingJSONType) {
    JSONDecoder decoder;
    // A whole value is accepted as an integer even when written with a fraction part, while 1.5 is
    // refused in the table above.
    EXPECT_EQ(decoder.decode<int64_t>("3.0"), 3);
    EXPECT_EQ(decoder.decode<int64_t>("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(decoder.decode<uint64_t>("18446744073709551615"), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(decoder.decode<double>("7"), 7.0);
    // A number too small for a double becomes zero, whereas one too large, such as 1e400, is
    // refused as invalid JSON.
    EXPECT_EQ(decoder.decode<double>("1e-400"), 0.0);
    EXPECT_EQ(decoder.decode<std::optional<int>>("null"), std::nullopt);
    // Repeated elements collapse in the set and are not an error.
    EXPECT_EQ(decoder.decode<std::set<std::string>>(R"(["b","a","b"])"), (std::set<std::string>{"a", "b"}));
    // UUID text is read without regard to case, but the hyphens are required, as a row below
    // shows.
    EXPECT_EQ(decoder.decode<UUID>(R"("6f9619ff-8b86-d011-b42d-00c04fc964ff")"), sampleID);

    // Each row needs its own target type, which a table cannot store directly. A captureless
    // lambda converts to a plain function pointer, so the row carries the instantiation it wants.
    // Messages name int64_t as Int and uint64_t as UInt, and an array as Array<Any> whatever its
    // element type. A raw enum is first read as a string, so a number given for Plan is reported
    // as a String mismatch.
    const struct {
        const char* json;
        DecodingError (*decode)(std::string_view);
        DecodingError::Kind kind;
        const char* description;
    } cases[] = {
        {"1", [](std::string_view t) { return decodingFailure<bool>(t); }, DecodingError::Kind::typeMismatch,
         "Expected to decode Bool but found a number instead."},
        {"\"true\"", [](std::string_view t) { return decodingFailure<bool>(t); }, DecodingError::Kind::typeMismatch,
         "Expected to decode Bool but found a string instead."},
        {"1", [](std::string_view t) { return decodingFailure<std::string>(t); }, DecodingError::Kind::typeMismatch,
         "Expected to decode String but found a number instead."},
        {"\"1\"", [](std::string_view t) { return decodingFailure<double>(t); }, DecodingError::Kind::typeMismatch,
         "Expected to decode Double but found a string instead."},
        {"false", [](std::string_view t) { return decodingFailure<double>(t); }, DecodingError::Kind::typeMismatch,
         "Expected to decode Double but found a bool instead."},
        {"2147483648", [](std::string_view t) { return decodingFailure<int32_t>(t); },
         DecodingError::Kind::dataCorrupted, "Parsed JSON number <2147483648> does not fit in Int32."},
        {"-1", [](std::string_view t) { return decodingFailure<uint64_t>(t); }, DecodingError::Kind::dataCorrupted,
         "Parsed JSON number <-1> does not fit in UInt."},
        {"null", [](std::string_view t) { return decodingFailure<std::string>(t); }, DecodingError::Kind::valueNotFound,
         "Expected String value but found null instead."},
        {"\"6F9619FF8B86D011B42D00C04FC964FF\"", [](std::string_view t) { return decodingFailure<UUID>(t); },
         DecodingError::Kind::dataCorrupted, "Attempted to decode UUID from invalid UUID string."},
        {"\"Pro\"", [](std::string_view t) { return decodingFailure<Plan>(t); }, DecodingError::Kind::dataCorrupted,
         "Cannot initialize Plan from invalid String value Pro"},
        {"1", [](std::string_view t) { return decodingFailure<Plan>(t); }, DecodingError::Kind::typeMismatch,
         "Expected to decode String but found a number instead."},
        {"{}", [](std::string_view t) { return decodingFailure<std::vector<int>>(t); },
         DecodingError::Kind::typeMismatch, "Expected to decode Array<Any> but found a dictionary instead."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const DecodingError error = c.decode(c.json);
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.debugDescription(), c.description);
    }
}

TEST(JSONDecoder, readsDatesInTheChosenForm) {
    const Date expected = Date::fromTimeIntervalSince1970(1772357400);
    // The +01:00 row is the same instant as the Z row. Fractional seconds and a date without a
    // time are both refused. The deferredToDate numbers are 978307200 smaller than the 1970 ones:
    // 1772357400 - 978307200 = 794050200.
    const struct {
        JSONDecoder::DateDecodingStrategy strategy;
        const char* json;
        std::optional<Date> date; // absent: must fail
    } cases[] = {
        {JSONDecoder::DateDecodingStrategy::iso8601, R"("2026-03-01T09:30:00Z")", expected},
        {JSONDecoder::DateDecodingStrategy::iso8601, R"("2026-03-01T10:30:00+01:00")", expected},
        {JSONDecoder::DateDecodingStrategy::iso8601, R"("2026-03-01T09:30:00.5Z")", std::nullopt},
        {JSONDecoder::DateDecodingStrategy::iso8601, R"("2026-03-01")", std::nullopt},
        {JSONDecoder::DateDecodingStrategy::secondsSince1970, "1772357400", expected},
        {JSONDecoder::DateDecodingStrategy::secondsSince1970, "1772357400.5", expected.addingTimeInterval(0.5)},
        {JSONDecoder::DateDecodingStrategy::deferredToDate, "794050200", expected},
        {JSONDecoder::DateDecodingStrategy::deferredToDate, "794050200.25", expected.addingTimeInterval(0.25)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        JSONDecoder decoder;
        decoder.dateDecodingStrategy = c.strategy;
        // The date is wrapped in an object so that a failure has a key to report in its path.
        const std::string text = std::string(R"({"at":)") + c.json + "}";
        if (c.date) {
            using Dates = std::map<std::string, Date>;
            EXPECT_EQ(decoder.decode<Dates>(text).at("at"), *c.date);
        } else {
            const DecodingError error = decodingFailure<std::map<std::string, Date>>(text, decoder);
            EXPECT_TRUE(error.isDataCorrupted());
            EXPECT_EQ(error.codingPathText(), "at");
            EXPECT_EQ(error.debugDescription(), "Expected date string to be ISO8601-formatted.");
        }
    }
    // With no strategy set, a date is expected to be a number, so an ISO 8601 string is a type
    // mismatch and not a badly formatted date.
    JSONDecoder numeric;
    EXPECT_TRUE(decodingFailure<Date>(R"("2026-03-01T09:30:00Z")", numeric).isTypeMismatch());
}

TEST(JSONDecoder, refusesTextThatIsNotJSON) {
    // The later rows are less obvious: numbers that overflow a double, a lone 0xFF byte, a UTF-8
    // sequence cut short, an unpaired surrogate escape and a raw NUL inside a string. The last one
    // gives its length of 10 because a view built from the bare literal would stop at the NUL.
    const std::string_view cases[] = {
        "",
        "{",
        "[1,]",
        "{'a':1}",
        "{\"a\":1} x",
        "NaN",
        "01",
        "{\"a\":1e400}",
        "[-1e400]",
        "\"\xFF\"",
        "\"caf\xC3\"",
        "[\"\\ud800\"]",
        std::string_view("{\"a\":\"x\x00\"}", 10),
    };
    for (const std::string_view text : cases) {
        SCOPED_TRACE(text);
        // JSONValue accepts any well-formed JSON, so a failure here comes from the text itself and
        // not from a mismatch with a target type.
        const DecodingError error = decodingFailure<JSONValue>(text);
        EXPECT_TRUE(error.isDataCorrupted());
        // Even the 1e400 stored under "a" is reported at root, because the whole text is refused
        // before any key is visited.
        EXPECT_EQ(error.codingPathText(), "root");
        EXPECT_EQ(detail::decodeFailureDetail(error), "The given data was not valid JSON.");
        EXPECT_STREQ(error.what(), "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
        // The direct parser signals the same refusal with an empty optional and does not throw.
        EXPECT_FALSE(JSONValue::parse(text));
    }
}

TEST(JSONDecoder, capsNestingAt256Levels) {
    // Puts depth opening characters before inner and as many closing ones after it, so nested(2,
    // '[', ']', "") gives [[]].
    const auto nested = [](std::size_t depth, char open, char close, std::string_view inner) {
        return std::string(depth, open) + std::string(inner) + std::string(depth, close);
    };
    // 256 levels is the last accepted depth, and 257 on the next line is the first refused.
    EXPECT_NO_THROW(JSONDecoder{}.decode<JSONValue>(nested(256, '[', ']', "")));
    EXPECT_TRUE(decodingFailure<JSONValue>(nested(257, '[', ']', "")).isDataCorrupted());
    std::string objects;
    // Objects count towards the same limit as arrays. Each pass adds one level, leaving 257 around
    // the innermost 1.
    for (int i = 0; i < 257; ++i) {
        objects += "{\"a\":";
    }
    objects += "1" + std::string(257, '}');
    EXPECT_TRUE(decodingFailure<JSONValue>(objects).isDataCorrupted());
    // Removing the five characters of the first {"a": and the final brace peels off one level, so
    // the remaining 256 are accepted.
    EXPECT_TRUE(JSONValue::parse(objects.substr(5, objects.size() - 6)));
    // Far deeper input is refused without being built.
    EXPECT_FALSE(JSONValue::parse(nested(1'000'000, '[', ']', "")));
}

// An alternating [id, {...}, id, {...}] array, read pairwise, as the backup's secrets are.
struct Pairs {
    std::vector<std::pair<UUID, double>> entries;
    std::vector<std::string> keys;
    // Both flags start out opposite to what the test expects, so a decode that failed to set them
    // would be noticed.
    bool goneIsNull = false;
    bool hasMissing = true;

    static Pairs decode(const JSONDecoder::KeyedContainer& c) {
        Pairs result;
        result.keys = c.allKeys();
        // Asking whether a key is null requires the key to exist, so a body without "gone" throws
        // keyNotFound at root. contains on the next line simply answers false for an absent key.
        result.goneIsNull = c.decodeNil("gone");
        result.hasMissing = c.contains("missing");
        // This container keeps a position, and each read from it moves on by one element.
        JSONDecoder::UnkeyedContainer list = c.nestedUnkeyedContainer("entries");
        while (!list.isAtEnd()) {
            // The identifier is read in its own statement because the order in which function
            // arguments are evaluated is unspecified. With both reads inside emplace_back, the
            // object could be taken before the identifier.
            const UUID id = list.decode<UUID>();
            // An array that ends after an identifier fails here with valueNotFound at the index
            // just past the end, for example entries.Index 1 for a single element.
            result.entries.emplace_back(id, list.nestedContainer().decode<double>("v"));
        }
        // Lets a test case ask for one read too many once the loop has used up the list.
        if (c.decodeIfPresent<bool>("overrun").value_or(false)) {
            list.decode<int>();
        }
        return result;
    }
};

TEST(JSONDecoder, containersTrackPositionsAndKeys) {
    const std::string id = "\"" + sampleID.uuidString() + "\"";
    const std::string pairs = R"([)" + id + R"(,{"v":1},)" + id + R"(,{"v":2.5}])";
    const Pairs good = JSONDecoder{}.decode<Pairs>(R"({"gone":null,"entries":)" + pairs + "}");
    EXPECT_EQ(good.entries, (std::vector<std::pair<UUID, double>>{{sampleID, 1}, {sampleID, 2.5}}));
    // The text has "gone" first, so this shows the keys coming back sorted and not in text order.
    EXPECT_EQ(good.keys, (std::vector<std::string>{"entries", "gone"}));
    EXPECT_TRUE(good.goneIsNull);
    EXPECT_FALSE(good.hasMissing);

    // Paths count single elements, not pairs. Two pairs fill positions 0 to 3, so the overrun is
    // reported at Index 4, and the empty array in place of the second object at Index 3.
    const struct {
        std::string json;
        DecodingError::Kind kind;
        const char* path;
    } cases[] = {
        {R"({"gone":null,"overrun":true,"entries":)" + pairs + "}", DecodingError::Kind::valueNotFound,
         "entries.Index 4"},
        {R"({"gone":null,"entries":[)" + id + R"(,{"v":1},)" + id + R"(,[]]})", DecodingError::Kind::typeMismatch,
         "entries.Index 3"},
        {R"({"gone":null,"entries":[)" + id + R"(,{"v":1},"x",{"v":1}]})", DecodingError::Kind::dataCorrupted,
         "entries.Index 2"},
        {R"({"gone":null,"entries":[)" + id + R"(]})", DecodingError::Kind::valueNotFound, "entries.Index 1"},
        {R"({"entries":[]})", DecodingError::Kind::keyNotFound, "root"},
        {R"({"gone":null,"entries":{}})", DecodingError::Kind::typeMismatch, "entries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const DecodingError error = decodingFailure<Pairs>(c.json);
        EXPECT_EQ(error.kind(), c.kind) << error.debugDescription();
        EXPECT_EQ(error.codingPathText(), c.path);
    }

    const JSONValue tree = JSONValue::parse(R"({"xs":[1,"two",3]})").value();
    EXPECT_EQ(decodingFailureFromTree(tree).codingPathText(), "xs.Index 1");
}

TEST(JSONDecoder, iteratesAnArrayAsSingleValues) {
    // Its decode takes an unkeyed container where the other types take a keyed one, which is how a
    // type asks to be read from an array.
    struct Total {
        double sum = 0;
        std::vector<std::string> paths;
        static Total decode(JSONDecoder::UnkeyedContainer& c) {
            Total t;
            for (const JSONDecoder::SingleValueContainer& element : c) {
                // Recorded before the null check, so the null element contributes a path even
                // though it adds nothing to the sum.
                t.paths.push_back(codingPathText(element.codingPath()));
                // Null has to be tested first, since decoding it as a double would throw
                // valueNotFound.
                if (!element.decodeNil()) {
                    t.sum += element.decode<double>();
                }
            }
            return t;
        }
    };
    const Total t = JSONDecoder{}.decode<Total>("[1,null,2.5]");
    EXPECT_EQ(t.sum, 3.5);
    EXPECT_EQ(t.paths, (std::vector<std::string>{"Index 0", "Index 1", "Index 2"}));
}

TEST(JSONDecoder, detailTextsForOtherFailures) {
    // With an empty description there is no specific reason to show, so the general text is used.
    EXPECT_EQ(detail::decodeFailureDetail(DecodingError::dataCorrupted({}, "")), "malformed JSON");
    EXPECT_EQ(detail::decodeFailureDetail(std::runtime_error("boom")), "unreadable JSON");
    // Binding to a base reference keeps the temporary alive to the end of the test. The detail
    // function then sees only std::exception and still has to recognise the decoding error behind
    // it.
    const std::exception& wrapped = decodingFailure<Body>(R"({"data":[]})");
    EXPECT_EQ(detail::decodeFailureDetail(wrapped), "missing field credits_remaining");
    EXPECT_STREQ(wrapped.what(), "The data couldn\u2019t be read because it is missing.");
}

} // namespace
} // namespace tw
