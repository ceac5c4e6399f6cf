// Keeping the scanner's totals record by record, and turning them into the summary and projects.
#include "Providers/ClaudeCode/ClaudeUsageBook.hpp"

#include "Foundation/Numeric.hpp"
#include "Providers/ClaudeCode/ClaudeModelTable.hpp"
#include "Providers/ClaudeCode/ClaudeStringTable.hpp"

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
    if (!rate) {
        return 0;
    }
    auto perMillion = [](int64_t tokens) { return static_cast<double>(tokens) / 1'000'000.0; };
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

void ClaudeUsageBook::setCalendar(Calendar calendar) {
    calendar_ = std::move(calendar);
    lastDay_.reset();
    blocksWindow_.reset();
}

void ClaudeUsageBook::attach(std::vector<const std::vector<ClaudeUsageRecord>*> files, std::vector<uint32_t> ranks) {
    files_ = std::move(files);
    ranks_ = std::move(ranks);
    blocks_.resize(files_.size());
    blocksStale_.resize(files_.size(), true);
}

void ClaudeUsageBook::clear() {
    slots_.clear();
    used_ = 0;
    merged_.clear();
    days_.clear();
    projectDays_.clear();
    for (auto& blocks : blocks_) {
        blocks.clear();
    }
    std::fill(blocksStale_.begin(), blocksStale_.end(), true);
    rootOfFolder_.clear();
    lastDay_.reset();
    recent_ = {};
}

void ClaudeUsageBook::reserve(size_t moreKeys) {
    // Three quarters full at most, like growing.
    const size_t size = std::max<size_t>(1024, (used_ + moreKeys) / 3 * 4 + 4);
    if (size <= slots_.size()) {
        return;
    }
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    used_ = 0;
    for (const Slot& slot : old) {
        if (slot.used()) {
            insert(slot.key, slot.first);
        }
    }
}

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

bool ClaudeUsageBook::before(Position a, Position b) const {
    const uint32_t rankA = ranks_[a.file];
    const uint32_t rankB = ranks_[b.file];
    return rankA != rankB ? rankA < rankB : a.index < b.index;
}

const ClaudeUsageBook::Slot* ClaudeUsageBook::find(uint64_t key) const {
    if (slots_.empty()) {
        return nullptr;
    }
    const size_t size = slots_.size();
    for (size_t i = slotOf(key, size);; i = nextSlot(i, size)) {
        const Slot& slot = slots_[i];
        if (!slot.used()) {
            return nullptr;
        }
        if (slot.key == key) {
            return &slot;
        }
    }
}

void ClaudeUsageBook::prefetchSlot(uint64_t key) const {
    if (!slots_.empty()) {
        __builtin_prefetch(&slots_[slotOf(key, slots_.size())]);
    }
}

ClaudeUsageBook::Slot* ClaudeUsageBook::find(uint64_t key) {
    return const_cast<Slot*>(std::as_const(*this).find(key));
}

void ClaudeUsageBook::insert(uint64_t key, Position first) {
    if ((used_ + 1) * 4 > slots_.size() * 3) {
        grow();
    }
    const size_t size = slots_.size();
    size_t i = slotOf(key, size);
    while (slots_[i].used()) {
        i = nextSlot(i, size);
    }
    slots_[i] = Slot{key, first};
    ++used_;
}

void ClaudeUsageBook::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<size_t>(1024, old.size() * 2), Slot{});
    used_ = 0;
    for (const Slot& slot : old) {
        if (slot.used()) {
            insert(slot.key, slot.first);
        }
    }
}

ClaudeTokenCounts ClaudeUsageBook::effective(uint64_t key, const ClaudeUsageRecord& first) const {
    const auto found = merged_.find(key);
    return found != merged_.end() ? found->second : first.tokens;
}

std::optional<Date> ClaudeUsageBook::dayOf(Date at) {
    if (lastDay_ && lastDay_->start <= at && at < lastDay_->end()) {
        return lastDay_->start;
    }
    lastDay_ = calendar_.dateInterval(Calendar::Component::day, at);
    return lastDay_ ? std::optional(lastDay_->start) : std::nullopt;
}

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
        const auto [found, added] = rootIndex_.try_emplace(path, static_cast<int32_t>(roots_.size()));
        if (added) {
            roots_.push_back(std::move(path));
        }
        root = found->second;
    }
    rootOfFolder_.emplace(folderIndex, root);
    return root;
}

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

