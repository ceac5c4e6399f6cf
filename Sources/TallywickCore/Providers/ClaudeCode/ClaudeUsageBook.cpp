// Keeping the scanner's totals record by record or all at once on several threads, and turning them
// into the summary and projects.
#include "Providers/ClaudeCode/ClaudeUsageBook.hpp"

#include "Foundation/Numeric.hpp"
#include "Providers/ClaudeCode/ClaudeModelTable.hpp"
#include "Providers/ClaudeCode/ClaudeStringTable.hpp"
#include "Providers/Shared/KeptProjects.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace tw {
namespace {

// Summaries and projects start at the start of the day this many seconds before now.
constexpr double summaryWindow = 2'592'000;

// Request keys are hashes already; one multiply spreads them over the whole word, and its high half
// picks a slot in a table of any size, so the table can be as large as its keys need and no larger.
__extension__ using Wide = unsigned __int128;

// Scales the spread key from the 64-bit range down to [0, size): a spread value of 2^63 in a table
// of 100 slots gives slot 50. The result is an index only when size is not zero, so callers rule
// out an empty table first. A key's slot depends on the size, which is why a resized table must
// have its keys inserted again.
size_t slotOf(uint64_t key, size_t size) {
    const uint64_t spread = (key ^ (key >> 29)) * 0x9E3779B97F4A7C15u;
    return static_cast<size_t>((static_cast<Wide>(spread) * size) >> 64);
}

// Keys are looked up in a random order over a table larger than the processor's caches: asking for
// the slot of the record this many ahead hides most of the wait for memory.
constexpr size_t prefetchDistance = 8;

size_t nextSlot(size_t i, size_t size) {
    return i + 1 == size ? 0 : i + 1;
}

template <class Sums> int64_t tokensOf(const Sums& sums) {
    int64_t total = 0;
    for (int64_t count : sums.tokens) {
        total = saturatingAdd(total, count);
    }
    return total;
}

// Each count is turned into millions before it is multiplied, terms in the order of the counts.
template <class Sums> double costOf(const Sums& sums, const std::optional<ClaudeModelPricing::Rate>& rate) {
    // A model without a rate adds nothing to the cost, while its tokens still count in the totals.
    if (!rate) {
        return 0;
    }
    auto perMillion = [](int64_t tokens) { return static_cast<double>(tokens) / 1'000'000.0; };
    // With a rate of 5, 25 and 0.5 and a million tokens of each kind the terms are 5, 25, 6.25, 10
    // and 0.5, together 46.75.
    double cost = rate->input * perMillion(sums.tokens[0]);
    cost += rate->output * perMillion(sums.tokens[1]);
    cost += rate->cacheWrite5m() * perMillion(sums.tokens[2]);
    cost += rate->cacheWrite1h() * perMillion(sums.tokens[3]);
    cost += rate->cacheRead * perMillion(sums.tokens[4]);
    return cost;
}

// A day key for a time after every day the calendar forms: in the window, in no series.
constexpr Date beyondEveryDay = Date::fromTimeIntervalSinceReferenceDate(std::numeric_limits<double>::infinity());

} // namespace

ClaudeUsageBook::ClaudeUsageBook(Calendar calendar)
    : ClaudeUsageBook(std::move(calendar), detail::RootFileSystem::standard()) {}

ClaudeUsageBook::ClaudeUsageBook(Calendar calendar, detail::RootFileSystem fileSystem)
    : calendar_(std::move(calendar))
    , fileSystem_(std::move(fileSystem)) {}

// Drops the cached day and the block window, so the next projects() finds another window and
// rebuilds the blocks. Sums already counted keep the day keys of the calendar they were counted
// under until the book is cleared and counted again.
void ClaudeUsageBook::setCalendar(Calendar calendar) {
    calendar_ = std::move(calendar);
    tally_.lastDay.reset();
    blocksWindow_.reset();
    allTouched_ = true;
}

// The book keeps pointers to the record vectors, so these must outlive their use here; a null
// entry is a file number without a file. Slots refer to records by file number, so a file has to
// keep its number while its records are counted. Ranks run parallel to the files and give the
// listing order. Entries new to the stale flags start as stale, while existing ones keep their
// flag.
void ClaudeUsageBook::attach(std::vector<std::vector<ClaudeUsageRecord>*> files, std::vector<uint32_t> ranks) {
    files_ = std::move(files);
    ranks_ = std::move(ranks);
    blocks_.resize(files_.size());
    blocksStale_.resize(files_.size(), true);
    someBlocksStale_ = true;
    listingChanged_ = true;
}

void ClaudeUsageBook::clear() {
    for (KeyTable& table : keys_) {
        table.slots.clear();
        table.used = 0;
        table.merged.clear();
    }
    tally_ = {};
    for (auto& blocks : blocks_) {
        blocks.clear();
    }
    std::fill(blocksStale_.begin(), blocksStale_.end(), true);
    someBlocksStale_ = true;
    listingChanged_ = true;
    std::lock_guard guard(resolving_);
    // Folders are resolved again by the next count. The roots, their index and the contexts stay,
    // so root numbers and the context indexes held by records keep their meaning.
    rootOfFolder_.clear();
    allTouched_ = true;
}

