// Helpers the fuzz targets share: the input as text, a private scratch folder for targets that
// read files, and the one way a target reports an invariant that does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace tw::fuzz {

inline std::string_view text(const uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process's own under the system's temporary folder, made once and reused by every
// input (each target writes the same few file names there).
std::filesystem::path scratchFolder();

// Stops the run as a finding: an invariant the production code relies on failed for this input.
[[noreturn]] inline void finding(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

} // namespace tw::fuzz
