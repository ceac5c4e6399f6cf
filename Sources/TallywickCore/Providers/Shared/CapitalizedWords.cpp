// Word-by-word capitals over code points, so separators and non-ASCII letters survive intact.
#include "Providers/Shared/CapitalizedWords.hpp"

#include "Foundation/Text.hpp"

namespace tw::detail {

// Gathers code points into a word and, at each white-space character and at the end of the text,
// writes that word out with its case changed.
std::string capitalizedWords(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::string word;
    auto flush = [&] {
        if (!word.empty()) {
            // The first character can take several bytes, so the rest of the word starts at its
            // size, not at 1.
            const std::string first = Text::firstCharacter(word);
            result += Text::uppercased(first);
            result += Text::lowercased(std::string_view(word).substr(first.size()));
            word.clear();
        }
    };
    for (const char32_t c : Text::codePoints(text)) {
        // Nothing else ends a word: "weekly_limit" becomes "Weekly_limit".
        if (Text::isWhitespaceOrNewline(c)) {
            flush();
            result += Text::fromCodePoint(c);
        } else {
            word += Text::fromCodePoint(c);
        }
    }
    // Without this a last word with no white space after it would be lost.
    flush();
    return result;
}

} // namespace tw::detail
