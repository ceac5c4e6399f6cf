// The log walk, the incremental reader and the line format of the assistant logs.
#include "Providers/ClaudeCode/ClaudeCodeLogScanner.hpp"

#include "Concurrency/Executor.hpp"
#include "Providers/ClaudeCode/ClaudeLogReader.hpp"
#include "Providers/ClaudeCode/ClaudeModelTable.hpp"
#include "Providers/ClaudeCode/ClaudeStringTable.hpp"
#include "Providers/Shared/AssistantLogFiles.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <thread>
#include <unordered_map>

namespace tw {
namespace {

using detail::ClaudeLogChunk;
using detail::ClaudeLogReader;
using detail::FileDescriptor;

// Below this many bytes to read, a scan reads on the calling thread alone; below this many records,
// a count from scratch runs there alone too.
constexpr int64_t parallelReadThreshold = 4 * 1024 * 1024;
constexpr size_t parallelCountThreshold = 4096;

// The machine's cores, asked once: the answer reads system files, and it does not change.
size_t machineCores() {
    static const size_t cores = std::max<unsigned>(1, std::thread::hardware_concurrency());
    return cores;
}

// Runs task(i, worker) for every i below `count` on up to `threads` threads: the calling thread
// (worker 0) and helpers from the shared executor, each taking the next task until none is left. The
// calling thread works too, so it never waits for a helper that has not started (the pool may be
// busy with the very fetch that called it), only for those that took a task.
void shareWork(size_t count, size_t threads, const std::function<void(size_t, size_t)>& task) {
    threads = std::min(threads, count);
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i) {
            task(i, 0);
        }
        return;
    }
    struct Shared {
        std::atomic<size_t> next{0};
        size_t total = 0;
        // Used only after a task was taken, so never once the caller returned.
        const std::function<void(size_t, size_t)>* task = nullptr;
        std::mutex mutex;
        std::condition_variable done;
        size_t active = 0;
    };
    auto shared = std::make_shared<Shared>();
    shared->total = count;
    shared->task = &task;
    auto work = [](Shared& state, size_t worker) {
        for (size_t i; (i = state.next.fetch_add(1)) < state.total;) {
            (*state.task)(i, worker);
        }
    };
    for (size_t helper = 1; helper < threads; ++helper) {
        Executor::shared().post([shared, work, helper] {
            {
                std::lock_guard guard(shared->mutex);
                ++shared->active;
            }
            work(*shared, helper);
            std::lock_guard guard(shared->mutex);
            --shared->active;
            shared->done.notify_all();
        });
    }
    work(*shared, 0);
    std::unique_lock guard(shared->mutex);
    shared->done.wait(guard, [&] { return shared->active == 0; });
}

ClaudeLogEntry entryOfLine(const detail::ClaudeLogLine& line) {
    ClaudeLogEntry entry;
    entry.requestIDHash = line.requestIDHash;
    entry.at = line.at;
    entry.modelIndex = ClaudeModelTable::intern(line.model);
    entry.inputTokens = line.tokens[0];
    entry.outputTokens = line.tokens[1];
    entry.cacheWrite5mTokens = line.tokens[2];
    entry.cacheWrite1hTokens = line.tokens[3];
    entry.cacheReadTokens = line.tokens[4];
    entry.folderIndex = ClaudeStringTable::intern(line.folder);
    entry.branchIndex = ClaudeStringTable::intern(line.branch);
    entry.sessionHash = line.sessionHash;
    return entry;
}

} // namespace

// One log to read in this scan, and what reading it gave. It is opened and sized by the thread that
// reads it.
struct ClaudeCodeLogScanner::ReadJob {
    LogFile* file = nullptr;
    std::optional<detail::LogFileStamp> known; // the stamp of what was read of it before
    int64_t knownConsumed = 0;
    int64_t expected = 0; // bytes to read, as listed
    bool opened = false;
    detail::LogFileStamp stamp; // as opened
    int64_t from = 0;
    bool fresh = false; // the records read so far are void: another file, or it shrank
    std::optional<ClaudeLogReader::Outcome> outcome;
    ClaudeLogChunk chunk;
    size_t firstNew = 0; // where this read's records start in the file's list
};

ClaudeCodeLogScanner::ClaudeCodeLogScanner()
    : ClaudeCodeLogScanner(detail::openLogForReading) {}

