// Reads the JSON Lines logs a local coding assistant writes under its projects folder and turns every
// assistant response that reports token usage into a compact ClaudeLogEntry. Every parsed file is kept
// in memory with the offset read so far, so a rescan reads only the bytes appended since the last one;
// a byte search for the usage key skips the lines that carry no usage before any JSON is parsed.
// Logs are opened and read whole by several threads at once, and the first count (and any count
// from scratch) is shared out over them too.
// From the entries it builds the 30-day spend summary at API rates, the usage per project and the
// live activity; a summary younger than a minute is served from memory.
#pragma once

#include "CryptoKit/FNV1a64.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/Environment.hpp"
#include "Providers/ClaudeCode/ClaudeLogEntry.hpp"
#include "Providers/ClaudeCode/ClaudeUsageBook.hpp"
#include "Providers/Shared/AssistantLogFiles.hpp"
#include "Support/Model/ProjectUsage.hpp"
#include "Support/Model/ProviderActivity.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tw {
namespace detail {

struct ClaudeLogChunk;
class ClaudeLogReader;

// What the last scan did, for diagnostics and benchmarks.
struct LogScanStatistics {
    int64_t filesListed = 0;
    int64_t filesOpened = 0;
    int64_t bytesRead = 0;
    int64_t linesParsed = 0; // lines that passed the cheap tests and reached the JSON parser
    bool walked = false;     // the folder was walked whole rather than told what changed
};

} // namespace detail

class ClaudeCodeLogScanner {
public:
    using Environment = tw::Environment;

    // The stamp of the file the entries came from: a replacement of equal or larger size must not be
    // read from the old offset.
    struct CacheEntry : detail::LogFileStamp {
        std::vector<ClaudeLogEntry> entries; // every entry parsed from the file so far, in file order
        int64_t consumed = 0;                // the next parse starts here

        bool operator==(const CacheEntry&) const = default;
    };

    struct ParseResult {
        std::vector<ClaudeLogEntry> entries;
        int64_t consumed = 0;
    };

    // A summary younger than this many seconds is served from memory.
    static constexpr double minimumInterval = 60;
    // Only logs modified within this many seconds are listed.
    static constexpr double listingWindow = 2'678'400;
    // Summaries and projects start at the start of the day this many seconds before now.
    static constexpr double summaryWindow = 2'592'000;
    // Activity looks at logs modified within this many seconds; a log written this recently is a
    // session working now.
    static constexpr double activityWindow = 21'600;
    static constexpr double workingWindow = 90;

    // Logs are read on at most this many threads at once (never more than the machine's cores).
    static constexpr size_t defaultReadThreads = 4;

    // The process-wide instance; tests make their own.
    static ClaudeCodeLogScanner& shared();
    ClaudeCodeLogScanner();
    // The opener may be called from several threads at once.
    explicit ClaudeCodeLogScanner(detail::LogOpener opener, FolderWatchFactory watches = inotifyFolderWatches());
    ~ClaudeCodeLogScanner();
    ClaudeCodeLogScanner(const ClaudeCodeLogScanner&) = delete;
    ClaudeCodeLogScanner& operator=(const ClaudeCodeLogScanner&) = delete;

    // The key a line must contain, quotes included, before it is handed to the JSON parser.
    static constexpr std::string_view usageNeedle() { return "\"usage\""; }

    // CLAUDE_CONFIG_DIR/projects when that is set and not empty, else <home>/.claude/projects.
    static std::filesystem::path projectsDirectory(const Environment& environment);
    // Every "*.jsonl" regular file below the folder modified at or after the date, hidden items and
    // symbolic links skipped, siblings in name order; absent when the folder cannot be walked.
    static std::optional<std::vector<std::filesystem::path>> logFiles(const std::filesystem::path& folder,
                                                                      Date modifiedAfter);
    static uint64_t hash(std::string_view text) { return FNV1a64::hash(text); }
    // Entries parsed from the byte offset on, and the offset the next parse starts at. A file that
    // cannot be read gives no entries and the offset unchanged.
    static ParseResult parse(const std::filesystem::path& file, int64_t from);
    // One line without its line feed; absent unless it is an assistant response with usage.
    static std::optional<ClaudeLogEntry> parseLine(std::string_view line);
    // The list without entries whose request hash already occurred earlier; order kept.
    static std::vector<ClaudeLogEntry> deduplicated(std::span<const ClaudeLogEntry> entries);

    // The spend summary of the logs, served from memory when the last scan produced one less than
    // a minute ago; otherwise a scan. Absent when the folder cannot be walked, holds no log of the
    // last 31 days, or no entry falls in the 30-day window; an absent summary is never served from
    // memory, so every call rescans while there is nothing to show.
    std::optional<SpendSummary> summary(const Environment& environment, Date now);
    // The per-project usage of the last scan that listed any log, after `summary` decided whether
    // to rescan.
    std::optional<std::vector<ProjectUsage>> projects(const Environment& environment, Date now);
    // Whether a session is writing its log right now; never cached.
    std::optional<ProviderActivity> activity(const Environment& environment, Date now);
    std::optional<ProviderActivity> activity(const std::filesystem::path& folder, Date now);

