// Text helpers on ICU. ICU service objects (break iterators, collators) are not thread-safe, so each
// thread clones its own from one prototype built on first use.
#include "Foundation/Text.hpp"

#include "Foundation/ICUText.hpp"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace tw {
namespace {

// Counts, cuts, trims, changes case, normalises and compares UTF-8 text. The decoder below drives
// validation, repair, code points and trimming, while ICU supplies character properties, cluster
// boundaries, case mapping, normalisation and collation. Several functions answer pure ASCII input
// directly and convert to ICU's UTF-16 strings only for the rest. Equality and search first bring
// both sides to one composed form, folded where case is ignored, and then compare plainly.
constexpr char32_t replacementCharacter = 0xFFFD;

// One step of strict UTF-8 decoding (Unicode table 3-7). On an ill-formed sequence it consumes the
// maximal subpart (at least one byte) and reports U+FFFD with `valid` false.
struct Decoded {
    char32_t scalar;
    // Bytes consumed, at least 1 even for an ill-formed sequence, so loops that advance by it end.
    size_t length;
    bool valid;
};

// Needs `i` below the size of `s`. The bytes E2 82 41 give an invalid result of length 2, so the
// next call starts at 41 and the "A" survives.
Decoded decodeOne(std::string_view s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        return {b0, 1, true};
    }
    size_t need = 0;
    char32_t value = 0;
    // These bounds apply to the second byte only; later bytes may be anything from 80 to BF.
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        value = b0 & 0x0F;
        if (b0 == 0xE0) {
            // A lower second byte would be an overlong form of a scalar below U+0800.
            lo = 0xA0;
        } else if (b0 == 0xED) {
            hi = 0x9F; // no surrogates
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        value = b0 & 0x07;
        if (b0 == 0xF0) {
            // A lower second byte would be an overlong form of a scalar below U+10000.
            lo = 0x90;
        } else if (b0 == 0xF4) {
            // A higher second byte would go past U+10FFFF, the last code point.
            hi = 0x8F;
        }
    } else {
        // A stray continuation byte, C0, C1 or F5 to FF: none can begin a sequence, so just this
        // byte is used up.
        return {replacementCharacter, 1, false};
    }
    size_t consumed = 1;
    for (size_t k = 0; k < need; ++k) {
        if (i + consumed >= s.size()) {
            // The text ends inside a sequence; the bytes present count as one error.
            return {replacementCharacter, consumed, false};
        }
        const unsigned char b = byte(i + consumed);
        const unsigned char low = k == 0 ? lo : 0x80;
        const unsigned char high = k == 0 ? hi : 0xBF;
        if (b < low || b > high) {
            return {replacementCharacter, consumed, false};
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC, the euro
        // sign.
        value = (value << 6) | (b & 0x3F);
        ++consumed;
    }
    return {value, consumed, true};
}

// Expects a scalar value and does not check: a surrogate would come out as three ill-formed bytes.
// `fromCodePoint` filters its input with `isScalar` for this reason.
void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isScalar(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

using detail::unicode;
using detail::utf8;

// The root locale keeps cluster boundaries the same for every user. All walks on a thread share
// one iterator and its position, so one walk must finish before the next begins.
icu::BreakIterator& characterIterator() {
    static const std::unique_ptr<icu::BreakIterator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(it) : nullptr;
    }();
    thread_local const std::unique_ptr<icu::BreakIterator> local(prototype ? prototype->clone() : nullptr);
    if (!local) {
        // Only when ICU's data is missing, which the build does not allow.
        std::abort();
    }
    return *local;
}

// The first `limit` grapheme clusters of `text`: how many there were and the byte offset at which
// the last of them ends. Nothing when ICU cannot take the text.
struct ClusterWalk {
    size_t count = 0;
    size_t end = 0;
};

ClusterWalk walkCharacters(std::string_view text, size_t limit) {
    const detail::UTF8Text ut(text);
    if (ut.get() == nullptr) {
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::BreakIterator& it = characterIterator();
    it.setText(ut.get(), status);
    ClusterWalk walk;
    // If ICU refuses the text the walk stays at zero, which callers see as no characters and an
    // empty prefix.
    if (U_SUCCESS(status)) {
        it.first();
        int32_t next = 0;
        // The limit is tested before the iterator moves. For "e", U+0301 and "x" with a limit of
        // 1, the walk stops with a count of 1 and an end of 3 bytes.
        while (walk.count < limit && (next = it.next()) != icu::BreakIterator::DONE) {
            walk.end = static_cast<size_t>(next);
            ++walk.count;
        }
    }
    // Detach the iterator from the UText before it is closed.
    it.setText(icu::UnicodeString());
    return walk;
}

// Byte offset at which the first `count` grapheme clusters end.
size_t characterBoundary(std::string_view text, size_t count) {
    if (text.empty() || count == 0) {
        return 0;
    }
    // With fewer than `count` clusters, this is the end of the last one, so the prefix is the
    // whole text.
    return walkCharacters(text, count).end;
}

// Ill-formed bytes stop the trimming at either end and are kept. If the first loop consumes
// everything, the second does not run and the result is empty.
template <typename Predicate> std::string trimBy(std::string_view text, Predicate inSet) {
    size_t begin = 0;
    while (begin < text.size()) {
        const Decoded d = decodeOne(text, begin);
        if (!d.valid || !inSet(d.scalar)) {
            break;
        }
        begin += d.length;
    }
    size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last sequence: at most four bytes back to a lead byte.
        size_t start = end - 1;
        while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        const Decoded d = decodeOne(text, start);
        // The sequence must end exactly at `end`. In "a" followed by a stray 80, the step back
        // reaches "a", whose length of 1 falls short of `end`, so the stray byte stays.
        if (!d.valid || start + d.length != end || !inSet(d.scalar)) {
            break;
        }
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

// ICU owns this shared instance, so it is handed out by reference and must not be deleted.
const icu::Normalizer2& nfc() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || n == nullptr) {
        std::abort();
    }
    return *n;
}

icu::UnicodeString normalized(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = nfc().normalize(text, status);
    // On failure the text goes on unnormalised, so comparisons still work but may tell equivalent
    // spellings apart.
    return U_SUCCESS(status) ? out : text;
}

// Case folding, then canonical composition, so equivalent spellings fold to one text. Folding goes
// first: decomposing "İ" before a Turkic fold would leave a stray combining dot.
icu::UnicodeString folded(std::string_view text, uint32_t options) {
    icu::UnicodeString u = unicode(text);
    u.foldCase(options);
    return normalized(u);
}

// Asked anew for each search, unlike the collator below, which keeps the locale it was built with.
bool defaultLocaleUsesTurkicI() {
    const std::string_view language = icu::Locale::getDefault().getLanguage();
    return language == "tr" || language == "az";
}

// The default locale is read once, when the prototype is built; later changes to it have no effect
// here. Null when ICU gives no collator, and the caller must then order the texts itself.
icu::Collator* caseInsensitiveCollator() {
    static const std::unique_ptr<icu::Collator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The POSIX locale's collation orders by code point, so case would still count there; the
        // root order is what a user of the C locale expects.
        const icu::Locale& preferred = icu::Locale::getDefault();
        const icu::Locale locale =
            std::string_view(preferred.getVariant()) == "POSIX" ? icu::Locale::getRoot() : preferred;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !c) {
            return std::unique_ptr<icu::Collator>();
        }
        // Secondary strength compares letters and accents but not case: "a" equals "A", yet
        // differs from "á".
        c->setStrength(icu::Collator::SECONDARY);
        return c;
    }();
    thread_local const std::unique_ptr<icu::Collator> local(prototype ? prototype->clone() : nullptr);
    return local.get();
}

} // namespace