ClaudeCodeLogScanner::ClaudeCodeLogScanner(detail::LogOpener opener, FolderWatchFactory watches)
    : open_(std::move(opener))
    , watch_(std::move(watches))
    , book_(Calendar::tallywick()) {}

ClaudeCodeLogScanner::~ClaudeCodeLogScanner() = default;

ClaudeCodeLogScanner& ClaudeCodeLogScanner::shared() {
    static ClaudeCodeLogScanner instance;
    return instance;
}

void ClaudeCodeLogScanner::setReadThreads(size_t threads) {
    std::lock_guard guard(lock_);
    readThreads_ = std::max<size_t>(1, threads);
}

std::filesystem::path ClaudeCodeLogScanner::projectsDirectory(const Environment& environment) {
    return detail::assistantLogFolder(environment, "CLAUDE_CONFIG_DIR", ".claude", "projects");
}

std::optional<std::vector<std::filesystem::path>> ClaudeCodeLogScanner::logFiles(const std::filesystem::path& folder,
                                                                                 Date modifiedAfter) {
    auto found = detail::walkLogFiles(folder, modifiedAfter);
    if (!found) {
        return std::nullopt;
    }
    std::vector<std::filesystem::path> paths;
    paths.reserve(found->size());
    for (auto& file : *found) {
        paths.push_back(std::move(file.path));
    }
    return paths;
}

ClaudeCodeLogScanner::ParseResult ClaudeCodeLogScanner::parse(const std::filesystem::path& file, int64_t from) {
    ParseResult result;
    result.consumed = from;
    const FileDescriptor fd(detail::openLogForReading(file));
    const auto opened = detail::LogFileStamp::of(fd);
    if (!opened) {
        return result;
    }
    ClaudeLogReader reader;
    ClaudeLogChunk chunk;
    const auto outcome = reader.read(fd, from, opened->size, chunk);
    if (!outcome) {
        return result;
    }
    result.consumed = outcome->consumed;
    for (const ClaudeUsageRecord& record : chunk.records) {
        const auto& where = chunk.contexts[static_cast<size_t>(record.contextIndex)];
        ClaudeLogEntry entry;
        entry.requestIDHash = record.requestIDHash;
        entry.at = record.at;
        entry.modelIndex = ClaudeModelTable::intern(chunk.models[static_cast<size_t>(record.modelIndex)]);
        entry.inputTokens = record.tokens[0];
        entry.outputTokens = record.tokens[1];
        entry.cacheWrite5mTokens = record.tokens[2];
        entry.cacheWrite1hTokens = record.tokens[3];
        entry.cacheReadTokens = record.tokens[4];
        entry.folderIndex = ClaudeStringTable::intern(where.folder);
        entry.branchIndex = ClaudeStringTable::intern(where.branch);
        entry.sessionHash = where.sessionHash;
        result.entries.push_back(entry);
    }
    return result;
}

std::optional<ClaudeLogEntry> ClaudeCodeLogScanner::parseLine(std::string_view line) {
    thread_local simdjson::ondemand::parser parser = detail::makeClaudeLogParser();
    const simdjson::padded_string padded(line);
    const auto parsed = detail::parseClaudeLogLine(parser, padded.data(), padded.size());
    return parsed ? std::optional(entryOfLine(*parsed)) : std::nullopt;
}

std::vector<ClaudeLogEntry> ClaudeCodeLogScanner::deduplicated(std::span<const ClaudeLogEntry> entries) {
    std::vector<ClaudeLogEntry> kept;
    kept.reserve(entries.size());
    std::unordered_map<uint64_t, size_t> first;
    first.reserve(entries.size());
    for (const ClaudeLogEntry& entry : entries) {
        const auto [found, isNew] = first.try_emplace(entry.requestIDHash, kept.size());
        if (isNew) {
            kept.push_back(entry);
            continue;
        }
        // A response being streamed is logged once per content block, each line with the counts so
        // far: counts only grow, so the largest of each is the response's own.
        ClaudeLogEntry& merged = kept[found->second];
        merged.inputTokens = std::max(merged.inputTokens, entry.inputTokens);
        merged.outputTokens = std::max(merged.outputTokens, entry.outputTokens);
        merged.cacheWrite5mTokens = std::max(merged.cacheWrite5mTokens, entry.cacheWrite5mTokens);
        merged.cacheWrite1hTokens = std::max(merged.cacheWrite1hTokens, entry.cacheWrite1hTokens);
        merged.cacheReadTokens = std::max(merged.cacheReadTokens, entry.cacheReadTokens);
    }
    return kept;
}

