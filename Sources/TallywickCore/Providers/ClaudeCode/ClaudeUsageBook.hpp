// The running totals behind the log scanner's summary and projects, kept up to date record by
// record so that a rescan costs what was appended: which record first carried each request key
// (and the largest counts any copy reported), token sums per day and model, and per project and
// day with their sessions. Sums are whole token counts, priced only when a summary is made, so
// adding and taking back a record leaves exactly what a fresh pass over the same records gives.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Providers/ClaudeCode/ClaudeUsageRecord.hpp"
#include "Support/Model/ProjectUsage.hpp"
#include "Support/Model/RepoRoots.hpp"
#include "Support/Model/SpendSummary.hpp"

#include <cstdint>
#include <map>
#include <optional>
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

    explicit ClaudeUsageBook(Calendar calendar);
    ClaudeUsageBook(Calendar calendar, detail::RootFileSystem fileSystem);

    const Calendar& calendar() const { return calendar_; }
    // Another zone cuts other days: `clear` and count again after this.
    void setCalendar(Calendar calendar);

    // The records of each file by id (null for an id not in use) and each file's place in the
    // listing; set before any `add` and whenever the listing changed.
    void attach(std::vector<const std::vector<ClaudeUsageRecord>*> files, std::vector<uint32_t> ranks);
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

    const ClaudeUsageRecord& record(Position position) const;
    bool before(Position a, Position b) const;
    void prefetchSlot(uint64_t key) const;
    Slot* find(uint64_t key);
    const Slot* find(uint64_t key) const;
    void insert(uint64_t key, Position first);
    void grow();
    ClaudeTokenCounts effective(uint64_t key, const ClaudeUsageRecord& first) const;
    std::optional<Date> dayOf(Date at);
    int32_t rootOf(int32_t folderIndex);
    bool realBranch(int32_t branchIndex);
    void count(const ClaudeUsageRecord& record, const ClaudeTokenCounts& tokens, int64_t sign);
    void extendBlock(uint32_t file, const ClaudeUsageRecord& record);
    void rebuildBlocks(uint32_t file);

    Calendar calendar_;
    detail::RootFileSystem fileSystem_;
    std::vector<const std::vector<ClaudeUsageRecord>*> files_;
    std::vector<uint32_t> ranks_;
    std::vector<ClaudeUsageContext> contexts_;
    std::map<std::tuple<int32_t, int32_t, uint64_t>, int32_t> contextIndex_;

    // Open addressing on the request key, at most three quarters full.
    std::vector<Slot> slots_;
    size_t used_ = 0;
    // The largest counts of the keys met more than once.
    std::unordered_map<uint64_t, ClaudeTokenCounts> merged_;

    std::map<Date, std::map<int32_t, Sums>> days_;
    std::map<std::pair<int32_t, Date>, ProjectDay> projectDays_;
    std::vector<std::map<int32_t, Block>> blocks_; // by file id, then project root
    std::vector<bool> blocksStale_;
    std::optional<Date> blocksWindow_; // the window start the blocks were built for

    std::vector<std::string> roots_;
    std::map<std::string, int32_t> rootIndex_;
    std::unordered_map<int32_t, int32_t> rootOfFolder_;
    std::unordered_map<int32_t, bool> realBranch_;
    std::optional<DateInterval> lastDay_;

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
    Recent recent_;
};

} // namespace tw
