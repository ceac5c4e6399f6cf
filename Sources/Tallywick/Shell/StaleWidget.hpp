// Ending a widget process left over from an earlier build. Only processes of this user whose
// executable is the installed widget file are ended; a program of the same name elsewhere is not.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct StaleWidget {
    // The executable's modification time in seconds since 1970; absent when it cannot be read.
    static std::optional<double> modificationTime(const std::filesystem::path& executable);

    // Whether a process's executable link names `installed`; a replaced binary's link ends in
    // " (deleted)", which is not part of the name.
    static bool runs(std::string_view exeLink, const std::filesystem::path& installed);

    // Sends SIGTERM to each such process below `procRoot`; the number of processes signalled.
    static int end(const std::filesystem::path& installed, const std::filesystem::path& procRoot = "/proc");
};

} // namespace tw