    // The entries freed of repeated requests (the first kept), priced and summed over the window
    // that starts at the start of the day 30 days before `now`, with a 31-day series ending today.
    static std::optional<SpendSummary> summarize(std::span<const ClaudeLogEntry> entries, Date now);
    // Entries already freed of repeats, grouped by repository and day; entries naming no folder
    // are left out.
    static std::optional<std::vector<ProjectUsage>> projects(std::span<const ClaudeLogEntry> entries, Date now);

    // The incremental part of a scan: lists the logs of the last 31 days, reads only what changed,
    // updates the cache and returns the entries of every listed file in listing order. Absent when
    // the listing is nothing or empty; the cache then stays as it was.
    std::optional<std::vector<ClaudeLogEntry>> scanEntries(const std::filesystem::path& directory, Date now);

    // Copies for tests and diagnostics.
    std::map<std::string, CacheEntry> cache() const;
    detail::LogScanStatistics lastScanStatistics() const;
    // How many threads a scan may read logs on; 1 reads them on the calling thread alone.
    void setReadThreads(size_t threads);

private:
    // What is kept of one log: its records once, counted in the book under the file's id.
    struct LogFile : detail::LogFileStamp {
        std::string path;
        int64_t consumed = 0;
        uint32_t id = 0;
        uint64_t listedIn = 0; // the refresh that last listed it
        bool leaving = false;  // leaves the listing in this refresh
        std::vector<ClaudeUsageRecord> records;
    };
    struct ReadJob;

    // Lists the logs (walking the folder, or from what notification says changed), reads what
    // changed and brings the book up to date; false when the listing is nothing or empty, and then
    // nothing changes.
    bool refreshLocked(const std::filesystem::path& directory, Date now);
    // The logs among `paths` as they stand now, each with its stamp when it is listable.
    std::vector<std::pair<std::string, std::optional<detail::LogFileStamp>>>
    lookAt(const std::filesystem::path& directory, const FolderWatch::Changes& changes, Date cutoff);
    // Sets a changed log to be read (a new one is added first); `planned` is the kept log.
    void plan(LogFile* known, std::string path, const detail::LogFileStamp& listed, std::vector<ReadJob>& jobs,
              LogFile*& planned);
    // The modification dates of the logs modified since `since`, from what the last refresh kept and
    // what notification told since; false when those cannot be trusted and the folder must be walked.
    bool knownModifications(const std::filesystem::path& folder, Date since, std::vector<Date>& dates);
    LogFile* file(const std::string& path);
    LogFile& addFile(std::string path);
    void removeFile(LogFile& file);
    // How many threads may share this many tasks.
    size_t threadsFor(size_t tasks) const;
    // Opens, sizes and reads every job's log, the logs shared out over the threads whole.
    void readAll(std::vector<ReadJob>& jobs);
    // Brings the book up to date with what the reads added: the new records alone, or every kept
    // record again (on several threads) the first time, when some were dropped or the zone changed.
    // `relisted` says the listing changed since the last count.
    void count(const std::vector<LogFile*>& order, std::vector<ReadJob>& jobs, bool recount, bool relisted,
               const Calendar& calendar, Date now);
    void intern(const detail::ClaudeLogChunk& chunk, std::vector<int32_t>& models, std::vector<int32_t>& contexts);
    static void append(LogFile& file, detail::ClaudeLogChunk& chunk);
    void store(LogFile& file, detail::ClaudeLogChunk& chunk);
    ClaudeLogEntry entryOf(const ClaudeUsageRecord& record) const;
    // A full scan: the book brought up to date, then its projects and summary.
    std::optional<SpendSummary> scanLocked(const std::filesystem::path& directory, Date now);
    std::optional<SpendSummary> summaryLocked(const Environment& environment, Date now);

    detail::LogOpener open_;
    mutable std::mutex lock_;
    size_t readThreads_ = defaultReadThreads;
    // The calling thread's reader, kept from refresh to refresh: a refresh that reads a few appended
    // lines then neither allocates nor clears its buffers again.
    std::unique_ptr<detail::ClaudeLogReader> reader_;
    // Every kept log once, by id (null for an id not in use), found by path; kept from refresh to
    // refresh and changed only where a log changed.
    std::vector<std::unique_ptr<LogFile>> byID_;
    std::unordered_map<std::string, uint32_t> idOfPath_;
    std::vector<LogFile*> order_; // the listed logs in listing order
    // Never later than the oldest modification date in order_, so while the listing window's start
    // stays before it no kept log can have aged out.
    Date oldestModified_ = Date::distantPast();
    std::vector<uint32_t> freeIDs_;
    uint64_t refreshes_ = 0;
    detail::LogFolderWatch watch_;
    std::vector<std::string> retry_; // logs whose last open or read failed, looked at again next time
    ClaudeUsageBook book_;
    detail::LogScanStatistics statistics_;
    std::optional<SpendSummary> lastResult_;
    std::optional<std::vector<ProjectUsage>> lastProjects_;
    // The last scan's summary, and what it was made from: whether the book changed since, and the
    // day and window start it was made for.
    std::optional<SpendSummary> lastSummary_;
    bool bookChanged_ = true;
    std::optional<std::pair<std::optional<Date>, std::optional<Date>>> resultDays_;
    std::optional<Date> lastScan_;
};

} // namespace tw