std::optional<std::vector<ClaudeLogEntry>> ClaudeCodeLogScanner::scanEntries(const std::filesystem::path& directory,
                                                                             Date now) {
    std::lock_guard guard(lock_);
    if (!refreshLocked(directory, now)) {
        return std::nullopt;
    }
    std::vector<ClaudeLogEntry> list;
    for (const LogFile* file : order_) {
        for (const ClaudeUsageRecord& record : file->records) {
            list.push_back(entryOf(record));
        }
    }
    return list;
}

ClaudeLogEntry ClaudeCodeLogScanner::entryOf(const ClaudeUsageRecord& record) const {
    const ClaudeUsageContext& where = book_.context(record.contextIndex);
    return ClaudeLogEntry{record.requestIDHash, record.at,         record.modelIndex, record.tokens[0],
                          record.tokens[1],     record.tokens[2],  record.tokens[3],  record.tokens[4],
                          where.folderIndex,    where.branchIndex, where.sessionHash};
}

// Interns what one read named, in the order the read met it: the model table's and the book's
// context indexes of the read's own lists.
void ClaudeCodeLogScanner::intern(const ClaudeLogChunk& chunk, std::vector<int32_t>& models,
                                  std::vector<int32_t>& contexts) {
    models.reserve(chunk.models.size());
    for (const std::string& name : chunk.models) {
        models.push_back(ClaudeModelTable::intern(name));
    }
    contexts.reserve(chunk.contexts.size());
    for (const auto& where : chunk.contexts) {
        const int32_t folder = ClaudeStringTable::intern(where.folder);
        const int32_t branch = ClaudeStringTable::intern(where.branch);
        contexts.push_back(book_.context(ClaudeUsageContext{folder, branch, where.sessionHash}));
    }
}

void ClaudeCodeLogScanner::append(LogFile& file, ClaudeLogChunk& chunk) {
    if (file.records.empty()) {
        file.records = std::move(chunk.records);
    } else {
        file.records.insert(file.records.end(), chunk.records.begin(), chunk.records.end());
    }
    chunk = ClaudeLogChunk{};
}

// Interns what one read named and keeps its records, named as the book names them.
void ClaudeCodeLogScanner::store(LogFile& file, ClaudeLogChunk& chunk) {
    std::vector<int32_t> models;
    std::vector<int32_t> contexts;
    intern(chunk, models, contexts);
    for (ClaudeUsageRecord& record : chunk.records) {
        record.modelIndex = models[static_cast<size_t>(record.modelIndex)];
        record.contextIndex = contexts[static_cast<size_t>(record.contextIndex)];
    }
    append(file, chunk);
}

size_t ClaudeCodeLogScanner::threadsFor(size_t tasks) const {
    return std::min({readThreads_, machineCores(), Executor::shared().threadCount() + 1, tasks});
}

void ClaudeCodeLogScanner::readAll(std::vector<ReadJob>& jobs) {
    int64_t bytes = 0;
    for (const ReadJob& job : jobs) {
        bytes += job.expected;
    }
    const size_t threads = bytes < parallelReadThreshold ? 1 : threadsFor(jobs.size());
    // Helpers' readers last this scan; the calling thread's is kept.
    std::vector<std::unique_ptr<ClaudeLogReader>> readers(std::max<size_t>(1, threads));
    if (!reader_) {
        reader_ = std::make_unique<ClaudeLogReader>();
    }
    readers[0] = std::move(reader_);
    shareWork(jobs.size(), threads, [&](size_t i, size_t worker) {
        ReadJob& job = jobs[i];
        const FileDescriptor fd(open_(job.file->path));
        const auto opened = detail::LogFileStamp::of(fd);
        if (!opened) {
            return;
        }
        job.opened = true;
        job.stamp = *opened;
        // A file that shrank below what was read, or another file now at this path, starts afresh.
        const bool continues = job.known && opened->size >= job.known->size && opened->size >= job.knownConsumed &&
                               opened->sameFile(*job.known);
        job.from = continues ? job.knownConsumed : 0;
        job.fresh = !continues;
        auto& reader = readers[worker];
        if (!reader) {
            reader = std::make_unique<ClaudeLogReader>();
        }
        job.outcome = reader->read(fd, job.from, opened->size, job.chunk);
        // Every read's records wait here until all are read: none may hold spare room meanwhile.
        job.chunk.records.shrink_to_fit();
        reader->shrink();
    });
    reader_ = std::move(readers[0]);
}

