// The running totals behind the log scanner's summary and projects, kept up to date record by
// record so that a rescan costs what was appended: which record first carried each request key
// (and the largest counts any copy reported), token sums per day and model, and per project and
// day with their sessions. Sums are whole token counts, priced only when a summary is made, so
// adding and taking back a record leaves exactly what a fresh pass over the same records gives.
//
// A count from scratch runs on several threads: the request keys are split into shards, each shard's
// records are met in listing order by one thread alone (so the first copy and the largest counts of a
// key come out as a single pass gives them), and each thread sums into tallies of its own that are
// added together at the end, per day and project. The projects are kept per project and made again
// only for the projects a change touched.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Providers/ClaudeCode/ClaudeUsageRecord.hpp"
#include "Support/Model/ProjectUsage.hpp"
#include "Support/Model/RepoRoots.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace tw {

class ClaudeUsageBook {
public:
    // Where a record is held: its file's id and its place in that file.
    struct Position {
        uint32_t file = 0;
        uint32_t index = 0;
        bool operator==(const Position&) const = default;
    };

    // Runs task(index, worker) for every index below `count`, on at most `workers` threads at once,
    // and returns when all are done; `worker` is below `workers` and no two running tasks share one.
    using ShareWork = std::function<void(size_t count, const std::function<void(size_t index, size_t worker)>& task)>;

    // The names a file's records read since `from` point at, as the file's reader listed them: the
    // model and context indexes those records hold are places in these lists until the count that
    // takes them turns them into the book's own.
    struct LocalNames {
        size_t from = 0;
        std::vector<int32_t> models;
        std::vector<int32_t> contexts;
    };

    explicit ClaudeUsageBook(Calendar calendar);
    ClaudeUsageBook(Calendar calendar, detail::RootFileSystem fileSystem);

    const Calendar& calendar() const { return calendar_; }
    // Another zone cuts other days: `clear` and count again after this.
    void setCalendar(Calendar calendar);

    // The records of each file by id (null for an id not in use) and each file's place in the
    // listing; set before any `add` and whenever the listing changed.
    void attach(std::vector<std::vector<ClaudeUsageRecord>*> files, std::vector<uint32_t> ranks);
    // Counts the file's records from `from` on; they must follow what was counted of it before.
    void add(uint32_t file, size_t from);
    // Before counting a file from its first record: its per-project blocks (for the projects of
    // `now`) are then built while it is counted, instead of in a second pass over its records when
    // the projects are asked for.
    void startBlocks(uint32_t file, Date now);
    // Forgets every count (the contexts stay).
    void clear();
    // Makes room for this many request keys beyond those it holds, so that counting them never
    // regrows the table (a regrowth holds the old table and one twice its size at once).
    void reserve(size_t moreKeys);
    bool empty() const;

    // Forgets every count and counts every attached file's records again, the work shared out by
    // `share` over `workers` threads. `names` holds, by file id, the names of records not yet
    // turned into the book's own (an empty entry for a file whose records are). The records are
    // the book's own afterwards.
    void recount(std::vector<LocalNames> names, Date now, size_t workers, const ShareWork& share);

    int32_t context(const ClaudeUsageContext& context);
    const ClaudeUsageContext& context(int32_t index) const { return contexts_[static_cast<size_t>(index)]; }

    // The 30-day summary with its 31-day series; absent when no record falls in the window.
    std::optional<SpendSummary> summary(Date now) const;
    // One record per project with a turn in the window; absent when there is none.
    std::optional<std::vector<ProjectUsage>> projects(Date now);

private:
    struct Sums {
        std::array<int64_t, 5> tokens{};
        int64_t records = 0;
    };
    struct ProjectDay {
        std::map<int32_t, Sums> byModel;
        std::map<uint64_t, int64_t> sessions; // session -> records
    };
    // The newest turns of one project in one file, for the branch rule (see `projects`).
    struct Block {
        Date newest;
        bool branched = false;
        Date branchAt; // the last turn that named a real branch and was the newest so far
        int32_t branch = -1;
    };
    // 16 bytes: an empty slot is one whose file is `noFile`.
    struct Slot {
        static constexpr uint32_t noFile = UINT32_MAX;
        uint64_t key = 0;
        Position first{noFile, 0};
        bool used() const { return first.file != noFile; }
    };
    // One shard of the request keys: open addressing, at most three quarters full, and the largest
    // counts of the keys met more than once.
    struct KeyTable {
        std::vector<Slot> slots;
        size_t used = 0;
        std::unordered_map<uint64_t, ClaudeTokenCounts> merged;
    };
    static constexpr size_t shardCount = 16;
    // What a record's context comes to: its project root (-1 for none) and whether it names a real branch.
    struct Where {
        int32_t root = -1;
        bool realBranch = false;
        uint64_t session = 0;
    };
    // The sums the last record went to. Records of one file mostly share their day, model, project
    // and session, so the next one usually finds its sums here rather than in the maps. Map nodes
    // stay where they are while others are added; any erase forgets all of this.
    struct Recent {
        Date day;
        int32_t model = -1;
        Sums* sums = nullptr;
        std::pair<int32_t, Date> project{-1, Date()};
        ProjectDay* projectDay = nullptr;
        int32_t projectModel = -1;
        Sums* projectSums = nullptr;
        uint64_t session = 0;
        int64_t* sessionRecords = nullptr;
    };
    // Sums per day and per project and day. The book keeps one; a count on several threads gives
    // each thread its own, added to the book's at the end.
    struct Tally {
        std::map<Date, std::map<int32_t, Sums>> days;
        std::map<std::pair<int32_t, Date>, ProjectDay> projectDays;
        std::optional<DateInterval> lastDay;
        Recent recent;
        std::unordered_map<int32_t, Where> where; // by context, resolved once per tally
        int32_t lastContext = -1;
        const Where* lastWhere = nullptr;
        std::set<int32_t> touched; // the roots whose projects changed
        bool regrouped = false;    // a file's blocks gained or lost a project
    };
    // A file's part in a count from scratch: its records' places ordered by key shard, where each
    // shard's run starts, which records first carried their key, and the names of records not yet
    // the book's own.
    struct FileRecount {
        std::vector<uint32_t> byShard;
        std::array<uint32_t, shardCount + 1> shardStart{};
        std::vector<uint8_t> first;
        LocalNames names;
    };

