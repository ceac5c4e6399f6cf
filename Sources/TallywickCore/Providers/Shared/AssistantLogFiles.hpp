// What both local assistant-log scanners need of the file system: where an assistant keeps its logs,
// the walk that lists them, how a log is opened, and the stamp (size, modification time at full
// precision, identity) that tells whether a log changed since it was last read. Logs are read with
// plain descriptor reads, never a memory map, so a file that shrinks while it is read gives a short
// read rather than a fault.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/Environment.hpp"
#include "Foundation/FileDescriptor.hpp"
#include "Foundation/FolderWatch.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_set>
#include <vector>

namespace tw::detail {

// What tells a log's versions apart: a scan reads a file again only when its stamp changed.
struct LogFileStamp {
    int64_t size = 0;
    Date modified;
    // The file itself: another file now at the path must not be read on from the old offset.
    uint64_t device = 0;
    uint64_t inode = 0;

    static LogFileStamp of(const struct stat& st);
    // The stamp of an open log; absent when nothing is open or fstat fails.
    static std::optional<LogFileStamp> of(const FileDescriptor& fd);

    const LogFileStamp& stamp() const noexcept { return *this; }
    bool sameFile(const LogFileStamp& other) const noexcept { return device == other.device && inode == other.inode; }
    bool operator==(const LogFileStamp&) const = default;
};

// One log file found by the walk, with the attributes read while walking.
struct LogFileInfo : LogFileStamp {
    std::filesystem::path path;
};

// Opens a log for reading and returns the descriptor, or -1. Tests pass one that fails on purpose.
using LogOpener = std::function<int(const std::filesystem::path&)>;

// Opens a log read-only; -1 when it cannot be opened. The scanners' default way of opening a log.
int openLogForReading(const std::filesystem::path& file);

// `<variable>/<leaf>` when the environment sets the variable to a non-empty folder, otherwise
// `<home>/<homeFolder>/<leaf>`.
std::filesystem::path assistantLogFolder(const Environment& environment, std::string_view variable,
                                         std::string_view homeFolder, std::string_view leaf);

// Every "*.jsonl" regular file below the folder modified at or after the date, hidden items and
// symbolic links skipped, siblings in name order; absent when the folder cannot be opened.
std::optional<std::vector<LogFileInfo>> walkLogFiles(const std::filesystem::path& folder, Date modifiedAfter);

// Whether a file's name makes it a log: "<something>.jsonl", the extension in lower case.
bool isLogName(std::string_view name);

// The stamp of the entry at `path` when it is a log the walk would list (a regular file with a
// log's name, not a symbolic link, modified at or after the date); absent otherwise.
std::optional<LogFileStamp> listableLog(const std::filesystem::path& path, Date modifiedAfter);

// Whether `a` comes before `b` in the walk's order: folder by folder, siblings in name order, so a
// folder's contents come where its name sorts among its siblings. Both paths start at the same root.
bool walkOrderBefore(std::string_view a, std::string_view b);

// Decides, refresh by refresh, whether a scanner may trust change notification for its folder or
// must walk it: it walks the first time, after any note of trouble (queue overflow, a folder moved,
// the computer slept), when the day changes (the listing window's start moves), when the time goes
// back, and wherever the folder cannot be watched (then it tries again the next day).
class LogFolderWatch {
public:
    explicit LogFolderWatch(FolderWatchFactory factory);

    // What changed in `folder` since the last call; absent when the folder must be walked whole.
    // `day` is the start of the day that holds `now`.
    std::optional<FolderWatch::Changes> changes(const std::filesystem::path& folder, Date now, std::optional<Date> day);
    // The notes just taken could not be used: the next call walks.
    void walkNext() { walkNext_ = true; }
    bool watching() const { return watch_ != nullptr; }

    // The notes gathered since the last `changes`, left for it: what a reader that does not refresh
    // (the activity check) may add to what the last refresh listed. Absent when they cannot be
    // trusted: no watch, trouble noted, another folder, or no refresh yet. `lastRefresh` is when
    // that refresh ran.
    const FolderWatch::Changes* pending(const std::filesystem::path& folder);
    std::optional<Date> lastRefresh() const { return lastNow_; }

private:
    void gather();

    FolderWatchFactory factory_;
    std::filesystem::path folder_;
    std::unique_ptr<FolderWatch> watch_;
    bool walkNext_ = true;
    std::optional<Date> lastNow_;
    std::optional<Date> day_;
    std::optional<std::optional<Date>> failedOn_; // the day a watch last could not be set
    FolderWatch::Changes pending_;
    std::unordered_set<std::string> pendingEntries_;
};

// Seconds and nanoseconds of st_mtim, so "unchanged" means exactly the same time.
Date modificationDate(const struct stat& st);

// Takes what the last scan kept for `key` out of its cache, so what the cache still holds after a
// scan is only what the scan did not list.
template <class Entry> std::optional<Entry> takeCached(std::map<std::string, Entry>& cache, const std::string& key) {
    if (auto node = cache.extract(key)) {
        return std::move(node.mapped());
    }
    return std::nullopt;
}

} // namespace tw::detail