bool ClaudeUsageBook::empty() const {
    return std::all_of(keys_.begin(), keys_.end(), [](const KeyTable& table) { return table.used == 0; });
}

size_t ClaudeUsageBook::shardOf(uint64_t key) {
    // Another multiply than the slot's, so a shard's keys still spread over all of its slots.
    static_assert(shardCount == 16);
    // The top four bits of the product are the shard, 0 to 15: a product whose first hex digit is
    // A lands in shard 10. The shift and the shard count have to change together.
    return static_cast<size_t>((key * 0xFF51AFD7ED558CCDu) >> 60);
}

// For an empty table and 300 more keys the size is 300 / 3 * 4 + 4 = 404, and three quarters of
// that is 303. The extra 4 makes up for what the whole-number division drops, so the promised keys
// fit without another growth. Slot pointers taken earlier do not survive a resize.
void ClaudeUsageBook::reserve(KeyTable& table, size_t moreKeys) {
    // Three quarters full at most, like growing.
    const size_t size = std::max<size_t>(64, (table.used + moreKeys) / 3 * 4 + 4);
    if (size <= table.slots.size()) {
        return;
    }
    std::vector<Slot> old = std::move(table.slots);
    table.slots.assign(size, Slot{});
    table.used = 0;
    for (const Slot& slot : old) {
        if (slot.used()) {
            insert(table, slot.key, slot.first);
        }
    }
}

void ClaudeUsageBook::reserve(size_t moreKeys) {
    // The shards take about equal shares; a little over that spares most of them a regrowth.
    const size_t share = moreKeys / shardCount;
    // For 16,000 keys the share is 1,000 and each shard makes room for 1,000 + 62 + 16 = 1,078.
    for (KeyTable& table : keys_) {
        reserve(table, share + share / 16 + 16);
    }
}

// The same folder, branch and session give the same index, and a new context takes the place it is
// about to fill at the end of contexts_. Nothing is locked here, and the workers of recount() read
// contexts_ through whereOf(), so no context may be added while a recount runs.
int32_t ClaudeUsageBook::context(const ClaudeUsageContext& context) {
    const auto [found, added] = contextIndex_.try_emplace(
        {context.folderIndex, context.branchIndex, context.sessionHash}, static_cast<int32_t>(contexts_.size()));
    if (added) {
        contexts_.push_back(context);
    }
    return found->second;
}

const ClaudeUsageRecord& ClaudeUsageBook::record(Position position) const {
    return (*files_[position.file])[position.index];
}

// Outside a recount this is a plain copy. During one, records from names.from on still carry
// indexes into their file's own name lists. With from at 100, record 120 with model index 1 gets
// names.models[1], while record 99 already has a book-wide index and stays as it is. The stored
// record is left alone because workers on other shards may be reading it.
ClaudeUsageRecord ClaudeUsageBook::named(Position position) const {
    ClaudeUsageRecord copy = record(position);
    if (!recounting_.empty()) {
        const LocalNames& names = recounting_[position.file].names;
        if (!names.models.empty() && position.index >= names.from) {
            copy.modelIndex = names.models[static_cast<size_t>(copy.modelIndex)];
            copy.contextIndex = names.contexts[static_cast<size_t>(copy.contextIndex)];
        }
    }
    return copy;
}

// Listing order: the file's rank decides, and the place in the file only when the ranks are equal.
// Two files sharing a rank would therefore be ordered by record index alone.
bool ClaudeUsageBook::before(Position a, Position b) const {
    const uint32_t rankA = ranks_[a.file];
    const uint32_t rankB = ranks_[b.file];
    return rankA != rankB ? rankA < rankB : a.index < b.index;
}

namespace {

// Probes from the key's own slot until the key or an unused slot turns up. The loop ends because
// inserting keeps at least a quarter of the slots unused, and the first gap proves absence because
// single keys are not removed. The pointer holds only until the table is next resized. One
// template serves the const and the mutable lookup.
template <class Table> auto* findIn(Table& table, uint64_t key) {
    using SlotPointer = decltype(table.slots.data());
    if (table.slots.empty()) {
        return SlotPointer{nullptr};
    }
    const size_t size = table.slots.size();
    for (size_t i = slotOf(key, size);; i = nextSlot(i, size)) {
        auto& slot = table.slots[i];
        if (!slot.used()) {
            return SlotPointer{nullptr};
        }
        if (slot.key == key) {
            return &slot;
        }
    }
}

} // namespace

const ClaudeUsageBook::Slot* ClaudeUsageBook::find(uint64_t key) const {
    return findIn(keys_[shardOf(key)], key);
}

ClaudeUsageBook::Slot* ClaudeUsageBook::find(uint64_t key) {
    return findIn(keys_[shardOf(key)], key);
}

void ClaudeUsageBook::prefetchSlot(uint64_t key) const {
    const KeyTable& table = keys_[shardOf(key)];
    if (!table.slots.empty()) {
        __builtin_prefetch(&table.slots[slotOf(key, table.slots.size())]);
    }
}

