// The session-file reader, the event format and the per-project scan of the Codex session logs.
#include "Providers/Codex/CodexSessionScanner.hpp"

#include "CryptoKit/FNV1a64.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Numeric.hpp"
#include "Providers/Shared/AssistantLogFiles.hpp"
#include "Providers/Shared/AssistantLogJSON.hpp"
#include "Providers/Shared/KeptProjects.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/ProjectAccumulator.hpp"
#include "Support/Model/RepoRoots.hpp"

#include <algorithm>
#include <cstring>
#include <simdjson.h>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>

namespace tw {
namespace {

constexpr double summaryWindow = 2'592'000;
constexpr size_t padding = simdjson::SIMDJSON_PADDING;

using detail::integerValue;
using detail::stringField;

// A whole session file as it stood when it was opened, followed by the zero bytes the JSON parser
// may read past the last line.
struct SessionFile {
    detail::LogFileStamp stamp; // its size is what was read
    std::vector<char> bytes;    // `stamp.size` bytes of content, then the padding
};

// Read with fstat and pread rather than a memory map: a file that shrinks while it is read must
// give a short read, not a fault. Absent when the file cannot be opened or a read fails.
std::optional<SessionFile> readSession(const detail::FileDescriptor& fd) {
    const auto stamp = detail::LogFileStamp::of(fd);
    if (!stamp) {
        return std::nullopt;
    }
    SessionFile file{*stamp, {}};
    file.bytes.resize(static_cast<size_t>(file.stamp.size) + padding);
    // A file that shrank while being read gives a short count: what was read is the file.
    const auto held = fd.readFully({file.bytes.data(), static_cast<size_t>(file.stamp.size)}, 0);
    if (!held) {
        return std::nullopt;
    }
    // The parse must stop at what was read, not at the size stated before reading.
    file.stamp.size = static_cast<int64_t>(*held);
    file.bytes.resize(*held + padding);
    std::memset(file.bytes.data() + *held, 0, padding);
    return file;
}

bool holdsNeedle(std::string_view line) {
    for (std::string_view needle : CodexSessionScanner::needles()) {
        if (line.find(needle) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// A running total's growth: a total below the previous one means the session's count started again.
int64_t increment(int64_t runningTotal, int64_t previousTotal) {
    return runningTotal >= previousTotal ? saturatingSub(runningTotal, previousTotal) : runningTotal;
}

// The parent a session description names: "forked_from_id", or the parent thread of a sub-agent.
std::optional<std::string_view> parentOf(simdjson::dom::object payload) {
    if (auto forked = stringField(payload, "forked_from_id"); forked && !forked->empty()) {
        return forked;
    }
    // A sub-agent's source nests the parent thread a few objects deep.
    simdjson::dom::element source;
    if (payload["source"].get(source) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    std::vector<std::pair<simdjson::dom::object, int>> pending;
    if (simdjson::dom::object object; source.get_object().get(object) == simdjson::SUCCESS) {
        pending.emplace_back(object, 0);
    }
    while (!pending.empty()) {
        const auto [object, depth] = pending.back();
        pending.pop_back();
        if (auto parent = stringField(object, "parent_thread_id"); parent && !parent->empty()) {
            return parent;
        }
        for (const auto field : object) {
            simdjson::dom::object inner;
            if (depth < 4 && field.value.get_object().get(inner) == simdjson::SUCCESS) {
                pending.emplace_back(inner, depth + 1);
            }
        }
    }
    return std::nullopt;
}

// What one file says, read line by line.
class SessionReader {
public:
    void line(simdjson::dom::object object, simdjson::dom::object payload) {
        const auto timestamp = stringField(object, "timestamp");
        const std::optional<Date> at = timestamp ? ISO8601::parse(*timestamp) : std::nullopt;
        if (stringField(object, "type") == std::optional<std::string_view>("session_meta")) {
            describe(payload, at);
            return;
        }
        if (!at) {
            return;
        }
        const auto kind = stringField(payload, "type");
        if (kind == std::optional<std::string_view>("user_message")) {
            ++log_.userTurnEvents;
            if (log_.fork) {
                log_.fork->events.push_back({*at, 0, true});
            } else {
                log_.contributions.push_back({*at, 0, 1});
            }
        } else if (kind == std::optional<std::string_view>("token_count")) {
            simdjson::dom::object info;
            simdjson::dom::object usage;
            simdjson::dom::element total;
            if (payload["info"].get_object().get(info) != simdjson::SUCCESS ||
                info["total_token_usage"].get_object().get(usage) != simdjson::SUCCESS ||
                usage["total_tokens"].get(total) != simdjson::SUCCESS) {
                return;
            }
            const auto runningTotal = integerValue(total);
            if (!runningTotal) {
                return;
            }
            ++log_.tokenCountEvents;
            if (log_.fork) {
                log_.fork->events.push_back({*at, *runningTotal, false});
                return;
            }
            if (const int64_t added = increment(*runningTotal, previousTotal_); added > 0) {
                log_.contributions.push_back({*at, added, 0});
            }
            previousTotal_ = *runningTotal;
        }
    }

    std::optional<CodexSessionScanner::SessionLog> finish() {
        if (!folder_ || folder_->empty()) {
            return std::nullopt;
        }
        log_.folder = std::move(*folder_);
        if (log_.fork) {
            log_.contributions = CodexSessionScanner::forkContributions(*log_.fork, std::nullopt, std::nullopt);
        }
        return std::move(log_);
    }

private:
    void describe(simdjson::dom::object payload, std::optional<Date> at) {
        // A fork copies its parent's description after its own: only the first one names it.
        if (log_.fork) {
            return;
        }
        if (!described_) {
            described_ = true;
            if (const auto parent = parentOf(payload)) {
                log_.fork = CodexSessionScanner::Fork{FNV1a64::hash(*parent), at, {}};
            }
        }
        const auto cwd = stringField(payload, "cwd");
        folder_ = cwd ? std::optional<std::string>(*cwd) : std::nullopt;
        simdjson::dom::object git;
        std::optional<std::string_view> named;
        if (payload["git"].get_object().get(git) == simdjson::SUCCESS) {
            named = stringField(git, "branch");
        }
        log_.branch = named ? std::optional<std::string>(*named) : std::nullopt;
        auto id = stringField(payload, "id");
        if (!id) {
            id = stringField(payload, "session_id");
        }
        log_.session = FNV1a64::hash(id.value_or(""));
    }

    CodexSessionScanner::SessionLog log_;
    std::optional<std::string> folder_;
    bool described_ = false;
    int64_t previousTotal_ = 0;
};

// `data` must be followed by at least `padding` readable bytes.
std::optional<CodexSessionScanner::SessionLog> parsePadded(const char* data, size_t size) {
    simdjson::dom::parser parser;
    SessionReader reader;
    size_t start = 0;
    while (start < size) {
        const void* feed = std::memchr(data + start, '\n', size - start);
        const size_t end = feed != nullptr ? static_cast<size_t>(static_cast<const char*>(feed) - data) : size;
        const std::string_view line(data + start, end - start);
        start = end + 1;
        if (line.empty() || !holdsNeedle(line)) {
            continue;
        }
        simdjson::dom::element root;
        simdjson::dom::object object;
        simdjson::dom::object payload;
        if (parser.parse(line.data(), line.size(), false).get(root) != simdjson::SUCCESS ||
            root.get_object().get(object) != simdjson::SUCCESS ||
            object["payload"].get_object().get(payload) != simdjson::SUCCESS) {
            continue;
        }
        reader.line(object, payload);
    }
    return reader.finish();
}

} // namespace

CodexSessionScanner::CodexSessionScanner()
    : CodexSessionScanner(detail::openLogForReading) {}

CodexSessionScanner::CodexSessionScanner(detail::LogOpener opener, FolderWatchFactory watches)
    : open_(std::move(opener))
    , watch_(std::move(watches)) {}

CodexSessionScanner& CodexSessionScanner::shared() {
    static CodexSessionScanner instance;
    return instance;
}

std::filesystem::path CodexSessionScanner::sessionsDirectory(const Environment& environment) {
    return detail::assistantLogFolder(environment, "CODEX_HOME", ".codex", "sessions");
}

std::optional<CodexSessionScanner::SessionLog> CodexSessionScanner::parse(std::string_view bytes) {
    const simdjson::padded_string padded(bytes);
    return parsePadded(padded.data(), padded.size());
}

std::vector<CodexSessionScanner::Contribution>
CodexSessionScanner::forkContributions(const Fork& fork, std::optional<int64_t> replayedTokenCounts,
                                       std::optional<int64_t> replayedUserTurns) {
    std::vector<Contribution> contributions;
    int64_t previousTotal = 0;
    int64_t tokenCounts = 0;
    int64_t userTurns = 0;
    // The copied history is written in one burst at the time of the fork; the first event after it
    // ends the replay for good, whatever the parent's counts say (the parent may have gone on).
    const std::optional<Date> burstStart =
        fork.replayStart ? fork.replayStart : (fork.events.empty() ? std::nullopt : std::optional(fork.events[0].at));
    bool replaying = burstStart.has_value();
    for (const ForkEvent& event : fork.events) {
        replaying = replaying && event.at.timeIntervalSince(*burstStart) <= replayBurst &&
                    (event.userTurn ? !replayedUserTurns || userTurns < *replayedUserTurns
                                    : !replayedTokenCounts || tokenCounts < *replayedTokenCounts);
        if (event.userTurn) {
            ++userTurns;
            if (!replaying) {
                contributions.push_back({event.at, 0, 1});
            }
            continue;
        }
        ++tokenCounts;
        if (const int64_t added = increment(event.total, previousTotal); !replaying && added > 0) {
            contributions.push_back({event.at, added, 0});
        }
        previousTotal = event.total;
    }
    return contributions;
}

std::optional<std::vector<ProjectUsage>> CodexSessionScanner::projects(const Environment& environment, Date now) {
    std::lock_guard guard(lock_);
    if (lastScan_ && now < lastScan_->addingTimeInterval(minimumInterval)) {
        return lastResult_;
    }
    auto result = scan(sessionsDirectory(environment), now);
    lastScan_ = now;
    lastResult_ = result;
    return result;
}

bool CodexSessionScanner::update(const std::string& path, const detail::LogFileStamp& listed, Kept* kept,
                                 uint64_t scan) {
    if (kept != nullptr) {
        kept->listedIn = scan;
        if (kept->entry.stamp() == listed) {
            return true;
        }
    }
    const detail::FileDescriptor fd(open_(path));
    auto read = readSession(fd);
    if (!read) {
        // A failed read keeps what was known, with its old size and date, so the file is read again
        // at the next scan instead of being taken as unchanged.
        retry_.push_back(path);
        return kept != nullptr;
    }
    CacheEntry fresh{read->stamp, parsePadded(read->bytes.data(), static_cast<size_t>(read->stamp.size))};
    if (kept != nullptr) {
        replace(path, *kept, std::move(fresh));
    } else {
        keep(path, Kept{std::move(fresh), scan, {}});
    }
    return true;
}

const std::string& CodexSessionScanner::rootOf(const std::string& folder) {
    auto found = rootOfFolder_.find(folder);
    if (found == rootOfFolder_.end()) {
        found = rootOfFolder_.emplace(folder, RepoRoots::resolve(folder, detail::RootFileSystem::standard())).first;
    }
    return found->second;
}

void CodexSessionScanner::touchSession(uint64_t session) {
    for (const auto* paths : {&pathsOfSession_, &forksOfParent_}) {
        const auto found = paths->find(session);
        if (found == paths->end()) {
            continue;
        }
        for (const std::string& path : found->second) {
            const auto kept = cache_.find(path);
            if (kept != cache_.end() && !kept->second.root.empty()) {
                touched_.insert(kept->second.root);
            }
        }
    }
}

void CodexSessionScanner::index(const std::string& path, const Kept& kept) {
    const auto& log = kept.entry.log;
    if (!log) {
        return;
    }
    pathsOfRoot_[kept.root].insert(path);
    pathsOfSession_[log->session].insert(path);
    if (log->fork) {
        forksOfParent_[log->fork->parent].insert(path);
    }
    // The session's forks replay what the first file of the session holds, which may be this one.
    touchSession(log->session);
}

void CodexSessionScanner::unindex(const std::string& path, const Kept& kept) {
    const auto& log = kept.entry.log;
    if (!log) {
        return;
    }
    touchSession(log->session);
    auto drop = [&](auto& byKey, const auto& key) {
        const auto found = byKey.find(key);
        if (found != byKey.end()) {
            found->second.erase(path);
            if (found->second.empty()) {
                byKey.erase(found);
            }
        }
    };
    drop(pathsOfRoot_, kept.root);
    drop(pathsOfSession_, log->session);
    if (log->fork) {
        drop(forksOfParent_, log->fork->parent);
    }
}

void CodexSessionScanner::keep(const std::string& path, Kept kept) {
    kept.root = kept.entry.log ? rootOf(kept.entry.log->folder) : std::string();
    const auto [item, added] = cache_.emplace(path, std::move(kept));
    index(path, item->second);
}

void CodexSessionScanner::replace(const std::string& path, Kept& kept, CacheEntry entry) {
    unindex(path, kept);
    kept.entry = std::move(entry);
    kept.root = kept.entry.log ? rootOf(kept.entry.log->folder) : std::string();
    index(path, kept);
}

void CodexSessionScanner::forget(std::map<std::string, Kept, WalkOrder>::iterator item) {
    unindex(item->first, item->second);
    cache_.erase(item);
}

void CodexSessionScanner::makeProject(const std::string& root, Date start, const Calendar& calendar) {
    projectOfRoot_.erase(root);
    const auto paths = pathsOfRoot_.find(root);
    if (paths == pathsOfRoot_.end()) {
        return;
    }
    ProjectAccumulator accumulator(calendar);
    for (const std::string& path : paths->second) {
        const SessionLog& log = *cache_.at(path).entry.log;
        // A fork whose parent is not listed keeps what its replay burst alone told apart.
        std::optional<std::vector<Contribution>> resolved;
        if (log.fork) {
            if (const auto parent = pathsOfSession_.find(log.fork->parent); parent != pathsOfSession_.end()) {
                const SessionLog& replayed = *cache_.at(*parent->second.begin()).entry.log;
                resolved = forkContributions(*log.fork, replayed.tokenCountEvents, replayed.userTurnEvents);
            }
        }
        const auto& contributions = resolved ? *resolved : log.contributions;
        for (const Contribution& contribution : contributions) {
            if (!(contribution.at >= start)) {
                continue;
            }
            accumulator.add(ProjectAccumulator::Turn{log.folder, contribution.at, log.branch, log.session, std::nullopt,
                                                     contribution.tokens, contribution.turns});
        }
    }
    for (ProjectUsage& project : accumulator.projects()) {
        projectOfRoot_.insert_or_assign(root, std::move(project));
    }
}

std::optional<std::vector<ProjectUsage>> CodexSessionScanner::scan(const std::filesystem::path& directory, Date now) {
    const Calendar calendar = Calendar::tallywick();
    const auto start = calendar.startOfDay(now.addingTimeInterval(-summaryWindow));
    if (!start) {
        return std::nullopt;
    }
    const uint64_t scan = ++scans_;
    const auto changes = watch_.changes(directory, now, calendar.startOfDay(now));
    walked_ = !changes;
    auto find = [&](const std::string& path) -> Kept* {
        const auto found = cache_.find(path);
        return found != cache_.end() ? &found->second : nullptr;
    };
    if (!changes) {
        const auto listed = detail::walkLogFiles(directory, *start);
        if (!listed || listed->empty()) {
            watch_.walkNext();
            return std::nullopt;
        }
        retry_.clear();
        // A walk looks at the disk afresh: folders may have become repositories or left one since.
        // Each folder is resolved once a walk, by the first file that names it.
        rootOfFolder_.clear();
        for (const detail::LogFileInfo& file : *listed) {
            const std::string path = file.path.string();
            update(path, file.stamp(), find(path), scan);
        }
        for (auto item = cache_.begin(); item != cache_.end();) {
            item = item->second.listedIn != scan ? (forget(item++), item) : std::next(item);
        }
        for (auto& [path, kept] : cache_) {
            if (kept.entry.log && rootOf(kept.entry.log->folder) != kept.root) {
                unindex(path, kept);
                kept.root = rootOf(kept.entry.log->folder);
                index(path, kept);
            }
        }
        allTouched_ = true;
    } else {
        // Only what changed is looked at, and what aged out of the window since.
        std::map<std::string, std::optional<detail::LogFileStamp>> looked;
        for (const std::string& entry : changes->entries) {
            const std::string path = (directory / entry).string();
            looked[path] = detail::listableLog(path, *start);
        }
        for (const std::string& path : std::exchange(retry_, {})) {
            looked[path] = detail::listableLog(path, *start);
        }
        for (const std::string& folder : changes->folders) {
            for (const auto& info :
                 detail::walkLogFiles(directory / folder, *start).value_or(std::vector<detail::LogFileInfo>{})) {
                looked[info.path.string()] = info.stamp();
            }
        }
        size_t listed = 0;
        for (auto& [path, kept] : cache_) {
            const auto seen = looked.find(path);
            listed += seen != looked.end() ? (seen->second ? 1 : 0) : (kept.entry.modified >= *start ? 1 : 0);
        }
        for (const auto& [path, stamp] : looked) {
            listed += stamp && find(path) == nullptr ? 1 : 0;
        }
        if (listed == 0) {
            // An empty listing changes nothing, as a walk's does; the next scan walks.
            watch_.walkNext();
            return std::nullopt;
        }
        for (const auto& [path, stamp] : looked) {
            if (stamp) {
                update(path, *stamp, find(path), scan);
            } else if (const auto item = cache_.find(path); item != cache_.end()) {
                forget(item);
            }
        }
        for (auto item = cache_.begin(); item != cache_.end();) {
            const bool aged = item->second.listedIn != scan && item->second.entry.modified < *start;
            item = aged ? (forget(item++), item) : std::next(item);
        }
    }

    // Only the projects touched since the last scan are summed again; a new window sums them all.
    if (projectsStart_ != start) {
        projectsStart_ = start;
        allTouched_ = true;
    }
    if (allTouched_) {
        projectOfRoot_.clear();
        for (const auto& [root, paths] : pathsOfRoot_) {
            makeProject(root, *start, calendar);
        }
    } else {
        for (const std::string& root : touched_) {
            makeProject(root, *start, calendar);
        }
    }
    touched_.clear();
    allTouched_ = false;

    return detail::newestProjectsFirst(projectOfRoot_);
}

std::map<std::string, CodexSessionScanner::CacheEntry> CodexSessionScanner::cache() const {
    std::lock_guard guard(lock_);
    std::map<std::string, CacheEntry> copy;
    for (const auto& [path, kept] : cache_) {
        copy.emplace(path, kept.entry);
    }
    return copy;
}

bool CodexSessionScanner::lastScanWalked() const {
    std::lock_guard guard(lock_);
    return walked_;
}

} // namespace tw
