// The form test for account ids that go into a request path: letters and numbers only, in the
// Unicode sense, so that no separator, blank or punctuation reaches the path.
#pragma once

#include <string_view>

namespace tw::detail {

// True when every user-perceived character is a letter (Alphabetic) or a number (any numeric
// type), judged by its first code point; true for the empty text. Invalid UTF-8 is neither.
bool isLettersAndNumbers(std::string_view text);

} // namespace tw::detail
