#include "Foundation/Text.hpp"

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

// Switches ICU's default locale for one test and restores it.
class ScopedICULocale {
public:
    explicit ScopedICULocale(const char* name)
        : saved_(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~ScopedICULocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }

private:
    icu::Locale saved_;
};

TEST(Text, countsUserPerceivedCharacters) {
    struct Case {
        const char* text;
        size_t count;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"a\r\nb", 3},                                                     // CR LF is one character
        {"e\u0301te\u0301", 3},                                            // combining acute accents
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 1}, // family joined by ZWJ
        {"\U0001F44D\U0001F3FD", 1},                                       // emoji with skin tone
        {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 2},                   // two flags
        {"\u1100\u1161\u11A8", 1},                                         // conjoining Hangul jamo
        {"\u0928\u093F", 1},                                               // Devanagari vowel sign
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text::characterCount(c.text), c.count);
    }
}

TEST(Text, prefixKeepsWholeClusters) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    struct Case {
        std::string text;
        size_t count;
        std::string prefix;
    };
    const Case cases[] = {
        {"e\u0301abc", 2, "e\u0301a"},
        {family + "x", 1, family},
        {"abc", 10, "abc"},
        {"abc", 0, ""},
        {"", 3, ""},
        {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 1, "\U0001F1E9\U0001F1EA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text::prefixCharacters(c.text, c.count), c.prefix);
    }
    EXPECT_EQ(Text::firstCharacter("\U0001F44D\U0001F3FD!"), "\U0001F44D\U0001F3FD");
    EXPECT_EQ(Text::firstCharacter(""), "");
}

TEST(Text, trimsTheTwoSets) {
    struct Case {
        std::string text;
        std::string allWhiteSpace; // trimmed
        std::string spacesAndTabs; // trimmedWhitespaces
    };
    const Case cases[] = {
        {"  a b  ", "a b", "a b"},
        {"\u00A0x\u00A0", "x", "x"},                         // no-break space
        {"\u3000x\u3000", "x", "x"},                         // ideographic space
        {"\t\n x \r\n", "x", "\n x \r\n"},                   // line breaks only go with the wider set
        {"\u0085x\u2028", "x", "\u0085x\u2028"},             // NEL and line separator
        {"\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B"}, // zero-width space is not white space
        {" \t \u2003", "", ""},
        {"", "", ""},
        {"\xFF ", "\xFF", "\xFF"}, // an invalid byte stops trimming but is kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text::trimmed(c.text), c.allWhiteSpace);
        EXPECT_EQ(Text::trimmedWhitespaces(c.text), c.spacesAndTabs);
    }
}

TEST(Text, mapsCaseWithRootRulesWhateverTheLocale) {
    struct Case {
        const char* text;
        const char* lower;
        const char* upper;
    };
    const Case cases[] = {
        {"Hello, World 1", "hello, world 1", "HELLO, WORLD 1"},
        {"stra\u00DFe", "stra\u00DFe", "STRASSE"},
        {"\u00C4rger", "\u00E4rger", "\u00C4RGER"},
        {"\uFB01le", "\uFB01le", "FILE"},                 // ligature expands
        {"\u0130", "i\u0307", "\u0130"},                  // capital I with dot: root rule, not Turkish
        {"Ii\u0131", "ii\u0131", "III"},                  // dotless i upper-cases to I
        {"\u039F\u03A3", "\u03BF\u03C2", "\u039F\u03A3"}, // final sigma by context
    };
    for (const char* locale : {"en_US", "tr_TR"}) {
        ScopedICULocale scoped(locale);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(locale) + " " + c.text);
            EXPECT_EQ(Text::lowercased(c.text), c.lower);
            EXPECT_EQ(Text::uppercased(c.text), c.upper);
        }
    }
    EXPECT_EQ(Text::asciiLowercased("\u00C4BC-Iz"), "\u00C4bc-iz");
    EXPECT_EQ(Text::asciiUppercased("\u00E4bc-iz"), "\u00E4BC-IZ");
}