ClaudeCodeLogScanner::LogFile* ClaudeCodeLogScanner::file(const std::string& path) {
    const auto found = idOfPath_.find(path);
    return found != idOfPath_.end() ? byID_[found->second].get() : nullptr;
}

ClaudeCodeLogScanner::LogFile& ClaudeCodeLogScanner::addFile(std::string path) {
    uint32_t id;
    if (!freeIDs_.empty()) {
        id = freeIDs_.back();
        freeIDs_.pop_back();
    } else {
        id = static_cast<uint32_t>(byID_.size());
        byID_.emplace_back();
    }
    byID_[id] = std::make_unique<LogFile>();
    LogFile& added = *byID_[id];
    added.id = id;
    added.path = std::move(path);
    idOfPath_.emplace(added.path, id);
    return added;
}

void ClaudeCodeLogScanner::removeFile(LogFile& gone) {
    const uint32_t id = gone.id;
    idOfPath_.erase(gone.path);
    freeIDs_.push_back(id);
    byID_[id].reset();
}

std::vector<std::pair<std::string, std::optional<detail::LogFileStamp>>>
ClaudeCodeLogScanner::lookAt(const std::filesystem::path& directory, const FolderWatch::Changes& changes, Date cutoff) {
    std::vector<std::pair<std::string, std::optional<detail::LogFileStamp>>> found;
    std::unordered_map<std::string, size_t> at;
    auto note = [&](std::string path, std::optional<detail::LogFileStamp> stamp) {
        const auto [where, added] = at.try_emplace(path, found.size());
        if (added) {
            found.emplace_back(std::move(path), stamp);
        } else {
            found[where->second].second = stamp;
        }
    };
    for (const std::string& entry : changes.entries) {
        std::string path = (directory / entry).string();
        auto stamp = detail::listableLog(path, cutoff);
        note(std::move(path), stamp);
    }
    for (std::string& path : retry_) {
        auto stamp = detail::listableLog(path, cutoff);
        note(std::move(path), stamp);
    }
    retry_.clear();
    for (const std::string& folder : changes.folders) {
        for (detail::LogFileInfo& info :
             detail::walkLogFiles(directory / folder, cutoff).value_or(std::vector<detail::LogFileInfo>{})) {
            note(info.path.string(), info.stamp());
        }
    }
    return found;
}

void ClaudeCodeLogScanner::plan(LogFile* known, std::string path, const detail::LogFileStamp& listed,
                                std::vector<ReadJob>& jobs, LogFile*& planned) {
    planned = known;
    if (known != nullptr && known->stamp() == listed) {
        return;
    }
    ReadJob job;
    if (known != nullptr) {
        job.known = known->stamp();
        job.knownConsumed = known->consumed;
    } else {
        planned = &addFile(std::move(path));
    }
    job.file = planned;
    job.expected = known != nullptr && listed.sameFile(*known) && listed.size >= known->consumed
                       ? listed.size - known->consumed
                       : listed.size;
    jobs.push_back(std::move(job));
}

