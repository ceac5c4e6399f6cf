// The Codex session scanner: the event format, token growth per session, the per-project scan and
// its cache of unchanged, replaced and unreadable session files.
#include "Foundation/Numeric.hpp"
#include "Foundation/TimeZone.hpp"
#include "Providers/ClaudeCode/ClaudeCodeLogScanner.hpp"
#include "Providers/Codex/CodexSessionScanner.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/TempDirectory.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::TempDirectory;
using Contribution = CodexSessionScanner::Contribution;

const Date base = test::dateAt("2026-03-10T09:00:00Z");

Date at(int minutes) {
    return base.addingTimeInterval(minutes * 60.0);
}

std::string stamp(Date date) {
    return R"("timestamp":")" + ISO8601::string(date) + R"(",)";
}

// `extra` is pasted between two commas as raw JSON, so it must hold at least one complete member.
// The line carries no timestamp, unlike the ones describedAt() writes.
std::string meta(std::string_view cwd = "/nonexistent/repo", std::string_view extra = R"("id":"sess-1")") {
    return R"({"type":"session_meta","payload":{"cwd":")" + std::string(cwd) + R"(",)" + std::string(extra) +
           R"(,"git":{"branch":"feature"}}})"
           "\n";
}

std::string userMessage(Date date) {
    return "{" + stamp(date) + R"("type":"event_msg","payload":{"type":"user_message","message":"hi"}})" + "\n";
}

// `total` goes into the JSON unquoted. That lets a case pass a number too large for an integer, a
// null, or a string that brings its own quotes.
std::string tokenCount(Date date, std::string_view total) {
    return "{" + stamp(date) +
           R"("type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"total_tokens":)" +
           std::string(total) + "}}}}\n";
}

std::vector<int64_t> tokensOf(const CodexSessionScanner::SessionLog& log) {
    std::vector<int64_t> tokens;
    for (const auto& c : log.contributions) {
        tokens.push_back(c.tokens);
    }
    return tokens;
}

