// Finding and ending stale widget processes through /proc.
#include "Shell/StaleWidget.hpp"

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <system_error>

namespace tw {

namespace {

// Resolves symbolic links as far as the path exists; if that fails, the path is compared as given,
// with only its dots and doubled slashes tidied.
std::string normal(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return (error ? path : resolved).lexically_normal().string();
}

} // namespace

std::optional<double> StaleWidget::modificationTime(const std::filesystem::path& executable) {
    struct stat info {};
    if (::stat(executable.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // Joins whole seconds and nanoseconds: 100 s and 500000000 ns give 100.5.
    return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

// Only the installed path is looked up on disk. The link text is tidied lexically, since it may
// name a file that has since been replaced.
bool StaleWidget::runs(std::string_view exeLink, const std::filesystem::path& installed) {
    constexpr std::string_view deleted = " (deleted)";
    if (exeLink.ends_with(deleted)) {
        exeLink.remove_suffix(deleted.size());
    }
    if (exeLink.empty()) {
        return false;
    }
    return std::filesystem::path(exeLink).lexically_normal().string() == normal(installed);
}

int StaleWidget::end(const std::filesystem::path& installed, const std::filesystem::path& procRoot) {
    std::error_code error;
    std::filesystem::directory_iterator entries(procRoot, error);
    if (error) {
        return 0;
    }
    const uid_t me = ::getuid();
    const pid_t self = ::getpid();
    int ended = 0;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        pid_t pid = 0;
        // The whole name must be a number: "412" passes, "41a" stops early and "self" does not
        // parse.
        const auto [stop, parse] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (parse != std::errc() || stop != name.data() + name.size() || pid <= 0 || pid == self) {
            continue;
        }
        struct stat info {};
        // A process that ended since the listing fails here and is passed over.
        if (::stat(entry.path().c_str(), &info) != 0 || info.st_uid != me) {
            continue;
        }
        std::error_code linkError;
        const std::filesystem::path exe = std::filesystem::read_symlink(entry.path() / "exe", linkError);
        if (linkError || !runs(exe.string(), installed)) {
            continue;
        }
        // Counts signals accepted, not exits: the process may still be running when this returns.
        if (::kill(pid, SIGTERM) == 0) {
            ++ended;
        }
    }
    return ended;
}

} // namespace tw
