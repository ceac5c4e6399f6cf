// One open, one fstat, then reads from the start until the cap or the end of the file.
#include "Foundation/SmallFile.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace tw::detail {

SmallFile SmallFile::open(const std::filesystem::path& path, int extraFlags) {
    SmallFile file;
    file.fd_ = FileDescriptor::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | extraFlags);
    if (!file.fd_.valid()) {
        file.error_ = errno;
        return file;
    }
    struct stat st {};
    if (::fstat(file.fd_.get(), &st) != 0) {
        file.error_ = errno;
    } else if (!S_ISREG(st.st_mode)) {
        file.error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else {
        file.size_ = static_cast<int64_t>(std::max<off_t>(st.st_size, 0));
        return file;
    }
    file.fd_.reset();
    return file;
}

std::optional<std::string> SmallFile::read(std::size_t limit) {
    if (!fd_.valid()) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.resize(std::min<std::size_t>(limit, static_cast<std::size_t>(size_)));
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() >= limit) {
                break;
            }
            bytes.resize(std::min(limit, std::max<std::size_t>(bytes.size() * 2, 4096)));
        }
        const std::size_t wanted = bytes.size() - filled;
        const auto got = fd_.readFully({bytes.data() + filled, wanted}, static_cast<off_t>(filled));
        if (!got) {
            error_ = errno;
            return std::nullopt;
        }
        filled += *got;
        if (*got < wanted) {
            break; // the end of the file
        }
    }
    bytes.resize(filled);
    return bytes;
}

std::optional<std::string> readSmallFile(const std::filesystem::path& path, int64_t maximumBytes) {
    SmallFile file = SmallFile::open(path, O_NOCTTY);
    if (file.error() != 0 || file.size() > maximumBytes) {
        return std::nullopt;
    }
    // No more than fstat gave: the file is taken as it stood when it was opened.
    return file.read(static_cast<std::size_t>(file.size()));
}

} // namespace tw::detail