// The key must not be in the table yet: no check is made, and a second insert would leave two
// slots for it. A table of 64 slots takes 48 keys and grows on the 49th, as 49 * 4 = 196 exceeds
// 64 * 3 = 192. A table without slots grows to 64 on its first key.
void ClaudeUsageBook::insert(KeyTable& table, uint64_t key, Position first) {
    if ((table.used + 1) * 4 > table.slots.size() * 3) {
        grow(table);
    }
    const size_t size = table.slots.size();
    size_t i = slotOf(key, size);
    while (table.slots[i].used()) {
        i = nextSlot(i, size);
    }
    table.slots[i] = Slot{key, first};
    ++table.used;
}

void ClaudeUsageBook::grow(KeyTable& table) {
    std::vector<Slot> old = std::move(table.slots);
    table.slots.assign(std::max<size_t>(64, old.size() * 2), Slot{});
    table.used = 0;
    for (const Slot& slot : old) {
        if (slot.used()) {
            insert(table, slot.key, slot.first);
        }
    }
}

// A key met once has its counts in its record; a key met again has its merged counts in the side
// map, which take precedence. The record passed in must be the one the key's slot points to.
ClaudeTokenCounts ClaudeUsageBook::effective(uint64_t key, const ClaudeUsageRecord& first) const {
    const auto& merged = keys_[shardOf(key)].merged;
    const auto found = merged.find(key);
    return found != merged.end() ? found->second : first.tokens;
}

// Neighbouring records mostly share a day, so the last interval is tried before the calendar is
// asked. It includes its start and excludes its end, so a record at midnight goes to the new day.
// The cache lives in the tally, which keeps workers from sharing it.
std::optional<Date> ClaudeUsageBook::dayOf(Tally& tally, Date at) const {
    if (tally.lastDay && tally.lastDay->start <= at && at < tally.lastDay->end()) {
        return tally.lastDay->start;
    }
    tally.lastDay = calendar_.dateInterval(Calendar::Component::day, at);
    return tally.lastDay ? std::optional(tally.lastDay->start) : std::nullopt;
}

const ClaudeUsageBook::Where& ClaudeUsageBook::whereOf(Tally& tally, int32_t context) {
    if (tally.lastWhere != nullptr && tally.lastContext == context) {
        return *tally.lastWhere;
    }
    auto found = tally.where.find(context);
    if (found == tally.where.end()) {
        const ClaudeUsageContext& named = contexts_[static_cast<size_t>(context)];
        Where where;
        where.session = named.sessionHash;
        {
            // rootOf() and realBranch() fill caches shared by the workers, and rootOf() may append
            // to roots_, so both run under the lock. The answer is then kept in the tally's own
            // map, and the lock is taken once for each context a tally meets.
            std::lock_guard guard(resolving_);
            where.root = rootOf(named.folderIndex);
            where.realBranch = realBranch(named.branchIndex);
        }
        found = tally.where.emplace(context, where).first;
    }
    tally.lastContext = context;
    tally.lastWhere = &found->second;
    return found->second;
}

// Must be called with resolving_ held. Folders that resolve to the same path share one root
// number, which is how work in several folders ends up in one project. A folder whose name cannot
// be read is remembered as -1 as well, so it is not tried again before the cache is cleared.
int32_t ClaudeUsageBook::rootOf(int32_t folderIndex) {
    if (folderIndex < 0) {
        return -1;
    }
    const auto cached = rootOfFolder_.find(folderIndex);
    if (cached != rootOfFolder_.end()) {
        return cached->second;
    }
    int32_t root = -1;
    if (const auto folder = ClaudeStringTable::name(folderIndex)) {
        std::string path = RepoRoots::resolve(*folder, fileSystem_);
        // The path is copied into the index as its key before it is moved into roots_, so the
        // order of these two steps matters.
        const auto [found, added] = rootIndex_.try_emplace(path, static_cast<int32_t>(roots_.size()));
        if (added) {
            roots_.push_back(std::move(path));
        }
        root = found->second;
    }
    rootOfFolder_.emplace(folderIndex, root);
    return root;
}

// "HEAD" is what git reports as the branch of a detached checkout, so it does not count as a name.
// extendBlock() then keeps the branch of an earlier turn instead of replacing it.
bool ClaudeUsageBook::realBranch(int32_t branchIndex) {
    if (branchIndex < 0) {
        return false;
    }
    auto found = realBranch_.find(branchIndex);
    if (found == realBranch_.end()) {
        const auto name = ClaudeStringTable::name(branchIndex);
        found = realBranch_.emplace(branchIndex, name && !name->empty() && *name != "HEAD").first;
    }
    return found->second;
}