size_t Text::characterCount(std::string_view text) {
    if (Text::isASCII(text)) {
        // Every ASCII byte is its own cluster, except CR LF which is one.
        size_t count = text.size();
        // "a", CR, LF, "b" is 4 bytes and 3 clusters. Writing the bound as `i + 1` keeps empty
        // text from wrapping below zero.
        for (size_t i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == '\r' && text[i + 1] == '\n') {
                --count;
            }
        }
        return count;
    }
    return walkCharacters(text, std::numeric_limits<size_t>::max()).count;
}

std::string Text::prefixCharacters(std::string_view text, size_t count) {
    return std::string(text.substr(0, characterBoundary(text, count)));
}

std::string Text::firstCharacter(std::string_view text) {
    return prefixCharacters(text, 1);
}

bool Text::isWhitespaceOrNewline(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}

bool Text::isWhitespace(char32_t c) {
    // Takes in the no-break space, but not line feed, carriage return or the line separator
    // U+2028, which `isWhitespaceOrNewline` accepts.
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::string Text::trimmed(std::string_view text) {
    return trimBy(text, isWhitespaceOrNewline);
}

std::string Text::trimmedWhitespaces(std::string_view text) {
    return trimBy(text, isWhitespace);
}

// Bytes of multi-byte sequences are all 80 or above, so non-ASCII text passes through unchanged.
std::string Text::asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        if (ch >= 'A' && ch <= 'Z') {
            ch = static_cast<char>(ch - 'A' + 'a');
        }
    }
    return out;
}

std::string Text::asciiUppercased(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        if (ch >= 'a' && ch <= 'z') {
            ch = static_cast<char>(ch - 'a' + 'A');
        }
    }
    return out;
}

