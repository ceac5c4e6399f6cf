// One open, one fstat, then pread until the size is read or the file ends early.
#include "Providers/Shared/SmallFile.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::detail {

std::optional<std::string> readSmallFile(const std::filesystem::path& path, int64_t maximumBytes) {
    // Non-blocking, so that a named pipe or a device in the file's place is opened at once and then
    // refused by the regular-file test instead of holding the caller until someone writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::string> contents;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maximumBytes) {
        std::string bytes(static_cast<size_t>(st.st_size), '\0');
        size_t held = 0;
        bool failed = false;
        while (held < bytes.size()) {
            const ssize_t got = ::pread(fd, bytes.data() + held, bytes.size() - held, static_cast<off_t>(held));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                failed = got < 0;
                break;
            }
            held += static_cast<size_t>(got);
        }
        if (!failed) {
            bytes.resize(held);
            contents = std::move(bytes);
        }
    }
    ::close(fd);
    return contents;
}

} // namespace tw::detail