bool ClaudeCodeLogScanner::refreshLocked(const std::filesystem::path& directory, Date now) {
    const Calendar calendar = Calendar::tallywick();
    const Date cutoff = now.addingTimeInterval(-listingWindow);
    const auto changes = watch_.changes(directory, now, calendar.startOfDay(now));
    detail::LogScanStatistics statistics;
    statistics.walked = !changes;
    // Days are cut in the user's zone: another zone counts everything again.
    bool recount = !(calendar == book_.calendar());
    const uint64_t refresh = ++refreshes_;

    std::vector<LogFile*> order;
    std::vector<ReadJob> jobs;
    std::vector<LogFile*> gone;
    // Whether the listing differs from the last one; when not, `order` stays empty and the kept
    // listing stands.
    bool relisted = true;
    std::vector<LogFile*> added; // new logs a notified change brought
    // Whether a kept log can have aged out of the listing window since: only when the bound on the
    // oldest modification kept falls before the cutoff.
    const bool mayAge = oldestModified_ < cutoff;
    if (!changes) {
        auto listed = detail::walkLogFiles(directory, cutoff);
        if (!listed || listed->empty()) {
            // What was kept stays, but no longer stands for the folder: the next refresh walks too.
            watch_.walkNext();
            return false;
        }
        retry_.clear();
        statistics.filesListed = static_cast<int64_t>(listed->size());
        order.reserve(listed->size());
        for (detail::LogFileInfo& info : *listed) {
            std::string path = info.path.string();
            LogFile* known = file(path);
            LogFile* planned = nullptr;
            plan(known, std::move(path), info.stamp(), jobs, planned);
            planned->listedIn = refresh;
            order.push_back(planned);
        }
        // Files no longer listed leave the counts.
        for (LogFile* kept : order_) {
            if (kept->listedIn != refresh) {
                gone.push_back(kept);
            }
        }
    } else {
        // Only what changed is looked at; the rest stands as the last refresh left it, apart from
        // the logs that have aged out of the listing window since.
        auto looked = lookAt(directory, *changes, cutoff);
        size_t leaving = 0;
        size_t arriving = 0;
        for (const auto& [path, stamp] : looked) {
            LogFile* known = file(path);
            leaving += known != nullptr && !stamp ? 1 : 0;
            arriving += known == nullptr && stamp ? 1 : 0;
            if (known != nullptr) {
                known->listedIn = refresh;
            }
        }
        if (mayAge) {
            for (const LogFile* kept : order_) {
                leaving += kept->listedIn != refresh && kept->modified < cutoff ? 1 : 0;
            }
        }
        if (order_.size() - leaving + arriving == 0) {
            // An empty listing changes nothing, as a walk's does; the next refresh walks.
            watch_.walkNext();
            retry_.clear();
            return false;
        }
        for (auto& [path, stamp] : looked) {
            LogFile* known = file(path);
            if (!stamp) {
                if (known != nullptr) {
                    gone.push_back(known);
                }
                continue;
            }
            LogFile* planned = nullptr;
            plan(known, std::move(path), *stamp, jobs, planned);
            if (known == nullptr) {
                added.push_back(planned);
            }
        }
        if (mayAge) {
            for (LogFile* kept : order_) {
                if (kept->listedIn != refresh && kept->modified < cutoff) {
                    gone.push_back(kept);
                }
            }
        }
        relisted = !added.empty() || !gone.empty();
    }
    if (changes && relisted) {
        order.reserve(order_.size() + added.size());
        std::sort(added.begin(), added.end(),
                  [](const LogFile* a, const LogFile* b) { return detail::walkOrderBefore(a->path, b->path); });
        for (LogFile* leavingFile : gone) {
            leavingFile->leaving = true;
        }
        auto next = added.begin();
        for (LogFile* kept : order_) {
            if (kept->leaving) {
                continue;
            }
            while (next != added.end() && detail::walkOrderBefore((*next)->path, kept->path)) {
                order.push_back(*next++);
            }
            order.push_back(kept);
        }
        order.insert(order.end(), next, added.end());
    }
    if (changes) {
        statistics.filesListed = static_cast<int64_t>(relisted ? order.size() : order_.size());
    }
    for (LogFile* leaving : gone) {
        removeFile(*leaving);
        recount = true;
    }

    readAll(jobs);
    for (ReadJob& job : jobs) {
        LogFile& read = *job.file;
        if (job.opened) {
            ++statistics.filesOpened;
        }
        if (!job.outcome) {
            // A log that fails to open or read keeps what was known, and is looked at next time.
            retry_.push_back(read.path);
            continue;
        }
        statistics.bytesRead += job.outcome->bytesRead;
        statistics.linesParsed += job.outcome->linesParsed;
        if (job.fresh && !read.records.empty()) {
            read.records.clear();
            read.records.shrink_to_fit();
            recount = true;
        }
        job.firstNew = read.records.size();
        static_cast<detail::LogFileStamp&>(read) = job.stamp;
        read.consumed = job.outcome->consumed;
    }
    // A new file whose first open or read failed is not remembered (a new file means a new listing).
    for (const ReadJob& job : jobs) {
        if (!job.outcome && job.file->stamp() == detail::LogFileStamp{}) {
            std::erase(order, job.file);
            removeFile(*job.file);
        }
    }
    std::erase_if(jobs, [](const ReadJob& job) { return !job.outcome; });
    if (relisted) {
        order_ = std::move(order);
    }
    // The bound on the oldest modification: exact after a pass over the listing, else lowered by
    // what was read (a log's date can also move back).
    if (relisted || mayAge) {
        oldestModified_ = Date::distantFuture();
        for (const LogFile* kept : order_) {
            oldestModified_ = std::min(oldestModified_, kept->modified);
        }
    } else {
        for (const ReadJob& job : jobs) {
            oldestModified_ = std::min(oldestModified_, job.file->modified);
        }
    }

    // Nothing read and nothing gone: the book stands as it was.
    if (recount || !jobs.empty()) {
        count(order_, jobs, recount, relisted, calendar, now);
        bookChanged_ = true;
    }
    statistics_ = statistics;
    return true;
}

