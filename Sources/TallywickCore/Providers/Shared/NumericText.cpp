// Character-by-character numeric test.
#include "Providers/Shared/NumericText.hpp"

#include "Foundation/Text.hpp"

#include <string>

namespace tw::detail {

// Walks the text one character at a time and stops at the first that is not a number. Empty text
// is refused up front, because the loop would otherwise run zero times and report true.
bool isNumericText(std::string_view text) {
    if (text.empty() || !Text::isValidUTF8(text)) {
        return false;
    }
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::string character = Text::firstCharacter(rest);
        if (character.empty()) {
            return false;
        }
        const std::u32string scalars = Text::codePoints(character);
        if (scalars.empty() || !Text::isNumber(scalars.front())) {
            return false;
        }
        // Removing the whole character's bytes skips any combining marks along with their base.
        rest.remove_prefix(character.size());
    }
    return true;
}

} // namespace tw::detail
