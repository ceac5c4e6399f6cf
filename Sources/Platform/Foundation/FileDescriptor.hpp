// The one owner of a POSIX file descriptor: move-only, closed when it goes, with the two loops every
// reader and writer needs (write everything, read until full or the end) retried on EINTR.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <sys/types.h>

namespace tw::detail {

class FileDescriptor {
public:
    FileDescriptor() noexcept = default;
    // Takes ownership of `fd`; -1 (or any negative value) holds nothing.
    explicit FileDescriptor(int fd) noexcept
        : fd_(fd < 0 ? -1 : fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept
        : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // open(2) retried on EINTR. On failure the result holds nothing and errno tells why.
    static FileDescriptor open(const std::filesystem::path& path, int flags, mode_t mode = 0) noexcept;

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    // Gives the descriptor up without closing it (for an owner such as fdopendir that closes it itself).
    int release() noexcept;
    // Closes what is held and takes `fd`. errno is left as it was, so a caller can take a failed
    // open's result and still read why it failed.
    void reset(int fd = -1) noexcept;
    // Closes now and reports close's own result: 0, or its errno (0 when nothing was held).
    int close() noexcept;

    // Writes all of `bytes`; 0, or the errno of the write that failed.
    int writeAll(std::string_view bytes) const noexcept;
    // Reads at `offset` until `into` is full or the file ends (a file that shrank gives a short count);
    // absent, with errno set, when a read fails.
    std::optional<std::size_t> readFully(std::span<char> into, off_t offset) const noexcept;

private:
    int fd_ = -1;
};

} // namespace tw::detail
