// Reads the small files other local programs keep their sign-in in, without ever mapping them and
// without reading something far too large to be one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tw::detail {

// The whole regular file, read with fstat and pread; absent when it cannot be opened or read, is
// not a regular file, or is larger than `maximumBytes`.
std::optional<std::string> readSmallFile(const std::filesystem::path& path, int64_t maximumBytes = 1 << 20);

} // namespace tw::detail