    static size_t shardOf(uint64_t key);
    const ClaudeUsageRecord& record(Position position) const;
    bool before(Position a, Position b) const;
    void prefetchSlot(uint64_t key) const;
    Slot* find(uint64_t key);
    const Slot* find(uint64_t key) const;
    static void insert(KeyTable& table, uint64_t key, Position first);
    static void grow(KeyTable& table);
    static void reserve(KeyTable& table, size_t moreKeys);
    ClaudeTokenCounts effective(uint64_t key, const ClaudeUsageRecord& first) const;
    std::optional<Date> dayOf(Tally& tally, Date at) const;
    const Where& whereOf(Tally& tally, int32_t context);
    int32_t rootOf(int32_t folderIndex);
    bool realBranch(int32_t branchIndex);
    void count(Tally& tally, const ClaudeUsageRecord& record, const ClaudeTokenCounts& tokens, int64_t sign);
    void extendBlock(Tally& tally, uint32_t file, const ClaudeUsageRecord& record);
    void rebuildBlocks(uint32_t file);
    void touchBlocks(uint32_t file);
    // The record as the book names it: during a count from scratch, one read since the file's names
    // were listed still holds places in those lists.
    ClaudeUsageRecord named(Position position) const;
    void sortByShard(uint32_t file);
    void countShard(size_t shard, Tally& tally, const std::vector<uint32_t>& byRank);
    void finishFile(uint32_t file, Tally& tally);
    void absorb(Tally& from);
    void addSums(Sums& into, const Sums& from);
    // A project's newest turn and the branch of its newest turn that named one, over every file.
    struct Latest {
        Date at;
        int32_t branch = -1;
        bool any = false;
    };
    void makeProject(int32_t root, Date start, const Latest& latest);
    // The attached files in listing order, into byRank_.
    void orderByRank();

    Calendar calendar_;
    detail::RootFileSystem fileSystem_;
    std::vector<std::vector<ClaudeUsageRecord>*> files_;
    std::vector<uint32_t> ranks_;
    std::vector<ClaudeUsageContext> contexts_;
    std::map<std::tuple<int32_t, int32_t, uint64_t>, int32_t> contextIndex_;

    std::array<KeyTable, shardCount> keys_;
    Tally tally_;

    std::vector<std::map<int32_t, Block>> blocks_; // by file id, then project root
    std::vector<bool> blocksStale_;
    bool someBlocksStale_ = true;
    std::optional<Date> blocksWindow_; // the window start the blocks were built for
    // The attached files in listing order, made again after the listing changed; and by root, the
    // files holding a block of it, in that order, grouped again after the listing changed or a
    // file's blocks gained or lost a project.
    std::vector<uint32_t> byRank_;
    std::vector<std::vector<uint32_t>> filesOfRoot_;
    bool listingChanged_ = true;

    // Roots and branches as found on disk: resolved once, under a lock, for every thread counting.
    std::mutex resolving_;
    std::vector<std::string> roots_;
    std::map<std::string, int32_t> rootIndex_;
    std::unordered_map<int32_t, int32_t> rootOfFolder_;
    std::unordered_map<int32_t, bool> realBranch_;

    // Set only while a count from scratch runs, by file id.
    std::vector<FileRecount> recounting_;

    // The projects as last made, by root, and what they were made for; made again only for the
    // roots touched since (all of them when `allTouched_`).
    std::map<int32_t, ProjectUsage> projectOfRoot_;
    std::optional<Date> projectsWindow_;
    bool allTouched_ = true;
};

} // namespace tw
