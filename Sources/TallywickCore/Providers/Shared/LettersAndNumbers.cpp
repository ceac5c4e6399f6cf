// Character-by-character letter-or-number test.
#include "Providers/Shared/LettersAndNumbers.hpp"

#include "Foundation/Text.hpp"

#include <string>

namespace tw::detail {

bool isLettersAndNumbers(std::string_view text) {
    if (!Text::isValidUTF8(text)) {
        return false;
    }
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::string character = Text::firstCharacter(rest);
        if (character.empty()) {
            return false;
        }
        // A character is a letter or number when its base is: an accent that follows keeps "é" a letter.
        const std::u32string scalars = Text::codePoints(character);
        if (scalars.empty() || !(Text::isLetter(scalars.front()) || Text::isNumber(scalars.front()))) {
            return false;
        }
        rest.remove_prefix(character.size());
    }
    return true;
}

} // namespace tw::detail
