// The one reader of small whole files (configuration, stores, sign-in files of other programs):
// opened so that nothing placed at the path can hang the caller, checked to be a regular file, read
// in full up to a cap with plain reads (never a memory map, so a file that shrinks while it is read
// gives a short read rather than a fault).
#pragma once

#include "Foundation/FileDescriptor.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tw::detail {

class SmallFile {
public:
    // Opens `path` read-only, close-on-exec and non-blocking (so a named pipe or a device in the
    // file's place opens at once and is then refused instead of waiting for a writer), with
    // `extraFlags` added, and checks that it is a regular file.
    static SmallFile open(const std::filesystem::path& path, int extraFlags = 0);

    // 0 when the file is open and regular; otherwise the errno of the open or fstat that failed,
    // EISDIR for a folder, EINVAL for any other kind of file.
    int error() const noexcept { return error_; }
    // The size fstat gave when the file was opened (0 unless it opened).
    int64_t size() const noexcept { return size_; }

    // Reads from the start until `limit` bytes are held or the file ends. The size from open is
    // only a hint: the file may have grown or shrunk since. Absent when the file did not open or a
    // read fails; error() then tells why.
    std::optional<std::string> read(std::size_t limit);

private:
    FileDescriptor fd_;
    int error_ = 0;
    int64_t size_ = 0;
};

// The whole regular file of at most `maximumBytes` bytes; absent when it cannot be opened or read,
// is not a regular file, or is larger. For files other programs keep, where any of those means
// "not there".
std::optional<std::string> readSmallFile(const std::filesystem::path& path, int64_t maximumBytes = 1 << 20);

} // namespace tw::detail
