// Crash-report listing, environment description and the report's file, on POSIX and the XDG folders.
#include "DiagnosticExport.hpp"

#include "Foundation/FileManager.hpp"
#include "Foundation/Text.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace tw {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

struct Entry {
    std::string name;
    std::optional<struct timespec> modified;
};

bool newer(const Entry& a, const Entry& b) {
    // An entry without a readable date counts as the most distant past.
    if (!a.modified || !b.modified) {
        return a.modified.has_value() && !b.modified.has_value();
    }
    if (a.modified->tv_sec != b.modified->tv_sec) {
        return a.modified->tv_sec > b.modified->tv_sec;
    }
    return a.modified->tv_nsec > b.modified->tv_nsec;
}

// The crash report's text, or absent when it is not UTF-8. A read stopped at the cap may end inside a
// character; that cut character becomes U+FFFD, so the text stays valid and still reads as longer
// than the renderer's limit.
std::optional<std::string> crashText(std::string bytes) {
    if (bytes.size() >= DiagnosticExport::crashReadLimit) {
        // The last character starts at the last byte that is not a continuation byte (10xxxxxx).
        std::size_t start = bytes.size();
        while (start > 0 && bytes.size() - start < 4 && (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80) {
            --start;
        }
        if (start > 0) {
            --start;
            const auto lead = static_cast<unsigned char>(bytes[start]);
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (start + length > bytes.size()) {
                bytes.resize(start);
                bytes += "\xEF\xBF\xBD";
            }
        }
    }
    if (!Text::isValidUTF8(bytes)) {
        return std::nullopt;
    }
    return bytes;
}

bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace

std::optional<std::filesystem::path> DiagnosticExport::crashReportDirectory(const Environment& environment) {
    std::filesystem::path stateHome;
    if (auto state = value(environment, "XDG_STATE_HOME"); state && !state->empty() && state->front() == '/') {
        stateHome = *state;
    } else if (auto home = homeDirectory(environment)) {
        stateHome = *home / ".local/state";
    } else {
        return std::nullopt;
    }
    return stateHome / "tallywick" / "DiagnosticReports";
}

std::vector<DiagnosticReport::CrashLine>
DiagnosticExport::crashReports(const std::optional<std::filesystem::path>& folder, int64_t limit) {
    std::vector<DiagnosticReport::CrashLine> reports;
    if (limit <= 0) {
        return reports;
    }
    const std::optional<std::filesystem::path> directory = folder ? folder : crashReportDirectory();
    if (!directory) {
        return reports;
    }
    std::unique_ptr<DIR, DirectoryCloser> listing(::opendir(directory->c_str()));
    if (!listing) {
        return reports;
    }
    const int directoryFD = ::dirfd(listing.get());
    std::vector<Entry> entries;
    errno = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (name.starts_with('.') || !name.starts_with(crashPrefix)) {
            continue;
        }
        struct stat st {};
        // Not followed: a link in this folder could point anywhere, so it is no crash report of ours.
        if (::fstatat(directoryFD, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        entries.push_back({std::string(name), st.st_mtim});
    }
    // The listing order of a directory is arbitrary; start from the names so ties are decided the same
    // way every time.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    std::stable_sort(entries.begin(), entries.end(), newer);
    if (entries.size() > static_cast<uint64_t>(limit)) {
        entries.resize(static_cast<std::size_t>(limit));
    }
    for (const Entry& entry : entries) {
        try {
            std::optional<std::string> bytes = readFile(*directory / entry.name, crashReadLimit);
            if (!bytes) {
                continue;
            }
            if (std::optional<std::string> text = crashText(std::move(*bytes))) {
                reports.push_back({entry.name, std::move(*text)});
            }
        } catch (const FileError&) {
            // Unreadable reports only shorten the list.
        }
    }
    return reports;
}

std::optional<std::string> detail::osReleasePrettyName(std::string_view text) {
    std::optional<std::string> found;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        constexpr std::string_view key = "PRETTY_NAME=";
        if (!line.starts_with(key)) {
            continue;
        }
        line.remove_prefix(key.size());
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        std::string value;
        if (!line.empty() && (line.front() == '"' || line.front() == '\'')) {
            const char quote = line.front();
            line.remove_prefix(1);
            if (line.empty() || line.back() != quote) {
                continue; // unterminated: not a value we can trust
            }
            line.remove_suffix(1);
            for (std::size_t i = 0; i < line.size(); ++i) {
                // Inside double quotes a backslash escapes the shell's special characters.
                if (quote == '"' && line[i] == '\\' && i + 1 < line.size() &&
                    std::string_view("\\$\"`").find(line[i + 1]) != std::string_view::npos) {
                    ++i;
                }
                value += line[i];
            }
        } else {
            value = line;
        }
        found = value; // the last assignment wins, as when the file is sourced
    }
    if (found && found->empty()) {
        return std::nullopt;
    }
    return found;
}

std::vector<DiagnosticExport::Pair> DiagnosticExport::environment(std::string_view bundlePath) {
    struct utsname system {};
    const bool haveSystem = ::uname(&system) == 0;
    std::optional<std::string> prettyName;
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        try {
            if (auto text = readFile(path, 64 * 1024)) {
                prettyName = detail::osReleasePrettyName(*text);
                break;
            }
        } catch (const FileError&) {
            // Try the next location.
        }
    }
    if (!prettyName) {
        // A system without os-release still has a kernel to name.
        prettyName = haveSystem ? std::string(system.sysname) + " " + system.release : std::string("unknown");
    }
    return {
        {"Linux", *prettyName},
        {"Architecture", haveSystem ? std::string(system.machine) : std::string("unknown")},
        {"Running from", std::string(bundlePath)},
    };
}

std::string DiagnosticExport::runningExecutablePath() {
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return {};
    }
    path.resize(static_cast<std::size_t>(length));
    return path;
}

std::filesystem::path DiagnosticExport::write(std::string_view text, std::string_view fileName,
                                              const Environment& environment) {
    if (!isPlainFileName(fileName)) {
        throw FileError("Could not write the report: \"" + std::string(fileName) + "\" is not a file name.",
                        std::filesystem::path(fileName), EINVAL);
    }
    const std::filesystem::path target = downloadsDirectory(environment) / fileName;
    // Created 0600 before a byte is written, so the report is never readable by others, even briefly.
    writeAtomically(target, text, 0600);
    return target;
}

} // namespace tw