void ClaudeUsageBook::count(const ClaudeUsageRecord& record, const ClaudeTokenCounts& tokens, int64_t sign) {
    std::optional<Date> day = dayOf(record.at);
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
    Sums* sums = recent_.sums;
    if (sums == nullptr || !(recent_.day == *summaryDay) || recent_.model != record.modelIndex) {
        sums = &days_[*summaryDay][record.modelIndex];
        recent_.day = *summaryDay;
        recent_.model = record.modelIndex;
        recent_.sums = sums;
    }
    apply(*sums);
    if (sums->records == 0) {
        auto& models = days_[*summaryDay];
        models.erase(record.modelIndex);
        if (models.empty()) {
            days_.erase(*summaryDay);
        }
        recent_ = {};
    }

    const ClaudeUsageContext& where = context(record.contextIndex);
    const int32_t root = rootOf(where.folderIndex);
    if (!day || root < 0) {
        return;
    }
    const auto key = std::pair(root, *day);
    ProjectDay* projectDay = recent_.projectDay;
    if (projectDay == nullptr || recent_.project != key) {
        projectDay = &projectDays_[key];
        recent_.project = key;
        recent_.projectDay = projectDay;
        recent_.projectSums = nullptr;
        recent_.sessionRecords = nullptr;
    }
    Sums* modelSums = recent_.projectSums;
    if (modelSums == nullptr || recent_.projectModel != record.modelIndex) {
        modelSums = &projectDay->byModel[record.modelIndex];
        recent_.projectModel = record.modelIndex;
        recent_.projectSums = modelSums;
    }
    apply(*modelSums);
    bool erased = false;
    if (modelSums->records == 0) {
        projectDay->byModel.erase(record.modelIndex);
        erased = true;
    }
    int64_t* sessions = recent_.sessionRecords;
    if (sessions == nullptr || recent_.session != where.sessionHash) {
        sessions = &projectDay->sessions[where.sessionHash];
        recent_.session = where.sessionHash;
        recent_.sessionRecords = sessions;
    }
    *sessions += sign;
    if (*sessions == 0) {
        projectDay->sessions.erase(where.sessionHash);
        erased = true;
    }
    if (projectDay->byModel.empty()) {
        projectDays_.erase(key);
        erased = true;
    }
    if (erased) {
        recent_ = {};
    }
}

void ClaudeUsageBook::add(uint32_t file, size_t from) {
    const std::vector<ClaudeUsageRecord>& records = *files_[file];
    for (size_t index = from; index < records.size(); ++index) {
        if (index + prefetchDistance < records.size()) {
            prefetchSlot(records[index + prefetchDistance].requestIDHash);
        }
        const ClaudeUsageRecord& next = records[index];
        const Position here{file, static_cast<uint32_t>(index)};
        Slot* slot = find(next.requestIDHash);
        if (slot == nullptr) {
            insert(next.requestIDHash, here);
            count(next, next.tokens, 1);
            extendBlock(file, next);
            continue;
        }
        const ClaudeUsageRecord& first = record(slot->first);
        const ClaudeTokenCounts old = effective(next.requestIDHash, first);
        const ClaudeTokenCounts largest = largestCounts(old, next.tokens);
        if (!before(here, slot->first)) {
            if (largest != old) {
                count(first, old, -1);
                count(first, largest, 1);
            }
            merged_[next.requestIDHash] = largest;
            continue;
        }
        // A copy met earlier in the listing than the one counted so far (an earlier file grew, or a
        // new file came before it): the request moves to it with the largest counts of both.
        count(first, old, -1);
        blocksStale_[slot->first.file] = true;
        slot->first = here;
        count(next, largest, 1);
        merged_[next.requestIDHash] = largest;
        extendBlock(file, next);
    }
}

void ClaudeUsageBook::startBlocks(uint32_t file, Date now) {
    const auto start = calendar_.startOfDay(now.addingTimeInterval(-summaryWindow));
    if (!start || file >= blocks_.size()) {
        return;
    }
    if (blocksWindow_ != start) {
        blocksWindow_ = start;
        std::fill(blocksStale_.begin(), blocksStale_.end(), true);
    }
    blocks_[file].clear();
    blocksStale_[file] = false;
}