std::string Text::lowercased(std::string_view text) {
    if (isASCII(text)) {
        return asciiLowercased(text);
    }
    icu::UnicodeString u = unicode(text);
    // The root locale maps "I" to "i" even for a Turkish user, which agrees with the ASCII path
    // above.
    u.toLower(icu::Locale::getRoot());
    return utf8(u);
}

std::string Text::uppercased(std::string_view text) {
    if (isASCII(text)) {
        return asciiUppercased(text);
    }
    icu::UnicodeString u = unicode(text);
    // Full case mapping can change the length: "ß" becomes "SS".
    u.toUpper(icu::Locale::getRoot());
    return utf8(u);
}

bool Text::isValidUTF8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const Decoded d = decodeOne(bytes, i);
        if (!d.valid) {
            return false;
        }
        i += d.length;
    }
    return true;
}

std::string Text::decodingReplacingInvalid(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const Decoded d = decodeOne(bytes, i);
        if (d.valid) {
            out.append(bytes.substr(i, d.length));
        } else {
            // One U+FFFD stands for each ill-formed subpart, not each byte: E2 82 41 becomes EF BF
            // BD 41. A single bad byte grows to three, so the reserved size is only a starting
            // point.
            appendUTF8(out, replacementCharacter);
        }
        i += d.length;
    }
    return out;
}

std::string Text::decodingReplacingInvalid(std::span<const uint8_t> bytes) {
    return decodingReplacingInvalid(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::u32string Text::codePoints(std::string_view text) {
    std::u32string out;
    // Each scalar uses at least one byte, so the byte count is an upper bound.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const Decoded d = decodeOne(text, i);
        out.push_back(d.scalar);
        i += d.length;
    }
    return out;
}

std::string Text::fromCodePoint(char32_t c) {
    std::string out;
    appendUTF8(out, isScalar(c) ? c : replacementCharacter);
    return out;
}

std::string Text::normalizedNFC(std::string_view text) {
    if (isASCII(text)) {
        return std::string(text);
    }
    return utf8(normalized(unicode(text)));
}

bool Text::equalsNFC(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    // ASCII is already in composed form, so two different ASCII texts cannot be equivalent.
    if (isASCII(a) && isASCII(b)) {
        return false;
    }
    // "é" as one scalar and as "e" with U+0301 compose to the same text and so are equal.
    return normalized(unicode(a)) == normalized(unicode(b));
}

bool Text::caseInsensitiveEquals(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    if (isASCII(a) && isASCII(b)) {
        return asciiLowercased(a) == asciiLowercased(b);
    }
    // Uses the default folding whatever the user's locale, so the answer is the same everywhere;
    // "straße" equals "STRASSE".
    return folded(a, U_FOLD_CASE_DEFAULT) == folded(b, U_FOLD_CASE_DEFAULT);
}

bool Text::localizedCaseInsensitiveContains(std::string_view text, std::string_view needle) {
    // An empty needle matches nothing, not even empty text.
    if (needle.empty()) {
        return false;
    }
    const uint32_t options = defaultLocaleUsesTurkicI() ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
    // Both sides must be folded with the same options. Composition joins a letter to its accent,
    // so "e" is not found in "é".
    return folded(text, options).indexOf(folded(needle, options)) >= 0;
}

int Text::localizedCaseInsensitiveCompare(std::string_view a, std::string_view b) {
    icu::Collator* collator = caseInsensitiveCollator();
    if (collator != nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r =
            collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                  icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status)) {
            // Zero means equal under the collator, not identical: texts that differ only in case
            // give 0.
            return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
        }
    }
    // Without collation data, fall back to folded code-point order.
    const icu::UnicodeString fa = folded(a, U_FOLD_CASE_DEFAULT);
    const icu::UnicodeString fb = folded(b, U_FOLD_CASE_DEFAULT);
    // Code-point order puts characters above U+FFFF last; comparing UTF-16 units would sort their
    // surrogates before U+E000.
    return fa.compareCodePointOrder(fb) < 0 ? -1 : (fa == fb ? 0 : 1);
}

bool Text::isLetter(char32_t c) {
    // Wider than the letter categories: Roman numeral signs such as U+2160 count as well.
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool Text::isNumber(char32_t c) {
    // Any numeric type counts, so "½" and the ideograph "一" are numbers here; the latter is also a
    // letter to `isLetter`.
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool Text::isLowercase(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE) != 0;
}

bool Text::isUppercase(char32_t c) {
    // Titlecase digraphs such as U+01C5 are neither uppercase nor lowercase, so one test is not
    // the negation of the other.
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE) != 0;
}

} // namespace tw