// Adds a record with sign 1 or takes it away with sign -1, first in the sums by day and model,
// then in those of its project. A removal must pass the same record and the counts it was added
// with, or the entries would not return to zero and disappear. A correction is a removal followed
// by an addition, which leaves the number of records unchanged.
void ClaudeUsageBook::count(Tally& tally, const ClaudeUsageRecord& record, const ClaudeTokenCounts& tokens,
                            int64_t sign) {
    std::optional<Date> day = dayOf(tally, record.at);
    // A time the calendar forms no day for is still summed if it lies after Date(), under the key
    // that sorts behind the real days. Other times without a day are left out altogether. Addition
    // and removal take the same path, so they meet at the same key.
    const std::optional<Date> summaryDay = day ? day : (record.at > Date() ? std::optional(beyondEveryDay) : day);
    if (!summaryDay) {
        return;
    }
    auto apply = [&](Sums& sums) {
        for (size_t i = 0; i < tokens.size(); ++i) {
            sums.tokens[i] += sign * tokens[i];
        }
        sums.records += sign;
    };
    Recent& recent = tally.recent;
    Sums* sums = recent.sums;
    // A run of records with the same day and model reuses the last sums without a map lookup. The
    // remembered pointers lead into the tally's maps, so each erase below resets them all.
    if (sums == nullptr || !(recent.day == *summaryDay) || recent.model != record.modelIndex) {
        sums = &tally.days[*summaryDay][record.modelIndex];
        recent.day = *summaryDay;
        recent.model = record.modelIndex;
        recent.sums = sums;
    }
    apply(*sums);
    if (sums->records == 0) {
        auto& models = tally.days[*summaryDay];
        models.erase(record.modelIndex);
        if (models.empty()) {
            tally.days.erase(*summaryDay);
        }
        recent = {};
    }

    const Where& where = whereOf(tally, record.contextIndex);
    const int32_t root = where.root;
    if (!day || root < 0) {
        return;
    }
    const auto key = std::pair(root, *day);
    ProjectDay* projectDay = recent.projectDay;
    // The root is noted as touched when the remembered project day changes; while it stays the
    // same, the root has already been noted. The model and session pointers belong to the former
    // project day and are dropped with it.
    if (projectDay == nullptr || recent.project != key) {
        projectDay = &tally.projectDays[key];
        recent.project = key;
        recent.projectDay = projectDay;
        recent.projectSums = nullptr;
        recent.sessionRecords = nullptr;
        tally.touched.insert(root);
    }
    Sums* modelSums = recent.projectSums;
    if (modelSums == nullptr || recent.projectModel != record.modelIndex) {
        modelSums = &projectDay->byModel[record.modelIndex];
        recent.projectModel = record.modelIndex;
        recent.projectSums = modelSums;
    }
    apply(*modelSums);
    bool erased = false;
    if (modelSums->records == 0) {
        projectDay->byModel.erase(record.modelIndex);
        erased = true;
    }
    int64_t* sessions = recent.sessionRecords;
    if (sessions == nullptr || recent.session != where.session) {
        sessions = &projectDay->sessions[where.session];
        recent.session = where.session;
        recent.sessionRecords = sessions;
    }
    *sessions += sign;
    // The map holds records per session, so a session stays listed until its last record of that
    // day is gone: with two records and one moved elsewhere, it remains with one.
    if (*sessions == 0) {
        projectDay->sessions.erase(where.session);
        erased = true;
    }
    if (projectDay->byModel.empty()) {
        tally.projectDays.erase(key);
        erased = true;
    }
    if (erased) {
        recent = {};
    }
}

// Counts the records from `from` on, one by one, so that a request written several times is
// counted once, with its largest counts. A new key is counted where it stands, a later copy can
// only raise the counts, and an earlier copy takes the request over. Records before `from` must
// already be counted, and the new ones must carry book-wide model and context indexes, since they
// are used without translation.
void ClaudeUsageBook::add(uint32_t file, size_t from) {
    const std::vector<ClaudeUsageRecord>& records = *files_[file];
    for (size_t index = from; index < records.size(); ++index) {
        if (index + prefetchDistance < records.size()) {
            prefetchSlot(records[index + prefetchDistance].requestIDHash);
        }
        const ClaudeUsageRecord& next = records[index];
        const Position here{file, static_cast<uint32_t>(index)};
        KeyTable& table = keys_[shardOf(next.requestIDHash)];
        Slot* slot = findIn(table, next.requestIDHash);
        if (slot == nullptr) {
            insert(table, next.requestIDHash, here);
            count(tally_, next, next.tokens, 1);
            extendBlock(tally_, file, next);
            continue;
        }
        const ClaudeUsageRecord& first = record(slot->first);
        const ClaudeTokenCounts old = effective(next.requestIDHash, first);
        const ClaudeTokenCounts largest = largestCounts(old, next.tokens);
        if (!before(here, slot->first)) {
            // The correction goes to the day, model and context of the first copy. If that copy
            // had 10 output tokens and this one has 250 with the rest equal, 10 are taken off
            // there and 250 put on.
            if (largest != old) {
                count(tally_, first, old, -1);
                count(tally_, first, largest, 1);
            }
            table.merged[next.requestIDHash] = largest;
            continue;
        }
        // A copy met earlier in the listing than the one counted so far (an earlier file grew, or a
        // new file came before it): the request moves to it with the largest counts of both.
        count(tally_, first, old, -1);
        // Blocks can be extended but not reduced, so the file that loses the request has to have
        // its blocks rebuilt. This must come before the slot is overwritten, while it still names
        // that file.
        blocksStale_[slot->first.file] = true;
        someBlocksStale_ = true;
        slot->first = here;
        count(tally_, next, largest, 1);
        table.merged[next.requestIDHash] = largest;
        extendBlock(tally_, file, next);
    }
}