TEST(Text, validatesAndRepairsUTF8) {
    struct Case {
        std::string bytes;
        bool valid;
        std::string repaired;
    };
    const std::string r = "\uFFFD";
    const Case cases[] = {
        {"abc", true, "abc"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"ab\xC3", false, "ab" + r},     // truncated two-byte tail
        {"ab\xE2\x82", false, "ab" + r}, // truncated three-byte tail: one replacement
        {"\xF0\x9F\x98", false, r},      // truncated four-byte tail: one replacement
        {"\xF0\x9F\x98x", false, r + "x"},
        {"\x80", false, r},                         // stray continuation byte
        {"\xC0\xAF", false, r + r},                 // overlong form
        {"\xED\xA0\x80", false, r + r + r},         // encoded surrogate
        {"\xF4\x90\x80\x80", false, r + r + r + r}, // beyond U+10FFFF
        {"\xE2\x28\xA1", false, r + "(" + r},
        {"\xFF\xFE", false, r + r},
        {std::string("a\0b", 3), true, std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(Text::isValidUTF8(c.bytes), c.valid);
        EXPECT_EQ(Text::decodingReplacingInvalid(c.bytes), c.repaired);
        EXPECT_TRUE(Text::isValidUTF8(Text::decodingReplacingInvalid(c.bytes)));
    }
    const std::vector<uint8_t> bytes{'o', 'k', 0xE2, 0x82};
    EXPECT_EQ(Text::decodingReplacingInvalid(std::span<const uint8_t>(bytes)), "ok" + r);
    EXPECT_EQ(Text::codePoints("a\xC3\xA9\xFF"), (std::u32string{U'a', U'\u00E9', U'\uFFFD'}));
}

TEST(Text, comparesUserTextByCanonicalEquivalence) {
    struct Case {
        const char* a;
        const char* b;
        bool nfcEqual;
        bool caseInsensitiveEqual;
    };
    const Case cases[] = {
        {"caf\u00E9", "cafe\u0301", true, true},
        {"\u00C5", "A\u030A", true, true},
        {"\u2126", "\u03A9", true, true},        // ohm sign is a singleton of omega
        {"\uFB01", "fi", false, true},           // not canonical, but full folding expands it
        {"Stra\u00DFe", "STRASSE", false, true}, // full folding
        {"CAF\u00C9", "cafe\u0301", false, true},
        {"Abc", "abc", false, true},
        {"abc", "abd", false, false},
        {"cafe", "caf\u00E9", false, false}, // accents count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(Text::equalsNFC(c.a, c.b), c.nfcEqual);
        EXPECT_EQ(Text::caseInsensitiveEquals(c.a, c.b), c.caseInsensitiveEqual);
    }
    EXPECT_EQ(Text::normalizedNFC("cafe\u0301"), "caf\u00E9");
    // Folding ignores the locale: under Turkish rules "I" would not match "i".
    ScopedICULocale turkish("tr_TR");
    EXPECT_TRUE(Text::caseInsensitiveEquals("TITLE", "title"));
}

TEST(Text, localizedContainsIgnoresCaseByTheDefaultLocale) {
    struct Case {
        const char* text;
        const char* needle;
        bool contained;
    };
    const Case cases[] = {
        {"Hello World", "WORLD", true},
        {"Gro\u00DFe Stra\u00DFe", "STRASSE", true},
        {"cafe\u0301 noir", "CAF\u00C9", true},
        {"caf\u00E9", "cafe ", false},
        {"caf\u00E9", "CAFE", false}, // case is ignored, accents are not
        {"abc", "", false},
        {"", "a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.needle);
        EXPECT_EQ(Text::localizedCaseInsensitiveContains(c.text, c.needle), c.contained);
    }
    EXPECT_FALSE(Text::localizedCaseInsensitiveContains("D\u0130YARBAKIR", "diyarbak\u0131r"));
    ScopedICULocale turkish("tr_TR");
    EXPECT_TRUE(Text::localizedCaseInsensitiveContains("D\u0130YARBAKIR", "diyarbak\u0131r"));
}

TEST(Text, localizedOrderIgnoresCaseAndKeepsAccents) {
    EXPECT_EQ(Text::localizedCaseInsensitiveCompare("apple", "APPLE"), 0);
    EXPECT_LT(Text::localizedCaseInsensitiveCompare("apple", "Banana"), 0);
    EXPECT_GT(Text::localizedCaseInsensitiveCompare("zeta", "Alpha"), 0);
    EXPECT_NE(Text::localizedCaseInsensitiveCompare("resume", "r\u00E9sum\u00E9"), 0);

    // Byte order would put every capital first; equal-by-case names keep their order.
    std::vector<std::string> names{"beta", "Alpha", "alpha", "Gamma", "delta", "\u00C9cole"};
    std::stable_sort(names.begin(), names.end(), Text::LocalizedCaseInsensitiveLess{});
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha", "beta", "delta", "\u00C9cole", "Gamma"}));
}

TEST(Text, classifiesCharactersWithUnicodeMeaning) {
    struct Case {
        char32_t c;
        bool letter;
        bool number;
        bool lowercase;
        bool asciiDigit;
        bool asciiAlnum;
    };
    const Case cases[] = {
        {U'a', true, false, true, false, true},        {U'Z', true, false, false, false, true},
        {U'7', false, true, false, true, true},        {U'\u00DF', true, false, true, false, false}, // ß
        {U'\u0416', true, false, false, false, false},                                               // Ж
        {U'\u4E2D', true, false, false, false, false},                                               // 中
        {U'\u0663', false, true, false, false, false}, // Arabic-Indic three
        {U'\u00BD', false, true, false, false, false}, // ½
        {U'\u216B', true, true, false, false, false},  // Roman numeral twelve is alphabetic and numeric
        {U'_', false, false, false, false, false},     {U' ', false, false, false, false, false},
        {U'\uFF11', false, true, false, false, false}, // full-width one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.c));
        EXPECT_EQ(Text::isLetter(c.c), c.letter);
        EXPECT_EQ(Text::isNumber(c.c), c.number);
        EXPECT_EQ(Text::isLowercase(c.c), c.lowercase);
        EXPECT_EQ(Text::isASCIIDigit(c.c), c.asciiDigit);
        EXPECT_EQ(Text::isASCIIAlnum(c.c), c.asciiAlnum);
    }
}

} // namespace
} // namespace tw
