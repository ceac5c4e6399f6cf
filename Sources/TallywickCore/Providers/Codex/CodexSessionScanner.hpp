// Reads the JSON Lines session files the Codex command-line assistant writes and turns them into
// usage per project and day over the last 30 days: tokens (the growth of each session's running
// total), user turns and distinct sessions. Session logs carry no prices, so these projects have no
// cost. A file is read again only when its size, modification date or identity changed, and only
// the projects of the sessions that changed (and of the forks that copy them) are summed again.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/Environment.hpp"
#include "Providers/Shared/AssistantLogFiles.hpp"
#include "Support/Model/ProjectUsage.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tw {

class CodexSessionScanner {
public:
    // One dated piece of work: a user turn, or the tokens a session used since its last report.
    struct Contribution {
        Date at;
        int64_t tokens = 0;
        int64_t turns = 0;

        bool operator==(const Contribution&) const = default;
    };

    // One dated event of a forked session, kept so its replayed prefix can be told apart once the
    // parent's own file is known.
    struct ForkEvent {
        Date at;
        int64_t total = 0; // the running total of a token-count event
        bool userTurn = false;

        bool operator==(const ForkEvent&) const = default;
    };

    // How a forked session begins: the parent it copies and the events it holds in order.
    struct Fork {
        uint64_t parent = 0; // hash of the parent session id
        // Start of the burst the copied history is written in: the time of the fork.
        std::optional<Date> replayStart;
        std::vector<ForkEvent> events;

        bool operator==(const Fork&) const = default;
    };

    // The digest of one session file.
    struct SessionLog {
        std::string folder;
        std::optional<std::string> branch;
        uint64_t session = 0; // hash of the session id
        std::vector<Contribution> contributions;
        // Usable token-count and user-turn events in the file, copies of a parent's included: a fork
        // of this session replays exactly that many of each before its own.
        int64_t tokenCountEvents = 0;
        int64_t userTurnEvents = 0;
        // Present when the file's first session description marks it as a fork or a sub-agent.
        std::optional<Fork> fork;

        bool operator==(const SessionLog&) const = default;
    };

    // A replay is written in one burst: events this many seconds after the fork's time are its own.
    static constexpr double replayBurst = 1;

    // The stamp of the file the log came from: another file now at the path is read afresh.
    struct CacheEntry : detail::LogFileStamp {
        std::optional<SessionLog> log; // absent when the file named no folder

        bool operator==(const CacheEntry&) const = default;
    };

    // A result younger than this many seconds is served from memory, also when it is nothing.
    static constexpr double minimumInterval = 60;

    static CodexSessionScanner& shared();
    CodexSessionScanner();
    explicit CodexSessionScanner(detail::LogOpener opener, FolderWatchFactory watches = inotifyFolderWatches());
    CodexSessionScanner(const CodexSessionScanner&) = delete;
    CodexSessionScanner& operator=(const CodexSessionScanner&) = delete;

    // The three event names, quotes included; a line holding none of them is never parsed.
    static constexpr std::array<std::string_view, 3> needles() {
        return {"\"session_meta\"", "\"user_message\"", "\"token_count\""};
    }

    // Usage per project over the window that starts at the start of the day 30 days before `now`.
    // Absent when the folder cannot be walked, no session file changed since the window start, or
    // no session contributed in the window.
    std::optional<std::vector<ProjectUsage>> projects(const Environment& environment, Date now);

    // CODEX_HOME/sessions when that is set and not empty, else <home>/.codex/sessions.
    static std::filesystem::path sessionsDirectory(const Environment& environment);
    // The digest of one session file's bytes; absent when no session metadata named a folder. A
    // fork's contributions leave out its replayed burst of the parent's history.
    static std::optional<SessionLog> parse(std::string_view bytes);
    // A fork's contributions once its parent's file is known: the parent's own counts of events are
    // replayed first (and only within the replay burst), setting the running total without adding.
    static std::vector<Contribution> forkContributions(const Fork& fork, std::optional<int64_t> replayedTokenCounts,
                                                       std::optional<int64_t> replayedUserTurns);

    // A copy for tests and diagnostics.
    std::map<std::string, CacheEntry> cache() const;
    // Whether the last scan walked the folder whole rather than being told what changed.
    bool lastScanWalked() const;

private:
    struct WalkOrder {
        bool operator()(const std::string& a, const std::string& b) const { return detail::walkOrderBefore(a, b); }
    };
    struct Kept {
        CacheEntry entry;
        uint64_t listedIn = 0; // the scan that last listed it
        std::string root;      // the repository root of its folder, empty when it has no log
    };
    using Paths = std::set<std::string, WalkOrder>;

    std::optional<std::vector<ProjectUsage>> scan(const std::filesystem::path& directory, Date now);
    // Reads a changed session file into `kept` (a new one when absent); false when nothing could
    // be read and nothing was known.
    bool update(const std::string& path, const detail::LogFileStamp& listed, Kept* kept, uint64_t scan);
    // Every change to the kept files goes through these, so the indexes below follow them and the
    // projects they touch are noted.
    void keep(const std::string& path, Kept kept);
    void replace(const std::string& path, Kept& kept, CacheEntry entry);
    void forget(std::map<std::string, Kept, WalkOrder>::iterator item);
    void index(const std::string& path, const Kept& kept);
    void unindex(const std::string& path, const Kept& kept);
    // The projects of every session file that is or forks session `session`.
    void touchSession(uint64_t session);
    const std::string& rootOf(const std::string& folder);
    // Sums one project again from its session files.
    void makeProject(const std::string& root, Date start, const Calendar& calendar);

    detail::LogOpener open_;
    mutable std::mutex lock_;
    // Kept from scan to scan in the walk's order, changed only where a session file changed.
    std::map<std::string, Kept, WalkOrder> cache_;
    uint64_t scans_ = 0;
    bool walked_ = false;
    detail::LogFolderWatch watch_;
    std::vector<std::string> retry_; // files whose last read failed, looked at again next time
    std::optional<std::vector<ProjectUsage>> lastResult_;
    std::optional<Date> lastScan_;

    // The kept files by project root, by session and by the session they fork, each in walk order.
    std::map<std::string, Paths> pathsOfRoot_;
    std::unordered_map<uint64_t, Paths> pathsOfSession_;
    std::unordered_map<uint64_t, Paths> forksOfParent_;
    std::unordered_map<std::string, std::string> rootOfFolder_;
    // The projects as last summed, by root, with the window start they were summed for; the roots
    // touched since are summed again (all of them when `allTouched_`).
    std::map<std::string, ProjectUsage> projectOfRoot_;
    std::optional<Date> projectsStart_;
    std::set<std::string> touched_;
    bool allTouched_ = true;
};

} // namespace tw
