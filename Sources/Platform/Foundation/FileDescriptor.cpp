// Descriptor ownership and the EINTR-safe read and write loops behind every file helper.
#include "Foundation/FileDescriptor.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace tw::detail {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        reset(other.release());
    }
    return *this;
}

FileDescriptor FileDescriptor::open(const std::filesystem::path& path, int flags, mode_t mode) noexcept {
    int fd;
    do {
        fd = ::open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return FileDescriptor(fd);
}

int FileDescriptor::release() noexcept {
    return std::exchange(fd_, -1);
}

void FileDescriptor::reset(int fd) noexcept {
    const int saved = errno;
    close();
    fd_ = fd < 0 ? -1 : fd;
    errno = saved;
}

int FileDescriptor::close() noexcept {
    const int fd = std::exchange(fd_, -1);
    // Not retried on EINTR: on Linux the descriptor is gone either way, and a retry could close a
    // descriptor another thread has just been given.
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
}

int FileDescriptor::writeAll(std::string_view bytes) const noexcept {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

std::optional<std::size_t> FileDescriptor::readFully(std::span<char> into, off_t offset) const noexcept {
    std::size_t held = 0;
    while (held < into.size()) {
        const ssize_t n = ::pread(fd_, into.data() + held, into.size() - held, offset + static_cast<off_t>(held));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        held += static_cast<std::size_t>(n);
    }
    return held;
}

} // namespace tw::detail
