// POSIX file helpers. Every descriptor is opened close-on-exec and closed by one owner; system call
// failures become FileError with the path and strerror text.
#include "Foundation/FileManager.hpp"

#include "CryptoKit/Random.hpp"
#include "Foundation/FileDescriptor.hpp"
#include "Foundation/SmallFile.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tw {
namespace {

constexpr const char* appGroupIdentifier = "K7WD2RLM5A.com.orvane.tallywick";
// Hex digits after ".tmp-" in the name of a temporary file of writeAtomically.
constexpr std::size_t temporarySuffixLength = 12;

using detail::FileDescriptor;

[[noreturn]] void fail(std::string_view action, const std::filesystem::path& path, int error) {
    throw FileError(std::string(action) + " " + path.string() + ": " + std::generic_category().message(error) + ".",
                    path, error);
}

std::atomic<int> armedStage{-1};
std::atomic<bool> armedFired{false};

bool injected(detail::FileFaults::Stage stage) {
    return detail::FileFaults::shouldFail(stage);
}

std::string hexOf(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        text += digits[static_cast<unsigned char>(c) >> 4];
        text += digits[static_cast<unsigned char>(c) & 15];
    }
    return text;
}

std::optional<std::string> nonEmpty(const Environment& environment, const std::string& name) {
    const auto it = environment.find(name);
    if (it == environment.end() || it->second.empty()) {
        return std::nullopt;
    }
    return it->second;
}

// HOME when it is set and non-empty, else the account's home from the password database. Same rule as
// homeDirectory(); kept here so this file does not wait on that one's implementation.
// An XDG base folder: the variable when it holds an absolute path (relative values are ignored, as the
// XDG rules say), else home + fallback.
std::optional<std::filesystem::path> xdgFolder(const Environment& environment, const std::string& name,
                                               const char* fallback) {
    if (auto value = nonEmpty(environment, name); value && value->front() == '/') {
        return std::filesystem::path(*value);
    }
    if (auto home = homeDirectory(environment)) {
        return *home / fallback;
    }
    return std::nullopt;
}

bool isDirectory(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

// The folder named by XDG_DOWNLOAD_DIR in a user-dirs.dirs text. Values are double-quoted, may start
// with "$HOME/", and escape characters with a backslash; one equal to the home folder means "not set".
std::optional<std::filesystem::path> downloadDirFromUserDirs(std::string_view text,
                                                             const std::optional<std::filesystem::path>& home) {
    constexpr std::string_view key = "XDG_DOWNLOAD_DIR=";
    std::optional<std::filesystem::path> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        if (!line.starts_with(key)) {
            continue;
        }
        std::string_view quoted = line.substr(key.size());
        if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') {
            continue;
        }
        quoted = quoted.substr(1, quoted.size() - 2);
        std::string value;
        for (std::size_t i = 0; i < quoted.size(); ++i) {
            if (quoted[i] == '\\' && i + 1 < quoted.size()) {
                ++i;
            }
            value += quoted[i];
        }
        // A later line overrides an earlier one, as when the file is sourced by a shell.
        found.reset();
        if (value.starts_with("$HOME/") && home) {
            const std::string rest = value.substr(6);
            if (!rest.empty() && rest != "/") {
                found = *home / rest;
            }
        } else if (value.starts_with('/')) {
            found = std::filesystem::path(value);
        }
    }
    return found;
}

} // namespace

void writeAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    using Stage = detail::FileFaults::Stage;
    const std::filesystem::path name = path.filename();
    if (name.empty() || name == "." || name == "..") {
        fail("Could not save", path, EISDIR);
    }
    const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";

    // A hidden name in the same folder, so the rename stays on one file system and cannot cross devices.
    std::filesystem::path temporary;
    FileDescriptor fd;
    for (int attempt = 0; !fd.valid(); ++attempt) {
        std::string suffix;
        try {
            suffix = hexOf(randomBytes(temporarySuffixLength / 2));
        } catch (const std::exception&) {
            // Callers handle FileError only; a failing random source is one more reason a save failed.
            fail("Could not save", path, EIO);
        }
        temporary = directory / ("." + name.string() + ".tmp-" + suffix);
        if (injected(Stage::open)) {
            fail("Could not save", path, EIO);
        }
        fd = FileDescriptor::open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (!fd.valid() && (errno != EEXIST || attempt >= 16)) {
            fail("Could not save", path, errno);
        }
    }

    const auto abandon = [&](int error) {
        fd.reset();
        ::unlink(temporary.c_str());
        fail("Could not save", path, error);
    };
    // The umask may have taken bits away at creation; the caller's mode is the one that counts.
    if (::fchmod(fd.get(), mode) != 0) {
        abandon(errno);
    }
    if (injected(Stage::write)) {
        abandon(EIO);
    }
    if (const int error = fd.writeAll(bytes)) {
        abandon(error);
    }
    if (injected(Stage::fsync)) {
        abandon(EIO);
    }
    if (::fsync(fd.get()) != 0) {
        abandon(errno);
    }
    if (const int error = fd.close()) {
        abandon(error);
    }
    if (injected(Stage::rename)) {
        abandon(EIO);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        abandon(errno);
    }
    // Makes the new name durable. The file is already in place, so a failure here (some file systems
    // refuse fsync on folders) does not turn a completed replacement into a reported failure.
    const FileDescriptor dir = FileDescriptor::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.valid()) {
        ::fsync(dir.get());
    }
}

void removeStaleTemporaries(const std::filesystem::path& path, double minimumAge) {
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") {
        return;
    }
    const std::string prefix = "." + name + ".tmp-";
    const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) {
        return;
    }
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    if (error) {
        return;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string candidate = entry.path().filename().string();
        if (candidate.size() != prefix.size() + temporarySuffixLength || !candidate.starts_with(prefix) ||
            !std::all_of(candidate.begin() + static_cast<std::ptrdiff_t>(prefix.size()), candidate.end(),
                         [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); })) {
            continue;
        }
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        const double age = static_cast<double>(now.tv_sec - info.st_mtim.tv_sec) +
                           static_cast<double>(now.tv_nsec - info.st_mtim.tv_nsec) / 1e9;
        if (age > minimumAge) {
            ::unlink(entry.path().c_str());
        }
    }
}

void createPrivateDirectories(const std::filesystem::path& path) {
    if (path.empty()) {
        fail("Could not create the folder", path, ENOENT);
    }
    if (isDirectory(path)) {
        return;
    }
    std::filesystem::path prefix;
    for (const auto& part : path) {
        prefix /= part;
        if (part.empty() || prefix == prefix.root_path()) {
            continue;
        }
        if (::mkdir(prefix.c_str(), 0700) == 0) {
            // Only what we create is made private; the umask must not leave it more open or less usable.
            if (::chmod(prefix.c_str(), 0700) != 0) {
                fail("Could not create the folder", prefix, errno);
            }
            continue;
        }
        const int error = errno;
        struct stat st {};
        if (error != EEXIST) {
            fail("Could not create the folder", prefix, error);
        }
        if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            fail("Could not create the folder", prefix, ENOTDIR);
        }
    }
}

