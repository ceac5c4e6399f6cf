// What both local assistant-log scanners need of the file system: where an assistant keeps its logs,
// how a log is opened (read through the shared descriptor owner), and a log's modification time at
// full precision. Logs
// are read with plain descriptor reads, never a memory map, so a file that shrinks while it is read
// gives a short read rather than a fault.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/Environment.hpp"
#include "Foundation/FileDescriptor.hpp"

#include <filesystem>
#include <string_view>
#include <sys/stat.h>

namespace tw::detail {

// Opens a log read-only; -1 when it cannot be opened. The scanners' default way of opening a log.
int openLogForReading(const std::filesystem::path& file);

// `<variable>/<leaf>` when the environment sets the variable to a non-empty folder, otherwise
// `<home>/<homeFolder>/<leaf>`.
std::filesystem::path assistantLogFolder(const Environment& environment, std::string_view variable,
                                         std::string_view homeFolder, std::string_view leaf);

// Seconds and nanoseconds of st_mtim, so "unchanged" means exactly the same time.
Date modificationDate(const struct stat& st);

} // namespace tw::detail
