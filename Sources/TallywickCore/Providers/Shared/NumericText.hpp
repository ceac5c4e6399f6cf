// The form test for ids that a service numbers (projects, properties): digits in the Unicode sense,
// so the test agrees with what users of any script type as a number. Such ids still reach a request
// only through the address builder, which encodes everything outside plain ASCII.
#pragma once

#include <string_view>

namespace tw::detail {

// True when the text is not empty and every user-perceived character is a number (any numeric
// type: "7", "٣", "²", "½"), judged by its first code point. Invalid UTF-8 is not numeric.
bool isNumericText(std::string_view text);

} // namespace tw::detail