// Replaces the totals by a fresh count of the attached files, spread over several workers. `share`
// must run the given number of items, pass worker numbers below `workers`, and return only when
// they are finished, because each pass reads what the one before it wrote. `names` translates the
// indexes of newly read records, file by file; a file without an entry is taken to have book-wide
// indexes already.
void ClaudeUsageBook::recount(std::vector<LocalNames> names, Date now, size_t workers, const ShareWork& share) {
    clear();
    std::vector<uint32_t> byRank;
    for (uint32_t file = 0; file < files_.size(); ++file) {
        if (files_[file] != nullptr) {
            byRank.push_back(file);
        }
    }
    std::sort(byRank.begin(), byRank.end(), [&](uint32_t a, uint32_t b) { return ranks_[a] < ranks_[b]; });
    recounting_.resize(files_.size());
    for (size_t file = 0; file < names.size() && file < recounting_.size(); ++file) {
        recounting_[file].names = std::move(names[file]);
    }
    // clear() marked the blocks stale, and extendBlock() ignores stale files, so the flags are
    // lowered here for finishFile() to build them. If no window can be formed they stay stale and
    // projects() builds them later.
    if (const auto start = calendar_.startOfDay(now.addingTimeInterval(-summaryWindow))) {
        blocksWindow_ = start;
        for (uint32_t file : byRank) {
            blocksStale_[file] = false;
        }
    }

    // The room for each file's part is taken here, on one thread, so the workers' own heaps hold
    // none of it once the count is done.
    for (uint32_t file : byRank) {
        recounting_[file].byShard.resize(files_[file]->size());
        recounting_[file].first.assign(files_[file]->size(), 0);
    }
    std::vector<Tally> tallies(std::max<size_t>(1, workers));
    // First each file's records are split by shard. Then one worker counts a whole shard, so no
    // key table is written by two threads and a key's corrections reach the tally it was added to.
    // Records get their book-wide indexes in the third pass, because until then a worker on
    // another shard may still read them through named().
    share(byRank.size(), [&](size_t i, size_t) { sortByShard(byRank[i]); });
    share(shardCount, [&](size_t shard, size_t worker) { countShard(shard, tallies[worker], byRank); });
    share(byRank.size(), [&](size_t i, size_t worker) { finishFile(byRank[i], tallies[worker]); });
    recounting_.clear();
    recounting_.shrink_to_fit();

    // The book's own tally is empty: the first worker's becomes it, the others are added.
    tally_ = std::move(tallies.front());
    for (size_t worker = 1; worker < tallies.size(); ++worker) {
        absorb(tallies[worker]);
    }
    // absorb() may have erased entries the first worker's pointers lead to, so they are dropped
    // before add() uses this tally.
    tally_.recent = {};
    allTouched_ = true;
}

// A counting sort of record indexes by shard. Counts of 3, 0 and 2 give starts of 0, 3, 3 and 5,
// so shard 0 fills places 0 to 2 and shard 2 places 3 and 4. Going through the records in order
// keeps file order within each shard, which countShard() relies on.
void ClaudeUsageBook::sortByShard(uint32_t file) {
    FileRecount& work = recounting_[file];
    const std::vector<ClaudeUsageRecord>& records = *files_[file];
    std::array<uint32_t, shardCount> counts{};
    for (const ClaudeUsageRecord& record : records) {
        ++counts[shardOf(record.requestIDHash)];
    }
    work.shardStart[0] = 0;
    for (size_t shard = 0; shard < shardCount; ++shard) {
        work.shardStart[shard + 1] = work.shardStart[shard] + counts[shard];
    }
    std::array<uint32_t, shardCount> next{};
    std::copy_n(work.shardStart.begin(), shardCount, next.begin());
    for (size_t index = 0; index < records.size(); ++index) {
        work.byShard[next[shardOf(records[index].requestIDHash)]++] = static_cast<uint32_t>(index);
    }
}

// One shard's keys, met file by file in listing order and in file order within each: as a single
// pass over every record would meet them.
void ClaudeUsageBook::countShard(size_t shard, Tally& tally, const std::vector<uint32_t>& byRank) {
    KeyTable& table = keys_[shard];
    size_t records = 0;
    for (uint32_t file : byRank) {
        const FileRecount& work = recounting_[file];
        records += work.shardStart[shard + 1] - work.shardStart[shard];
    }
    // The number of records is an upper bound for the number of keys, so the table does not grow
    // while counting. It also has slots from here on, which the prefetch below needs.
    reserve(table, records);
    for (uint32_t file : byRank) {
        FileRecount& work = recounting_[file];
        const std::vector<ClaudeUsageRecord>& all = *files_[file];
        const uint32_t* run = work.byShard.data() + work.shardStart[shard];
        const size_t length = work.shardStart[shard + 1] - work.shardStart[shard];
        for (size_t k = 0; k < length; ++k) {
            if (k + prefetchDistance < length) {
                const uint64_t ahead = all[run[k + prefetchDistance]].requestIDHash;
                __builtin_prefetch(&table.slots[slotOf(ahead, table.slots.size())]);
            }
            const uint32_t index = run[k];
            const ClaudeUsageRecord& next = all[index];
            const Position here{file, index};
            Slot* slot = findIn(table, next.requestIDHash);
            if (slot == nullptr) {
                insert(table, next.requestIDHash, here);
                // Marks the record that carries its key first, for finishFile(). A record belongs
                // to one shard, so no two workers write the same entry.
                work.first[index] = 1;
                count(tally, named(here), next.tokens, 1);
                continue;
            }
            // Files come in rank order here, so an earlier copy cannot turn up after a later one,
            // and the takeover that add() handles does not arise.
            const ClaudeUsageRecord first = named(slot->first);
            const auto merged = table.merged.find(next.requestIDHash);
            const ClaudeTokenCounts old = merged != table.merged.end() ? merged->second : first.tokens;
            const ClaudeTokenCounts largest = largestCounts(old, next.tokens);
            if (largest != old) {
                count(tally, first, old, -1);
                count(tally, first, largest, 1);
            }
            table.merged[next.requestIDHash] = largest;
        }
    }
}

