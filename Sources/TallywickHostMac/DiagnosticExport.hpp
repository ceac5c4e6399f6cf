// The operating-system half of the support report: the application's newest crash reports, the
// description of the system it runs on, and the report's file in the Downloads folder.
// On Linux it stands on POSIX directory listing with lstat, /etc/os-release, uname(2),
// /proc/self/exe and the XDG folders (state home for crash reports, user-dirs for Downloads).
#pragma once

#include "Foundation/Environment.hpp"
#include "Support/Diagnostics/DiagnosticReport.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {

struct DiagnosticExport {
    using Pair = std::pair<std::string, std::string>;

    // Crash reports of the application begin with this; the widget's own ("TallywickWidget-…") do not.
    static constexpr std::string_view crashPrefix = "Tallywick-";
    // At most this many bytes of a crash report are read: one more than the renderer keeps, so that it
    // can still tell that a report was longer and say it shortened it.
    static constexpr std::size_t crashReadLimit = DiagnosticReport::maximumCrashBytes + 1;

    // ${XDG_STATE_HOME:-$HOME/.local/state}/tallywick/DiagnosticReports (a relative XDG_STATE_HOME is
    // ignored). Absent when there is no home folder to put it in.
    static std::optional<std::filesystem::path>
    crashReportDirectory(const Environment& environment = processEnvironment());

    // The newest `limit` crash reports of the application in `folder` (absent: the crash-report
    // folder), newest first by modification time; equal times keep the order of the names. Only
    // regular files directly in the folder count (never a link, folder or device); hidden entries are
    // skipped. A kept entry that cannot be read as UTF-8 text is dropped, not replaced by an older one.
    // Never fails: a folder that cannot be listed gives an empty list.
    static std::vector<DiagnosticReport::CrashLine> crashReports(const std::optional<std::filesystem::path>& folder,
                                                                 int64_t limit);

    // "Linux" with the distribution's PRETTY_NAME, "Architecture" with the machine the kernel
    // reports, and "Running from" with `bundlePath` unchanged.
    static std::vector<Pair> environment(std::string_view bundlePath);

    // Where this program runs from, as the kernel resolves /proc/self/exe; "" when it cannot say.
    static std::string runningExecutablePath();

    // Writes the report into the user's download folder (else the home folder), replacing a file
    // of the same name in one step; the file is private (0600) from its creation. Returns its path.
    // Throws FileError when the report cannot be written, leaving no partial file, and when
    // `fileName` is not a plain file name.
    static std::filesystem::path write(std::string_view text, std::string_view fileName,
                                       const Environment& environment = processEnvironment());
};

namespace detail {

// PRETTY_NAME of an os-release text, with its shell-style quoting removed; absent when not set.
std::optional<std::string> osReleasePrettyName(std::string_view text);

} // namespace detail

} // namespace tw
