// Plan and window names as the coding-assistant services send them ("pro", "weekly_limit") made
// readable: each word begins with a capital and the rest is lower case.
#pragma once

#include <string>
#include <string_view>

namespace tw::detail {

// Words are separated by white space or line breaks, which are kept as they are; the first
// user-perceived character of each word is upper-cased and the rest lower-cased (root-locale rules).
std::string capitalizedWords(std::string_view text);

} // namespace tw::detail