void ClaudeUsageBook::extendBlock(uint32_t file, const ClaudeUsageRecord& next) {
    if (blocksStale_[file] || !blocksWindow_ || !(next.at >= *blocksWindow_) || !dayOf(next.at)) {
        return;
    }
    const ClaudeUsageContext& where = context(next.contextIndex);
    const int32_t root = rootOf(where.folderIndex);
    if (root < 0) {
        return;
    }
    auto [found, added] = blocks_[file].try_emplace(root);
    Block& block = found->second;
    if (added || next.at > block.newest) {
        block.newest = next.at;
        if (realBranch(where.branchIndex)) {
            block.branched = true;
            block.branchAt = next.at;
            block.branch = where.branchIndex;
        }
    }
}

void ClaudeUsageBook::rebuildBlocks(uint32_t file) {
    blocks_[file].clear();
    blocksStale_[file] = false;
    if (files_[file] == nullptr) {
        return;
    }
    const std::vector<ClaudeUsageRecord>& records = *files_[file];
    for (size_t index = 0; index < records.size(); ++index) {
        if (index + prefetchDistance < records.size()) {
            prefetchSlot(records[index + prefetchDistance].requestIDHash);
        }
        const Slot* slot = find(records[index].requestIDHash);
        if (slot != nullptr && slot->first == Position{file, static_cast<uint32_t>(index)}) {
            extendBlock(file, records[index]);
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
    for (auto day = days_.lower_bound(*start); day != days_.end(); ++day) {
        const auto inSeries = series.find(day->first);
        for (const auto& [model, sums] : day->second) {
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

std::optional<std::vector<ProjectUsage>> ClaudeUsageBook::projects(Date now) {
    const auto start = calendar_.startOfDay(now.addingTimeInterval(-summaryWindow));
    if (!start) {
        return std::nullopt;
    }
    if (blocksWindow_ != start) {
        blocksWindow_ = start;
        std::fill(blocksStale_.begin(), blocksStale_.end(), true);
    }
    std::vector<uint32_t> order;
    for (uint32_t file = 0; file < files_.size(); ++file) {
        if (files_[file] == nullptr) {
            continue;
        }
        if (blocksStale_[file]) {
            rebuildBlocks(file);
        }
        order.push_back(file);
    }
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return ranks_[a] < ranks_[b]; });

    // A project's branch follows its newest turn that named one, in listing order: a turn counts
    // only when it is newer than every turn before it, so each file's part is summed up by its
    // newest turn and the last of its newest-so-far turns that named a branch.
    struct Latest {
        Date at;
        int32_t branch = -1;
        bool any = false;
    };
    std::vector<Latest> latest(roots_.size());
    for (uint32_t file : order) {
        for (const auto& [root, block] : blocks_[file]) {
            Latest& state = latest[static_cast<size_t>(root)];
            if (block.branched && (!state.any || block.branchAt > state.at)) {
                state.branch = block.branch;
            }
            if (!state.any || block.newest > state.at) {
                state.at = block.newest;
            }
            state.any = true;
        }
    }

    std::map<std::string, ProjectUsage> byPath;
    for (const auto& [key, figures] : projectDays_) {
        const auto& [root, day] = key;
        const Latest& state = latest[static_cast<size_t>(root)];
        if (!(day >= *start) || !state.any) {
            continue;
        }
        ProjectUsage::Day out{day, 0.0, 0, 0, {}};
        for (const auto& [model, sums] : figures.byModel) {
            *out.cost += costOf(sums, ClaudeModelTable::rate(model));
            out.tokens = saturatingAdd(out.tokens, tokensOf(sums));
            out.turns = saturatingAdd(out.turns, sums.records);
        }
        for (const auto& [session, records] : figures.sessions) {
            out.sessions.push_back(session);
        }
        const std::string& path = roots_[static_cast<size_t>(root)];
        auto [project, added] = byPath.try_emplace(path);
        if (added) {
            project->second.path = path;
            project->second.branch = state.branch >= 0 ? ClaudeStringTable::name(state.branch) : std::nullopt;
            project->second.lastActive = state.at;
        }
        project->second.days.push_back(std::move(out));
    }
    std::vector<ProjectUsage> result;
    result.reserve(byPath.size());
    for (auto& [path, project] : byPath) {
        result.push_back(std::move(project));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const ProjectUsage& a, const ProjectUsage& b) { return a.lastActive > b.lastActive; });
    if (result.empty()) {
        return std::nullopt;
    }
    return result;
}

} // namespace tw
