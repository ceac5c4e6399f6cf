// The process environment, read once into a map that functions take as a parameter, so tests pass
// their own maps and never depend on the real HOME or on variables changed after start.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

using Environment = std::map<std::string, std::string>;

// The variables of this process, captured on first use (thread-safe); later changes are not seen.
const Environment& processEnvironment();

// True only when the variable is set to exactly "1".
bool flag(const Environment& environment, std::string_view name);
// True whenever the variable is set, even to the empty text.
bool present(const Environment& environment, std::string_view name);
// The value, absent when unset.
std::optional<std::string> value(const Environment& environment, std::string_view name);
// HOME when it is set and not empty, otherwise the home directory of the user database entry of
// this process's user; absent when neither gives a directory.
std::optional<std::filesystem::path> homeDirectory(const Environment& environment);

} // namespace tw
