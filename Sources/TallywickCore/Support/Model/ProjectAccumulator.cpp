// Bucketing turns by repository root and day, and turning the buckets into project records.
#include "Support/Model/ProjectAccumulator.hpp"

#include "Foundation/Numeric.hpp"

#include <algorithm>
#include <utility>

namespace tw {

// Each added turn passes through the same steps: its time becomes a day start, its folder becomes
// a root, its figures join the bucket for that pair, and the root's latest entry moves if the turn
// is newer. The day and root look-ups are remembered between calls, so a run of similar turns
// costs little. Building the project records only reads this state, so it can be repeated or mixed
// with further adds.
ProjectAccumulator::ProjectAccumulator(Calendar calendar)
    : ProjectAccumulator(std::move(calendar), detail::RootFileSystem::standard()) {}

ProjectAccumulator::ProjectAccumulator(Calendar calendar, detail::RootFileSystem fileManager)
    : calendar(std::move(calendar))
    , fileManager(std::move(fileManager)) {}

std::optional<Date> ProjectAccumulator::dayStart(Date at) {
    // The end is exclusive: a turn exactly at midnight belongs to the day that begins then.
    if (lastDay && lastDay->start <= at && at < lastDay->end()) {
        return lastDay->start;
    }
    lastDay = calendar.dateInterval(Calendar::Component::day, at);
    if (!lastDay) {
        return std::nullopt;
    }
    return lastDay->start;
}

void ProjectAccumulator::add(const Turn& turn) {
    const std::optional<Date> day = dayStart(turn.at);
    if (!day) {
        return;
    }

    // The cache is keyed by the raw folder text, so "/r/shop" and "/r/shop/" are resolved
    // separately but share buckets when a repository encloses them.
    auto cached = roots.cache.find(turn.folder);
    if (cached == roots.cache.end()) {
        cached = roots.cache.emplace(turn.folder, RepoRoots::resolve(turn.folder, fileManager)).first;
    }
    const std::string& root = cached->second;

    Bucket& bucket = buckets[Key{root, *day}];
    // The cost stays absent until a priced turn arrives, which keeps an unpriced day distinct from
    // one that cost 0.
    if (turn.cost) {
        bucket.cost = bucket.cost.value_or(0) + *turn.cost;
    }
    bucket.tokens = saturatingAdd(bucket.tokens, turn.tokens);
    bucket.turns = saturatingAdd(bucket.turns, turn.turns);
    bucket.sessions.insert(turn.session);

    const auto entry = latest.find(root);
    if (entry == latest.end() || turn.at > entry->second.at) {
        const bool namesBranch = turn.branch && !turn.branch->empty() && *turn.branch != "HEAD";
        // The earlier branch is copied out before the entry holding it is overwritten below.
        std::optional<std::string> branch =
            namesBranch ? turn.branch : (entry == latest.end() ? std::nullopt : entry->second.branch);
        latest.insert_or_assign(root, Latest{turn.at, std::move(branch)});
    }
}

std::vector<ProjectUsage> ProjectAccumulator::projects() const {
    std::vector<ProjectUsage> result;
    auto bucket = buckets.begin();
    while (bucket != buckets.end()) {
        const std::string& root = bucket->first.path;
        std::vector<ProjectUsage::Day> days;
        // This loop moves the outer iterator past the root's whole group: keys (/a, Mon), (/a,
        // Tue), (/b, Mon) give two records. It runs at least once per root, so the outer loop
        // always advances.
        for (; bucket != buckets.end() && bucket->first.path == root; ++bucket) {
            const Bucket& figures = bucket->second;
            days.push_back(ProjectUsage::Day{bucket->first.day, figures.cost, figures.tokens, figures.turns,
                                             std::vector<uint64_t>(figures.sessions.begin(), figures.sessions.end())});
        }
        const auto entry = latest.find(root);
        if (entry == latest.end()) {
            continue;
        }
        result.push_back(ProjectUsage{root, entry->second.branch, entry->second.at, std::move(days)});
    }
    // The map hands roots over in path order, so the stable sort leaves equal times by path.
    std::stable_sort(result.begin(), result.end(),
                     [](const ProjectUsage& a, const ProjectUsage& b) { return a.lastActive > b.lastActive; });
    return result;
}

} // namespace tw