// The file's records made the book's own, and its blocks built from the records that carried
// their key first, in file order.
void ClaudeUsageBook::finishFile(uint32_t file, Tally& tally) {
    FileRecount& work = recounting_[file];
    std::vector<ClaudeUsageRecord>& records = *files_[file];
    if (!work.names.models.empty()) {
        // This has to come before the blocks, which look contexts up by book-wide index. It must
        // also happen once only: a second pass would take book-wide indexes for local ones.
        for (size_t index = work.names.from; index < records.size(); ++index) {
            ClaudeUsageRecord& record = records[index];
            record.modelIndex = work.names.models[static_cast<size_t>(record.modelIndex)];
            record.contextIndex = work.names.contexts[static_cast<size_t>(record.contextIndex)];
        }
    }
    for (size_t index = 0; index < records.size(); ++index) {
        if (work.first[index] != 0) {
            extendBlock(tally, file, records[index]);
        }
    }
    work = FileRecount{};
}

void ClaudeUsageBook::addSums(Sums& into, const Sums& from) {
    for (size_t i = 0; i < into.tokens.size(); ++i) {
        into.tokens[i] += from.tokens[i];
    }
    into.records += from.records;
}

// Shards hold different keys, so no request is in two tallies, but the same day and model can be:
// 3 records here and 4 there become 7. Blocks are not part of a tally, so only the touched roots
// and the regroup flag are carried over for them.
void ClaudeUsageBook::absorb(Tally& from) {
    for (const auto& [day, models] : from.days) {
        auto& into = tally_.days[day];
        for (const auto& [model, sums] : models) {
            Sums& target = into[model];
            addSums(target, sums);
            if (target.records == 0) {
                into.erase(model);
            }
        }
        if (into.empty()) {
            tally_.days.erase(day);
        }
    }
    for (auto& [key, figures] : from.projectDays) {
        const auto [found, added] = tally_.projectDays.try_emplace(key);
        if (added) {
            found->second = std::move(figures);
            continue;
        }
        ProjectDay& into = found->second;
        for (const auto& [model, sums] : figures.byModel) {
            Sums& target = into.byModel[model];
            addSums(target, sums);
            if (target.records == 0) {
                into.byModel.erase(model);
            }
        }
        for (const auto& [session, records] : figures.sessions) {
            int64_t& target = into.sessions[session];
            target += records;
            if (target == 0) {
                into.sessions.erase(session);
            }
        }
        if (into.byModel.empty()) {
            tally_.projectDays.erase(found);
        }
    }
    tally_.touched.merge(from.touched);
    tally_.regrouped = tally_.regrouped || from.regrouped;
}

// Empties a file's blocks and declares them current, so that add() extends them as it counts. It
// belongs before the file is counted from its first record, since records counted earlier would
// not appear in the blocks. A new window start makes the other files' blocks stale as well.
void ClaudeUsageBook::startBlocks(uint32_t file, Date now) {
    const auto start = calendar_.startOfDay(now.addingTimeInterval(-summaryWindow));
    if (!start || file >= blocks_.size()) {
        return;
    }
    if (blocksWindow_ != start) {
        blocksWindow_ = start;
        std::fill(blocksStale_.begin(), blocksStale_.end(), true);
        someBlocksStale_ = true;
    }
    touchBlocks(file);
    blocks_[file].clear();
    blocksStale_[file] = false;
    tally_.regrouped = true;
}

// Notes the roots that are about to lose this file's block, so it must run before the blocks are
// cleared. Otherwise their projects would keep the old branch and last activity.
void ClaudeUsageBook::touchBlocks(uint32_t file) {
    for (const auto& [root, block] : blocks_[file]) {
        tally_.touched.insert(root);
    }
}

// Expects a record that carries its key first, with book-wide indexes. A stale file is skipped
// because its blocks will be rebuilt from its records anyway, and so are records before the window
// or without a calendar day.
void ClaudeUsageBook::extendBlock(Tally& tally, uint32_t file, const ClaudeUsageRecord& next) {
    if (blocksStale_[file] || !blocksWindow_ || !(next.at >= *blocksWindow_) || !dayOf(tally, next.at)) {
        return;
    }
    const Where& where = whereOf(tally, next.contextIndex);
    if (where.root < 0) {
        return;
    }
    auto [found, added] = blocks_[file].try_emplace(where.root);
    Block& block = found->second;
    tally.regrouped = tally.regrouped || added;
    // Turns at 10:00 on "main", 10:05 on "HEAD" and 10:03 on "dev" leave 10:05 as the newest and
    // "main" as the branch: "HEAD" is no real branch, and 10:03 is not newer than 10:05.
    if (added || next.at > block.newest) {
        block.newest = next.at;
        if (where.realBranch) {
            block.branched = true;
            block.branchAt = next.at;
            block.branch = contexts_[static_cast<size_t>(next.contextIndex)].branchIndex;
        }
        tally.touched.insert(where.root);
    }
}