void appendLine(const std::filesystem::path& path, std::string_view line, mode_t mode) {
    FileDescriptor fd;
    // Tell "created now" apart from "already there": only a file we create gets the caller's mode.
    for (int attempt = 0; !fd.valid(); ++attempt) {
        fd = FileDescriptor::open(path, O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd.valid()) {
            if (::fchmod(fd.get(), mode) != 0) {
                fail("Could not append to", path, errno);
            }
            break;
        }
        if (errno != EEXIST) {
            fail("Could not append to", path, errno);
        }
        fd = FileDescriptor::open(path, O_RDWR | O_APPEND | O_CLOEXEC);
        if (!fd.valid() && (errno != ENOENT || attempt >= 4)) {
            fail("Could not append to", path, errno);
        }
    }
    // The lock covers "look at the last byte, then write", so two appenders cannot both add the repair LF.
    int locked;
    do {
        locked = ::flock(fd.get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        fail("Could not append to", path, errno);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        fail("Could not append to", path, errno);
    }
    std::string record;
    record.reserve(line.size() + 2);
    if (st.st_size > 0) {
        char last = '\n';
        if (::pread(fd.get(), &last, 1, st.st_size - 1) != 1) {
            fail("Could not append to", path, errno != 0 ? errno : EIO);
        }
        if (last != '\n') {
            record += '\n';
        }
    }
    record += line;
    if (!line.ends_with('\n')) {
        record += '\n';
    }
    if (injected(detail::FileFaults::Stage::append)) {
        fail("Could not append to", path, EIO);
    }
    if (const int error = fd.writeAll(record)) {
        fail("Could not append to", path, error);
    }
}

std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t maxBytes) {
    detail::SmallFile file = detail::SmallFile::open(path);
    if (file.error() == ENOENT) {
        return std::nullopt;
    }
    if (file.error() != 0) {
        fail("Could not read", path, file.error());
    }
    auto bytes = file.read(maxBytes);
    if (!bytes) {
        fail("Could not read", path, file.error());
    }
    return bytes;
}

std::optional<std::filesystem::path> configurationDirectory(const Environment& environment) {
    if (auto configured = nonEmpty(environment, "TALLYWICK_CONFIG_DIR")) {
        std::filesystem::path directory(*configured);
        if (directory.is_relative()) {
            std::error_code error;
            auto absolute = std::filesystem::absolute(directory, error);
            if (!error) {
                directory = std::move(absolute);
            }
        }
        return directory;
    }
    if (auto configHome = xdgFolder(environment, "XDG_CONFIG_HOME", ".config")) {
        return *configHome / "tallywick";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> appGroupContainer(const Environment& environment) {
    const auto dataHome = xdgFolder(environment, "XDG_DATA_HOME", ".local/share");
    if (!dataHome) {
        return std::nullopt;
    }
    const std::filesystem::path container = *dataHome / "tallywick" / appGroupIdentifier;
    try {
        createPrivateDirectories(container);
    } catch (const FileError&) {
        return std::nullopt;
    }
    return container;
}

std::filesystem::path downloadsDirectory(const Environment& environment) {
    const auto home = homeDirectory(environment);
    if (const auto configHome = xdgFolder(environment, "XDG_CONFIG_HOME", ".config")) {
        std::optional<std::string> text;
        try {
            text = readFile(*configHome / "user-dirs.dirs", 64 * 1024);
        } catch (const FileError&) {
            // An unreadable settings file names no folder; fall through to the defaults.
        }
        if (text) {
            // The home folder itself named there means the download folder was removed: not set.
            std::error_code ignored;
            if (auto named = downloadDirFromUserDirs(*text, home);
                named && isDirectory(*named) && !(home && std::filesystem::equivalent(*named, *home, ignored))) {
                return *named;
            }
        }
    }
    if (home && isDirectory(*home / "Downloads")) {
        return *home / "Downloads";
    }
    // Never a temporary folder: the report has to outlast the next start, and the home folder is
    // where the user looks next.
    if (home) {
        return *home;
    }
    throw FileError("Could not find a folder for the report: this user has no home folder.", {}, ENOENT);
}

namespace detail {

FileFaults::ScopedFailure::ScopedFailure(Stage stage) {
    armedFired.store(false);
    armedStage.store(static_cast<int>(stage));
}

FileFaults::ScopedFailure::~ScopedFailure() {
    armedStage.store(-1);
}

bool FileFaults::ScopedFailure::fired() const noexcept {
    return armedFired.load();
}

bool FileFaults::shouldFail(Stage stage) noexcept {
    int expected = static_cast<int>(stage);
    if (armedStage.load(std::memory_order_relaxed) != expected || !armedStage.compare_exchange_strong(expected, -1)) {
        return false;
    }
    armedFired.store(true);
    return true;
}

} // namespace detail

} // namespace tw
