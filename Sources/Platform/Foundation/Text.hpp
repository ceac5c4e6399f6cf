// Unicode-aware text helpers on ICU: user-perceived characters, the two trim sets, case mapping,
// equality and ordering of user text, character classes, and UTF-8 validation. Everything here is
// independent of the C locale; only the functions called "localized" consult ICU's default locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct Text {
    // --- User-perceived characters (extended grapheme clusters) ---
    static size_t characterCount(std::string_view text);
    // The first `count` characters, whole clusters only; the whole text when it is shorter.
    static std::string prefixCharacters(std::string_view text, size_t count);
    // The first character, "" for the empty text.
    static std::string firstCharacter(std::string_view text);

    // --- Trimming ---
    // Both ends, by the Unicode White_Space property (spaces, tabs, line breaks, NBSP, U+3000 ...).
    static std::string trimmed(std::string_view text);
    // Both ends, by spaces (category Zs) and TAB only; line breaks stay.
    static std::string trimmedWhitespaces(std::string_view text);
    static bool isWhitespaceOrNewline(char32_t c); // White_Space
    static bool isWhitespace(char32_t c);          // Zs or TAB

    // --- Case ---
    // Full Unicode mapping with root-locale rules ("ß" upper-cases to "SS"; the Turkish dotless i
    // rules never apply, whatever the user's locale). ASCII text takes a fast path.
    static std::string lowercased(std::string_view text);
    static std::string uppercased(std::string_view text);
    // Only A-Z and a-z change; every other byte is kept.
    static std::string asciiLowercased(std::string_view text);
    static std::string asciiUppercased(std::string_view text);

    // --- UTF-8 ---
    static bool isValidUTF8(std::string_view bytes);
    // Each maximal ill-formed subsequence becomes one U+FFFD, so a truncated tail gives exactly one.
    static std::string decodingReplacingInvalid(std::string_view bytes);
    static std::string decodingReplacingInvalid(std::span<const uint8_t> bytes);
    // The code points of the text; ill-formed sequences read as U+FFFD as above.
    static std::u32string codePoints(std::string_view text);
    static std::string fromCodePoint(char32_t c); // UTF-8 of one scalar; U+FFFD for a non-scalar

    // --- Equality and order of user text ---
    static std::string normalizedNFC(std::string_view text);
    // Canonical equivalence: "é" precomposed equals "e" + U+0301.
    static bool equalsNFC(std::string_view a, std::string_view b);
    // Full case folding (locale-free) and canonical equivalence: "STRASSE" equals "straße".
    static bool caseInsensitiveEquals(std::string_view a, std::string_view b);
    // Case-insensitive substring test with the default locale's case rules. The empty needle is
    // never contained.
    static bool localizedCaseInsensitiveContains(std::string_view text, std::string_view needle);
    // Collation order of the default locale ignoring case (accents still count): <0, 0, >0.
    static int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);
    // Comparator for std::stable_sort with the order above.
    struct LocalizedCaseInsensitiveLess {
        bool operator()(std::string_view a, std::string_view b) const {
            return localizedCaseInsensitiveCompare(a, b) < 0;
        }
    };

    // --- Character classes with Unicode meaning (one scalar) ---
    static bool isLetter(char32_t c);    // Alphabetic
    static bool isNumber(char32_t c);    // any numeric type: digits, "½", "Ⅻ"
    static bool isLowercase(char32_t c); // Lowercase property
    static bool isUppercase(char32_t c); // Uppercase property

    // --- ASCII classes, never the C locale's ---
    static constexpr bool isASCIIDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
    static constexpr bool isASCIILetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
    static constexpr bool isASCIIAlnum(char32_t c) { return isASCIIDigit(c) || isASCIILetter(c); }
    static constexpr bool isASCIIHexDigit(char32_t c) {
        return isASCIIDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
    }
    static constexpr bool isASCIIUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
    static constexpr bool isASCIILower(char32_t c) { return c >= U'a' && c <= U'z'; }
    static constexpr bool isASCII(std::string_view text) {
        for (const char ch : text) {
            if (static_cast<unsigned char>(ch) >= 0x80) {
                return false;
            }
        }
        return true;
    }
};

} // namespace tw