TEST(CodexSessionScanner, countsTheGrowthOfEachSessionsRunningTotal) {
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    struct Case {
        const char* name;
        std::vector<std::string> totals;
        std::vector<int64_t> tokens;
    };
    // A contribution is the difference from the previous readable total: 1000, 1500, 4000 gives
    // 1000, 500, 2500. A total that drops to 300 after 5000 is a new count, so 300 counts in full.
    // Reals are truncated before subtracting: 10.9 and 20.2 become 10 and 20, hence 10 twice. A
    // quoted 200 and a null leave the total at 100, so 250 adds 150. After -5, the huge total
    // gives exactly the int64_t maximum, where a plain subtraction would overflow.
    const Case cases[] = {
        {"growing", {"1000", "1500", "4000"}, {1000, 500, 2500}},
        {"started again", {"5000", "300"}, {5000, 300}},
        {"unchanged total adds nothing", {"700", "700"}, {700}},
        {"a real total is truncated", {"10.9", "20.2"}, {10, 10}},
        {"not a number is skipped", {"100", "\"200\"", "null", "250"}, {100, 150}},
        {"beyond the integer range saturates", {"-5", "1e300"}, {max}},
        {"a reset below zero adds nothing", {"50", "-1"}, {50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = meta();
        for (size_t i = 0; i < c.totals.size(); ++i) {
            file += tokenCount(at(static_cast<int>(i)), c.totals[i]);
        }
        const auto log = CodexSessionScanner::parse(file);
        ASSERT_TRUE(log);
        EXPECT_EQ(tokensOf(*log), c.tokens);
    }
}

TEST(CodexSessionScanner, readsSessionMetadataTurnsAndSkipsUnusableEvents) {
    // The garbage line contains the text "user_message", so finding that text in a line is not
    // enough to count a turn. The second session_meta has a different folder, no git section and
    // session_id in place of id, which makes each replaced field visible in the checks below.
    const std::string file =
        meta("/nonexistent/first", R"("id":"ignored")") + userMessage(at(1)) +
        // The event lacks its info: the previous total stays.
        "{" + stamp(at(2)) + R"("type":"event_msg","payload":{"type":"token_count","info":null}})" + "\n" +
        tokenCount(at(3), "400") +
        // A user message without a readable time is not counted.
        R"({"type":"event_msg","payload":{"type":"user_message"}})" + "\n" + "{" + R"("timestamp":"soon",)" +
        R"("type":"event_msg","payload":{"type":"user_message"}})" + "\n" +
        // Not JSON, no object payload, and a line with no event name at all.
        R"(garbage "user_message")" + "\n" + R"({"type":"event_msg","payload":"user_message"})" + "\n" +
        R"({"type":"response_item","payload":{"type":"message"}})" + "\n\n\n" +
        // A later description of the session replaces the first one entirely.
        R"({"type":"session_meta","payload":{"cwd":"/nonexistent/second","session_id":"abc"}})" + "\n" +
        tokenCount(at(4), "1000");
    const auto log = CodexSessionScanner::parse(file);
    ASSERT_TRUE(log);
    EXPECT_EQ(log->folder, "/nonexistent/second");
    EXPECT_EQ(log->branch, std::nullopt);
    EXPECT_EQ(log->session, ClaudeCodeLogScanner::hash("abc"));
    // The fields are time, tokens and turns. The running total outlives the second session_meta:
    // 1000 - 400 leaves 600 at minute 4, where a reset would give 1000.
    const std::vector<Contribution> expected{{at(1), 0, 1}, {at(3), 400, 0}, {at(4), 600, 0}};
    EXPECT_EQ(log->contributions, expected);

    const auto first = CodexSessionScanner::parse(meta() + userMessage(at(1)));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->branch, "feature");
    EXPECT_EQ(first->session, ClaudeCodeLogScanner::hash("sess-1"));
    EXPECT_EQ(CodexSessionScanner::parse(meta("/nonexistent/x", R"("other":1)"))->session,
              ClaudeCodeLogScanner::hash(""));

    // No folder, an empty one, or no metadata at all: no log.
    EXPECT_FALSE(CodexSessionScanner::parse(userMessage(at(1)) + tokenCount(at(2), "5")));
    EXPECT_FALSE(CodexSessionScanner::parse(meta("") + userMessage(at(1))));
    EXPECT_FALSE(CodexSessionScanner::parse(R"({"type":"session_meta","payload":{"id":"x"}})"
                                            "\n"));
}

TEST(CodexSessionScanner, findsTheSessionsFolderFromTheEnvironment) {
    EXPECT_EQ(CodexSessionScanner::sessionsDirectory({{"CODEX_HOME", "/codex"}, {"HOME", "/home/u"}}),
              fs::path("/codex/sessions"));
    EXPECT_EQ(CodexSessionScanner::sessionsDirectory({{"CODEX_HOME", ""}, {"HOME", "/home/u"}}),
              fs::path("/home/u/.codex/sessions"));
}

// Gives a file a chosen modification date, independent of the machine's clock. The ASSERT returns
// from this helper alone, so a test goes on after a failure here, though it is reported as failed.
void setModified(const fs::path& path, Date date) {
    const double since1970 = date.timeIntervalSince1970();
    // floor rounds towards the past for dates before 1970 as well: -0.5 becomes -1, where
    // truncation alone would give 0. The fraction of a second is dropped.
    const int64_t seconds = truncInt64(std::floor(since1970));
    const timespec time{static_cast<time_t>(seconds), 0};
    const timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Every scan test runs with change notification and with it forced off (every scan walks).
class CodexSessionScannerScan : public ::testing::TestWithParam<bool> {
protected:
    // Usage is grouped by calendar day, so the zone must not depend on the machine. Members are
    // built in order of declaration and destroyed in reverse, so the override is in force for the
    // scanner's whole life.
    const TimeZone::ScopedOverride zone{"UTC"};
    TempDirectory dir;
    // Counts attempts to open a session file, failed ones included.
    int opens = 0;
    bool failing = false;
    // The lambda captures `this` and reads `failing` at each call, so a test can break and restore
    // reading on a scanner that already holds cached logs. The parameter chooses how changes are
    // found: inotify when true, a walk of the folder when false.
    CodexSessionScanner scanner{[this](const fs::path& file) {
                                    ++opens;
                                    return failing ? -1 : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
                                },
                                GetParam() ? inotifyFolderWatches() : noFolderWatches()};
    Date now = test::dateAt("2026-03-10T12:00:00Z");
    Environment environment() const { return {{"CODEX_HOME", dir.path().string()}, {"HOME", "/nonexistent"}}; }
    // Files sit in dated subfolders here, while the fork cases put them directly under sessions;
    // the scanner has to find both.
    fs::path session(std::string_view name) const { return dir / "sessions" / "2026" / "03" / name; }

    void write(const fs::path& path, std::string_view contents, Date modified) {
        test::writeFile(path, contents);
        // The date is set after writing because writing itself updates it.
        setModified(path, modified);
    }
    int64_t totalTokens(const std::optional<std::vector<ProjectUsage>>& projects) const {
        int64_t total = 0;
        for (const auto& project : projects.value_or(std::vector<ProjectUsage>{})) {
            for (const auto& day : project.days) {
                total += day.tokens;
            }
        }
        return total;
    }
    // Each call is more than a minute after the one before, so the scanner never answers from memory.
    std::optional<std::vector<ProjectUsage>> scan() {
        // The clock stays moved, so a file written with `now` after a scan is dated 61 seconds
        // later than one written before it.
        now = now.addingTimeInterval(61);
        return scanner.projects(environment(), now);
    }
};

TEST_P(CodexSessionScannerScan, groupsTurnsAndTokensByProjectAndDayWithoutCost) {
    write(session("a.jsonl"), meta() + userMessage(at(0)) + tokenCount(at(1), "300") + userMessage(at(2)), now);
    const auto projects = scan();
    ASSERT_TRUE(projects);
    ASSERT_EQ(projects->size(), 1u);
    const ProjectUsage& project = projects->front();
    EXPECT_EQ(project.path, "/nonexistent/repo");
    EXPECT_EQ(project.branch, "feature");
    ASSERT_EQ(project.days.size(), 1u);
    EXPECT_EQ(project.days[0].tokens, 300);
    // Two user messages make two turns, and the three events share one entry because all fall on
    // 10 March in UTC. The session's hash appears once for all three.
    EXPECT_EQ(project.days[0].turns, 2);
    EXPECT_EQ(project.days[0].cost, std::nullopt);
    EXPECT_EQ(project.days[0].sessions, std::vector<uint64_t>{ClaudeCodeLogScanner::hash("sess-1")});
}

// A session description with its own time, as forks and sub-agents write it.
std::string describedAt(Date date, std::string_view payload) {
    return "{" + stamp(date) + R"("type":"session_meta","payload":{"cwd":"/nonexistent/repo",)" + std::string(payload) +
           "}}\n";
}

// A fork copies its parent's whole history after its own description, every copied event stamped
// with the time of the fork: the copies only set the running total, its own events count.
TEST_P(CodexSessionScannerScan, countsOnlyWhatAForkAddsToTheHistoryItCopies) {
    const std::string parent = describedAt(at(0), R"("id":"p")") + userMessage(at(1)) + tokenCount(at(2), "1000") +
                               userMessage(at(3)) + tokenCount(at(4), "1500");
    // The parent's history as a fork made at minute 30 copies it.
    const std::string copied = describedAt(at(30), R"("id":"p")") + userMessage(at(30)) + tokenCount(at(30), "1000") +
                               userMessage(at(30)) + tokenCount(at(30), "1500");
    // The fork works in a folder of its own, so only its parent's changes can touch its project.
    std::string fork = describedAt(at(30), R"("id":"f","forked_from_id":"p")") + copied + userMessage(at(31)) +
                             tokenCount(at(32), "1800");
    // A fork of the fork copies the fork's whole file, its own copy of the parent included.
    const std::string forkOfFork = describedAt(at(50), R"("id":"ff","forked_from_id":"f")") +
                                   describedAt(at(50), R"("id":"f","forked_from_id":"p")") +
                                   describedAt(at(50), R"("id":"p")") + userMessage(at(50)) +
                                   tokenCount(at(50), "1000") + userMessage(at(50)) + tokenCount(at(50), "1500") +
                                   userMessage(at(50)) + tokenCount(at(50), "1800") + tokenCount(at(52), "2100");
    // The events at minute 30 carry the same time as the description, so they count as inherited:
    // 5000 sets the starting total and the message is no turn. What is left is 5400 - 5000 = 400
    // tokens and the message at minute 33, although the parent's file does not exist.
    const std::string subagent =
        describedAt(at(30), R"("id":"sub","source":{"subagent":{"thread_spawn":{"parent_thread_id":"gone"}}})") +
        userMessage(at(30)) + tokenCount(at(30), "5000") + tokenCount(at(31), "5400") + userMessage(at(33));
    struct File {
        std::string name;
        std::string bytes;
    };
    struct Case {
        const char* name;
        std::vector<File> files;
        int64_t tokens;
        int64_t turns;
        std::vector<std::string> sessions;
    };
    // The parent gives 1500 tokens and 2 turns, the fork 1800 - 1500 = 300 and 1 turn: 1800 and 3
    // together, in either file order. Counting the copies would give 3300 and 5. The fork of the
    // fork adds 2100 - 1800 = 300 and no turn. A parent that goes on to 1700 adds 200 and a turn,
    // for 2000 and 4. A second description without a fork mark copies nothing, so 700 + 200 = 900
    // counts in full, all under the later id.
    const Case cases[] = {
        {"a parent and its fork", {{"a-parent.jsonl", parent}, {"b-fork.jsonl", fork}}, 1800, 3, {"p", "f"}},
        {"the fork listed before its parent",
         {{"a-fork.jsonl", fork}, {"b-parent.jsonl", parent}},
         1800,
         3,
         {"p", "f"}},
        {"a fork of a fork",
         {{"a.jsonl", parent}, {"b.jsonl", fork}, {"c.jsonl", forkOfFork}},
         2100,
         3,
         {"p", "f", "ff"}},
        {"a parent that went on after the fork",
         {{"a.jsonl", parent + userMessage(at(40)) + tokenCount(at(41), "1700")}, {"b.jsonl", fork}},
         2000,
         4,
         {"p", "f"}},
        {"a fork whose parent is not listed", {{"b-fork.jsonl", fork}}, 300, 1, {"f"}},
        {"a sub-agent whose parent is not listed", {{"sub.jsonl", subagent}}, 400, 1, {"sub"}},
        {"an ordinary session described twice",
         {{"a.jsonl", describedAt(at(0), R"("id":"old")") + userMessage(at(1)) + tokenCount(at(2), "700") +
                          describedAt(at(3), R"("id":"new")") + tokenCount(at(4), "900")}},
         900,
         1,
         {"new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory folder;
        // `now` does not move between cases, so a shared scanner would answer from its last
        // result. A new scanner and folder also keep the previous case's files out.
        CodexSessionScanner fresh;
        for (const File& file : c.files) {
            write(folder / "sessions" / file.name, file.bytes, now);
        }
        const auto projects = fresh.projects({{"CODEX_HOME", folder.path().string()}}, now);
        ASSERT_TRUE(projects);
        EXPECT_EQ(totalTokens(projects), c.tokens);
        int64_t turns = 0;
        std::set<uint64_t> sessions;
        for (const auto& project : *projects) {
            for (const auto& day : project.days) {
                turns += day.turns;
                sessions.insert(day.sessions.begin(), day.sessions.end());
            }
        }
        EXPECT_EQ(turns, c.turns);
        std::set<uint64_t> expected;
        for (const auto& name : c.sessions) {
            expected.insert(ClaudeCodeLogScanner::hash(name));
        }
        EXPECT_EQ(sessions, expected);
    }
}

// The kept projects against a fresh scan after every change: only the projects a change touches
// are summed again, a fork's among them when the file it copies changed.
TEST_P(CodexSessionScannerScan, keepsTheProjectsAFreshScanGivesAfterEveryChange) {
    const std::string parent = describedAt(at(0), R"("id":"p")") + userMessage(at(1)) + tokenCount(at(2), "1000");
    // The fork works in a folder of its own, so only its parent's changes can touch its project.
    std::string fork = describedAt(at(30), R"("id":"f","forked_from_id":"p")") +
                             describedAt(at(30), R"("id":"p")") + userMessage(at(30)) + tokenCount(at(30), "1000") +
                             userMessage(at(30)) + tokenCount(at(30), "1500") + userMessage(at(31)) +
                             tokenCount(at(32), "1800");
    // find() returns the first match, which is the fork's own description; the copied description
    // of the parent keeps /nonexistent/repo. 17 is the length of the path being replaced.
    fork.replace(fork.find("/nonexistent/repo"), 17, "/nonexistent/fork");
    const std::string other = meta("/nonexistent/other", R"("id":"o")") + userMessage(at(5)) + tokenCount(at(6), "40");
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // The steps run in order on one scanner, each starting from the files and the clock the step
    // before left behind. Inserting or reordering steps changes what the later ones test.
    const std::vector<Step> steps{
        {"a parent, its fork and another project",
         [&] {
             write(session("b-parent.jsonl"), parent, now);
             write(session("c-fork.jsonl"), fork, now);
             write(session("d-other.jsonl"), other, now);
         }},
        {"the parent going on past the fork",
         [&] { write(session("b-parent.jsonl"), parent + userMessage(at(40)) + tokenCount(at(41), "1500"), now); }},
        {"an earlier file of the parent's session",
         [&] { write(session("a-parent.jsonl"), describedAt(at(0), R"("id":"p")") + userMessage(at(1)), now); }},
        {"that file gone again", [&] { fs::remove(session("a-parent.jsonl")); }},
        {"another project touched alone",
         [&] { write(session("d-other.jsonl"), other + userMessage(at(50)) + tokenCount(at(51), "90"), now); }},
        {"the fork moving to the other folder",
         [&] {
             std::string moved = fork;
             moved.replace(moved.find("/nonexistent/fork"), 17, "/nonexistent/other");
             write(session("c-fork.jsonl"), moved, now);
         }},
        {"the parent gone", [&] { fs::remove(session("b-parent.jsonl")); }},
        {"the window moving past the first turns", [&] { now = test::dateAt("2026-04-09T00:20:00Z"); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        const auto kept = scan();
        // The expected value is computed, not written out: a scanner without any cache reads the
        // same files at the same `now`. This checks the caching and not the totals themselves,
        // which the fork cases check.
        EXPECT_EQ(kept, CodexSessionScanner().projects(environment(), now));
    }
}

TEST_P(CodexSessionScannerScan, leavesOutEventsBeforeTheWindowStart) {
    // The window starts at midnight of 8 February (30 days of seconds before the scan).
    const Date early = test::dateAt("2026-02-07T23:59:00Z");
    const Date inside = test::dateAt("2026-02-08T00:01:00Z");
    write(session("a.jsonl"), meta() + tokenCount(early, "1000") + tokenCount(inside, "1500"), now);
    // The early event lies a minute before the window and adds nothing, yet its 1000 still sets
    // the running total. The event two minutes later therefore counts 1500 - 1000 = 500; dropping
    // the early line before parsing would count 1500.
    EXPECT_EQ(totalTokens(scan()), 500);
}

TEST_P(CodexSessionScannerScan, rereadsOnlyFilesThatChangedOrWereReplaced) {
    const fs::path a = session("a.jsonl");
    const fs::path b = session("b.jsonl");
    write(a, meta() + tokenCount(at(0), "100"), now);
    write(b, meta("/nonexistent/other") + tokenCount(at(0), "10"), now);
    EXPECT_EQ(totalTokens(scan()), 110);
    EXPECT_EQ(opens, 2);

    // Unchanged files are not opened.
    EXPECT_EQ(totalTokens(scan()), 110);
    EXPECT_EQ(opens, 2);

    // A grown file is read again whole.
    std::ofstream(a, std::ios::app) << tokenCount(at(5), "250");
    setModified(a, now.addingTimeInterval(1));
    EXPECT_EQ(totalTokens(scan()), 260);
    EXPECT_EQ(opens, 3);

    // Another file moved into place with the same size and date is still read.
    const std::string replacement = meta("/nonexistent/other") + tokenCount(at(0), "90");
    ASSERT_EQ(replacement.size(), fs::file_size(b));
    // Staged outside the sessions folder, so no scan can see it there; rename() then replaces
    // b.jsonl in one step. The sum becomes 250 + 90 = 340.
    const fs::path staged = dir / "staged.tmp";
    write(staged, replacement, now);
    fs::rename(staged, b);
    EXPECT_EQ(totalTokens(scan()), 340);
    EXPECT_EQ(opens, 4);
}

TEST_P(CodexSessionScannerScan, keepsThePreviousLogWhenAReadFailsAndRetriesLater) {
    const fs::path a = session("a.jsonl");
    write(a, meta() + tokenCount(at(0), "100"), now);
    EXPECT_EQ(totalTokens(scan()), 100);

    std::ofstream(a, std::ios::app) << tokenCount(at(5), "400");
    setModified(a, now.addingTimeInterval(1));
    failing = true;
    EXPECT_EQ(totalTokens(scan()), 100);
    // Readable again without any further change to the file: the growth is not lost.
    failing = false;
    // The file has the same size and date as at the failed scan, so a scanner that had recorded
    // these on failure would take it for unchanged and stay at 100. In the watched run no new
    // change is there to be notified either; the retry has to be remembered.
    EXPECT_EQ(totalTokens(scan()), 400);

    // A new file whose first read fails is tried again too.
    write(session("b.jsonl"), meta("/nonexistent/b") + tokenCount(at(0), "7"), now);
    failing = true;
    EXPECT_EQ(totalTokens(scan()), 400);
    failing = false;
    EXPECT_EQ(totalTokens(scan()), 407);
}

TEST_P(CodexSessionScannerScan, servesTheLastResultForSixtySecondsEvenWhenItWasNothing) {
    // These calls go to the scanner directly with times counted from a fixed start, because scan()
    // would step past the sixty seconds under test.
    const Date start = now;
    EXPECT_FALSE(scanner.projects(environment(), start));
    write(session("a.jsonl"), meta() + tokenCount(at(0), "100"), now);
    EXPECT_FALSE(scanner.projects(environment(), start.addingTimeInterval(59)));
    // At 59 seconds the remembered nothing is still given; at exactly 60 the scanner looks again.
    // That scan starts a new minute, so the next limit is 120: 119 still gives 100, 120 gives 400.
    EXPECT_EQ(totalTokens(scanner.projects(environment(), start.addingTimeInterval(60))), 100);

    std::ofstream(session("a.jsonl"), std::ios::app) << tokenCount(at(5), "400");
    setModified(session("a.jsonl"), now.addingTimeInterval(1));
    EXPECT_EQ(totalTokens(scanner.projects(environment(), start.addingTimeInterval(119))), 100);
    EXPECT_EQ(totalTokens(scanner.projects(environment(), start.addingTimeInterval(120))), 400);
}

// Bool() gives false and true, so each TEST_P runs twice; the generated suffix tells which way
// changes were found.
INSTANTIATE_TEST_SUITE_P(Notification, CodexSessionScannerScan, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "watched" : "walked"; });

} // namespace
} // namespace tw