void ClaudeCodeLogScanner::count(const std::vector<LogFile*>& order, std::vector<ReadJob>& jobs, bool recount,
                                 bool relisted, const Calendar& calendar, Date now) {
    // Counted from scratch when the zone changed or records were dropped, and the first time.
    const bool afresh = recount || book_.empty();
    // The book keeps the listing it was given until it changes: each record list stays where it is.
    auto attach = [&] {
        std::vector<std::vector<ClaudeUsageRecord>*> files(byID_.size(), nullptr);
        std::vector<uint32_t> ranks(byID_.size(), 0);
        for (size_t rank = 0; rank < order.size(); ++rank) {
            files[order[rank]->id] = &order[rank]->records;
            ranks[order[rank]->id] = static_cast<uint32_t>(rank);
        }
        book_.attach(std::move(files), std::move(ranks));
    };
    if (!afresh) {
        for (ReadJob& job : jobs) {
            store(*job.file, job.chunk);
        }
        if (relisted) {
            attach();
        }
        size_t records = 0;
        for (const ReadJob& job : jobs) {
            records += job.file->records.size() - job.firstNew;
        }
        book_.reserve(records);
        for (const ReadJob& job : jobs) {
            if (job.firstNew == 0) {
                book_.startBlocks(job.file->id, now);
            }
            book_.add(job.file->id, job.firstNew);
        }
        return;
    }
    // The names are interned here, in the order of the reads; the records keep the places in each
    // read's own lists until the count turns them into the book's.
    std::vector<ClaudeUsageBook::LocalNames> names(byID_.size());
    for (ReadJob& job : jobs) {
        ClaudeUsageBook::LocalNames& named = names[job.file->id];
        named.from = job.firstNew;
        intern(job.chunk, named.models, named.contexts);
        append(*job.file, job.chunk);
    }
    size_t records = 0;
    for (const LogFile* file : order) {
        records += file->records.size();
    }
    const size_t threads = records < parallelCountThreshold ? 1 : threadsFor(SIZE_MAX);
    book_.setCalendar(calendar);
    attach();
    book_.recount(
        std::move(names), now, threads,
        [threads](size_t tasks, const std::function<void(size_t, size_t)>& task) { shareWork(tasks, threads, task); });
}

std::map<std::string, ClaudeCodeLogScanner::CacheEntry> ClaudeCodeLogScanner::cache() const {
    std::lock_guard guard(lock_);
    std::map<std::string, CacheEntry> copy;
    for (const auto& file : byID_) {
        if (!file) {
            continue;
        }
        CacheEntry entry{file->stamp(), {}, file->consumed};
        entry.entries.reserve(file->records.size());
        for (const ClaudeUsageRecord& record : file->records) {
            entry.entries.push_back(entryOf(record));
        }
        copy.emplace(file->path, std::move(entry));
    }
    return copy;
}

detail::LogScanStatistics ClaudeCodeLogScanner::lastScanStatistics() const {
    std::lock_guard guard(lock_);
    return statistics_;
}

} // namespace tw