void ClaudeUsageBook::rebuildBlocks(uint32_t file) {
    touchBlocks(file);
    blocks_[file].clear();
    blocksStale_[file] = false;
    tally_.regrouped = true;
    if (files_[file] == nullptr) {
        return;
    }
    const std::vector<ClaudeUsageRecord>& records = *files_[file];
    for (size_t index = 0; index < records.size(); ++index) {
        if (index + prefetchDistance < records.size()) {
            prefetchSlot(records[index + prefetchDistance].requestIDHash);
        }
        const Slot* slot = find(records[index].requestIDHash);
        // Only the copy the slot points to feeds the blocks; other copies of the request belong to
        // the place where it was counted.
        if (slot != nullptr && slot->first == Position{file, static_cast<uint32_t>(index)}) {
            extendBlock(tally_, file, records[index]);
        }
    }
}

std::optional<SpendSummary> ClaudeUsageBook::summary(Date now) const {
    const auto start = calendar_.startOfDay(now.addingTimeInterval(-summaryWindow));
    const auto today = calendar_.startOfDay(now);
    if (!start || !today) {
        return std::nullopt;
    }
    // The series days, oldest first: today moved back by whole calendar days.
    std::map<Date, DailySpend> series;
    std::vector<Date> order;
    // Thirty days back plus today make 31 entries, so today's own figures come last.
    for (int n = 30; n >= 0; --n) {
        const auto day = calendar_.dateByAdding(Calendar::Component::day, -n, *today);
        const auto dayStart = day ? calendar_.startOfDay(*day) : std::nullopt;
        if (dayStart) {
            series.emplace(*dayStart, DailySpend{*day, 0, 0, std::nullopt});
            order.push_back(*dayStart);
        }
    }

    std::map<int32_t, double> costByModel;
    std::map<int32_t, std::pair<std::optional<ClaudeModelPricing::Rate>, bool>> models;
    double windowCost = 0;
    int64_t windowTokens = 0;
    bool approximate = false;
    // Runs to the end of the map, so sums filed beyond the calendar's days enter the window totals
    // although no series day shows them. The totals can therefore exceed the sum of the series.
    for (auto day = tally_.days.lower_bound(*start); day != tally_.days.end(); ++day) {
        const auto inSeries = series.find(day->first);
        for (const auto& [model, sums] : day->second) {
            // Rate and estimate flag are fetched once per model, so the model table's lock is not
            // taken again for each further day.
            auto facts = models.find(model);
            if (facts == models.end()) {
                facts =
                    models.emplace(model, std::pair(ClaudeModelTable::rate(model), ClaudeModelTable::estimated(model)))
                        .first;
            }
            const double cost = costOf(sums, facts->second.first);
            const int64_t tokens = tokensOf(sums);
            costByModel[model] += cost;
            windowCost += cost;
            windowTokens = saturatingAdd(windowTokens, tokens);
            approximate = approximate || facts->second.second;
            if (inSeries != series.end()) {
                inSeries->second.value += cost;
                inSeries->second.tokens = saturatingAdd(inSeries->second.tokens, tokens);
            }
        }
    }
    if (costByModel.empty()) {
        return std::nullopt;
    }
    // Ties go to the model met first in the table, so the label does not flicker between scans.
    int32_t topModel = costByModel.begin()->first;
    double topCost = costByModel.begin()->second;
    for (const auto& [index, cost] : costByModel) {
        if (cost > topCost) {
            topModel = index;
            topCost = cost;
        }
    }
    std::vector<DailySpend> daily;
    daily.reserve(order.size());
    for (const Date& dayStart : order) {
        daily.push_back(series.at(dayStart));
    }
    const DailySpend& last = series.count(*today) != 0 ? series.at(*today) : DailySpend{*today, 0, 0, std::nullopt};
    return SpendSummary(UsageUnit::usd, last.value, last.tokens, windowCost, windowTokens, 30,
                        ClaudeModelTable::name(topModel).value_or("unknown"), "Top model", std::move(daily),
                        "local Claude logs at API rates", true, approximate, true, std::nullopt, "USD");
}

void ClaudeUsageBook::orderByRank() {
    // Ranks are places in the listing, so each file mostly goes to its own; sorted only when not.
    std::vector<uint32_t> order;
    for (uint32_t file = 0; file < files_.size(); ++file) {
        if (files_[file] != nullptr) {
            order.push_back(file);
        }
    }
    // Ranks 2, 0 and 1 for files 0, 1 and 2 put the files in the order 1, 2, 0 without sorting. A
    // rank beyond the number of files or one already taken ends the attempt; two files with ranks
    // 0 and 5 are sorted.
    std::vector<uint32_t> byRank(order.size(), UINT32_MAX);
    bool dense = true;
    for (uint32_t file : order) {
        const uint32_t rank = ranks_[file];
        dense = dense && rank < byRank.size() && byRank[rank] == UINT32_MAX;
        if (!dense) {
            break;
        }
        byRank[rank] = file;
    }
    if (!dense) {
        byRank = std::move(order);
        std::sort(byRank.begin(), byRank.end(), [&](uint32_t a, uint32_t b) { return ranks_[a] < ranks_[b]; });
    }
    byRank_ = std::move(byRank);
}

// Remakes only the projects whose sums or blocks changed since the last call. The steps depend on
// their order: the window decides which blocks are stale, rebuilding them can add roots and mark
// them as touched, and only then can files be grouped by root and the touched roots be taken.
std::optional<std::vector<ProjectUsage>> ClaudeUsageBook::projects(Date now) {
    const auto start = calendar_.startOfDay(now.addingTimeInterval(-summaryWindow));
    if (!start) {
        return std::nullopt;
    }
    if (blocksWindow_ != start) {
        blocksWindow_ = start;
        std::fill(blocksStale_.begin(), blocksStale_.end(), true);
        someBlocksStale_ = true;
    }
    // Another window start changes which days belong to a project, so projects without new records
    // have to be remade too.
    if (projectsWindow_ != start) {
        projectsWindow_ = start;
        allTouched_ = true;
    }
    if (someBlocksStale_) {
        for (uint32_t file = 0; file < files_.size(); ++file) {
            if (files_[file] != nullptr && blocksStale_[file]) {
                rebuildBlocks(file);
            }
        }
        someBlocksStale_ = false;
    }
    if (listingChanged_) {
        orderByRank();
    }
    // Which files hold a block of which root, in listing order; grouped again only when a file
    // gained or lost one, so a refresh that touched one project walks only that project's files.
    if (listingChanged_ || tally_.regrouped) {
        filesOfRoot_.assign(roots_.size(), {});
        for (uint32_t file : byRank_) {
            for (const auto& [root, block] : blocks_[file]) {
                filesOfRoot_[static_cast<size_t>(root)].push_back(file);
            }
        }
        listingChanged_ = false;
        tally_.regrouped = false;
    }

    const bool all = allTouched_;
    const std::set<int32_t> touched = std::move(tally_.touched);
    // A moved-from set has unspecified contents, so it is emptied before it is filled again.
    tally_.touched.clear();
    // The next record's sums are looked up again, so the root they go to is noted as touched.
    tally_.recent = {};
    allTouched_ = false;
    // A project's branch follows its newest turn that named one, in listing order: a turn counts
    // only when it is newer than every turn before it, so each file's part is summed up by its
    // newest turn and the last of its newest-so-far turns that named a branch.
    auto latestOf = [&](int32_t root) {
        Latest state;
        // A root met since the files were grouped has no block in any file yet.
        if (static_cast<size_t>(root) >= filesOfRoot_.size()) {
            return state;
        }
        for (uint32_t file : filesOfRoot_[static_cast<size_t>(root)]) {
            const Block& block = blocks_[file].at(root);
            // The branch is checked before the time moves on, because a file's branch turn may be
            // older than its newest turn. With the state at 10:00, a file with its branch turn at
            // 10:30 and its newest at 11:00 sets the branch; after moving to 11:00 the check would
            // fail.
            if (block.branched && (!state.any || block.branchAt > state.at)) {
                state.branch = block.branch;
            }
            if (!state.any || block.newest > state.at) {
                state.at = block.newest;
            }
            state.any = true;
        }
        return state;
    };
    if (all) {
        projectOfRoot_.clear();
        for (size_t root = 0; root < roots_.size(); ++root) {
            makeProject(static_cast<int32_t>(root), *start, latestOf(static_cast<int32_t>(root)));
        }
    } else {
        for (int32_t root : touched) {
            makeProject(root, *start, latestOf(root));
        }
    }

    return detail::newestProjectsFirst(projectOfRoot_);
}

// Removes the old entry first, so a root with no block or no day left in the window drops out of
// the list.
void ClaudeUsageBook::makeProject(int32_t root, Date start, const Latest& latest) {
    projectOfRoot_.erase(root);
    if (!latest.any) {
        return;
    }
    ProjectUsage project;
    const auto& projectDays = tally_.projectDays;
    // Keys are ordered by root and then by day, so the walk starts at the root's first day in the
    // window and ends where the next root begins.
    for (auto item = projectDays.lower_bound({root, start}); item != projectDays.end() && item->first.first == root;
         ++item) {
        const auto& [key, figures] = *item;
        ProjectUsage::Day out{key.second, 0.0, 0, 0, {}};
        for (const auto& [model, sums] : figures.byModel) {
            *out.cost += costOf(sums, ClaudeModelTable::rate(model));
            out.tokens = saturatingAdd(out.tokens, tokensOf(sums));
            out.turns = saturatingAdd(out.turns, sums.records);
        }
        out.sessions.reserve(figures.sessions.size());
        for (const auto& [session, records] : figures.sessions) {
            out.sessions.push_back(session);
        }
        project.days.push_back(std::move(out));
    }
    if (project.days.empty()) {
        return;
    }
    project.path = roots_[static_cast<size_t>(root)];
    project.branch = latest.branch >= 0 ? ClaudeStringTable::name(latest.branch) : std::nullopt;
    project.lastActive = latest.at;
    projectOfRoot_.emplace(root, std::move(project));
}

} // namespace tw
