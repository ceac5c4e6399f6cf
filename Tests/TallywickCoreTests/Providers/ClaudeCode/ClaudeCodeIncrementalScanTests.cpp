// The scanner's kept totals against a fresh scan of the same folder: after every kind of change to
// the logs, and whatever the number of threads that read them, the summary and the projects must
// be the ones a first scan gives.
#include "Foundation/Numeric.hpp"
#include "Foundation/TimeZone.hpp"
#include "Providers/ClaudeCode/ClaudeCodeLogScanner.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/TempDirectory.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::TempDirectory;

std::string usageLine(std::string_view request, Date at, int64_t output, std::string_view cwd = "/nonexistent/app",
                      std::string_view branch = "main", std::string_view model = "claude-opus-4-6") {
    return R"({"type":"assistant","sessionId":"s-)" + std::string(cwd.substr(cwd.size() - 1)) + R"(","cwd":")" +
           std::string(cwd) + R"(","gitBranch":")" + std::string(branch) + R"(","requestId":")" + std::string(request) +
           R"(","timestamp":")" + ISO8601::string(at) + R"(","message":{"model":")" + std::string(model) +
           R"(","usage":{"input_tokens":1000,"output_tokens":)" + std::to_string(output) +
           R"(,"cache_read_input_tokens":20000}}})" + "\n";
}

void touch(const fs::path& path, Date at) {
    const double since1970 = at.timeIntervalSince1970();
    const int64_t seconds = truncInt64(std::floor(since1970));
    const timespec stamp{static_cast<time_t>(seconds), 0};
    const timespec times[2] = {stamp, stamp};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class ClaudeCodeIncrementalScan : public ::testing::Test {
protected:
    const TimeZone::ScopedOverride zone{"Europe/London"};
    TempDirectory dir;
    fs::path root = dir.path();
    Date now = test::dateAt("2026-03-10T22:00:00Z");
    Environment environment() const { return {{"CLAUDE_CONFIG_DIR", root.string()}}; }
    fs::path log(std::string_view name) const { return root / "projects" / std::string(name); }

    void append(std::string_view name, std::string_view bytes) {
        fs::create_directories(log(name).parent_path());
        std::ofstream(log(name), std::ios::binary | std::ios::app) << bytes;
        touch(log(name), now);
    }
    void rewrite(std::string_view name, std::string_view bytes) {
        test::writeFile(log(name), bytes);
        touch(log(name), now);
    }
    Date minutes(double count) const { return now.addingTimeInterval(count * 60); }
};

// With notification on, a refresh is told what changed and walks only the first time, when the day
// changes, and when a folder moved; with it forced off, every refresh walks. Both must give what a
// fresh scan gives after every change.
TEST_F(ClaudeCodeIncrementalScan, keepsTheTotalsAFreshScanGivesAfterEveryChange) {
    struct Step {
        const char* name;
        std::function<void()> change;
        bool walksWhenWatched = false;
    };
    const Date start = now;
    const std::vector<Step> steps{
        {"first logs",
         [&] {
             append("a/one.jsonl", usageLine("r1", minutes(-300), 100) + usageLine("r2", minutes(-200), 50));
             append("b/two.jsonl", usageLine("r3", minutes(-100), 70, "/nonexistent/web", "dev"));
         },
         true},
        {"an append", [&] { append("a/one.jsonl", usageLine("r4", minutes(-50), 10)); }},
        {"nothing at all", [] {}},
        {"a partial line", [&] { append("a/one.jsonl", usageLine("r5", minutes(-40), 20).substr(0, 60)); }},
        {"the line completed",
         [&] {
             append("a/one.jsonl", usageLine("r5", minutes(-40), 20).substr(60) + usageLine("r6", minutes(-30), 5));
         }},
        {"a snapshot growing in a later file", [&] { append("b/two.jsonl", usageLine("r1", minutes(-10), 900)); }},
        {"a copy arriving in an earlier new file",
         [&] { append("a/0-first.jsonl", usageLine("r3", minutes(-5), 75, "/nonexistent/other", "HEAD")); }},
        {"a new folder sorting before the others",
         [&] { append("0-new/deeper/three.jsonl", usageLine("r2", minutes(-4), 60, "/nonexistent/new")); }},
        {"an older turn naming no branch",
         [&] { append("b/two.jsonl", usageLine("r7", minutes(-600), 1, "/nonexistent/web", "")); }},
        {"a truncation", [&] { rewrite("a/one.jsonl", usageLine("r2", minutes(-200), 50)); }},
        {"a rewrite of equal size",
         [&] {
             const std::string old = usageLine("r2", minutes(-200), 50);
             rewrite("a/one.jsonl.tmp", usageLine("r8", minutes(-200), 51));
             fs::rename(log("a/one.jsonl.tmp"), log("a/one.jsonl"));
             ASSERT_EQ(fs::file_size(log("a/one.jsonl")), old.size());
         }},
        {"a log renamed out of the listing",
         [&] { fs::rename(log("0-new/deeper/three.jsonl"), log("0-new/deeper/three.jsonl.done")); }},
        {"a log touched into the past",
         [&] { touch(log("a/0-first.jsonl"), start.addingTimeInterval(-40 * 86400.0)); }},
        {"a log touched back into the listing", [&] { touch(log("a/0-first.jsonl"), now); }},
        {"a deletion", [&] { fs::remove(log("a/0-first.jsonl")); }},
        {"a folder moved", [&] { fs::rename(log("0-new"), log("z-moved")); }, true},
        {"a file in the moved folder", [&] { append("z-moved/deeper/four.jsonl", usageLine("r11", minutes(-2), 8)); }},
        {"midnight passing", [&] { now = test::dateAt("2026-03-11T00:00:30Z"); }, true},
        {"a day later, an append", [&] { append("b/two.jsonl", usageLine("r9", minutes(-0.2), 3)); }},
        {"the window moving past the first turns",
         [&] {
             now = test::dateAt("2026-04-10T19:00:00Z");
             append("b/two.jsonl", usageLine("r10", minutes(-1), 4));
         },
         true},
        // Later the same day: a/one.jsonl, last written at 22:11 on 10 March, leaves the listing.
        {"a log ageing out of the listing window", [&] { now = test::dateAt("2026-04-10T22:14:30Z"); }},
        // Ten minutes on, z-moved/deeper/four.jsonl has aged out too: b/two.jsonl and this are left.
        {"another log",
         [&] {
             now = now.addingTimeInterval(600);
             append("c/later.jsonl", usageLine("r12", minutes(-1), 6, "/nonexistent/c"));
         }},
        // Still listed, but now the oldest of all: only what was read of it says so.
        {"that log dated back to just inside the window",
         [&] { touch(log("c/later.jsonl"), now.addingTimeInterval(120 - ClaudeCodeLogScanner::listingWindow)); }},
        {"that log ageing out with nothing written", [&] { now = now.addingTimeInterval(240); }},
    };
    for (const bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "watched" : "walked");
        root = dir / (watched ? "watched" : "walked");
        now = start;
        ClaudeCodeLogScanner kept(detail::openLogForReading, watched ? inotifyFolderWatches() : noFolderWatches());
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            now = now.addingTimeInterval(ClaudeCodeLogScanner::minimumInterval);
            step.change();
            // Before the refresh: the activity check reads the notes the refresh will take.
            EXPECT_EQ(kept.activity(environment(), now),
                      ClaudeCodeLogScanner(detail::openLogForReading, noFolderWatches()).activity(environment(), now));
            const auto summary = kept.summary(environment(), now);
            const auto projects = kept.projects(environment(), now);
            ClaudeCodeLogScanner fresh(detail::openLogForReading, noFolderWatches());
            EXPECT_EQ(summary, fresh.summary(environment(), now));
            EXPECT_EQ(projects, fresh.projects(environment(), now));
            EXPECT_EQ(kept.cache(), fresh.cache());
            EXPECT_TRUE(summary);
            EXPECT_EQ(kept.lastScanStatistics().walked, !watched || step.walksWhenWatched);
        }
    }
}

// Refreshes `kept` and a scanner that has never seen the folder; they must agree.
void expectAsFresh(ClaudeCodeLogScanner& kept, const Environment& environment, Date now) {
    const auto summary = kept.summary(environment, now);
    ClaudeCodeLogScanner fresh(detail::openLogForReading, noFolderWatches());
    EXPECT_TRUE(summary);
    EXPECT_EQ(summary, fresh.summary(environment, now));
    EXPECT_EQ(kept.projects(environment, now), fresh.projects(environment, now));
    EXPECT_EQ(kept.cache(), fresh.cache());
}

TEST_F(ClaudeCodeIncrementalScan, walksAfterTheNotificationQueueOverflowedThenListensAgain) {
    int queued = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
    if (queued <= 0 || queued > 200'000) {
        GTEST_SKIP() << "the kernel keeps too many notes to overflow here: " << queued;
    }
    ClaudeCodeLogScanner kept(detail::openLogForReading, inotifyFolderWatches());
    auto refresh = [&] {
        now = now.addingTimeInterval(ClaudeCodeLogScanner::minimumInterval);
        expectAsFresh(kept, environment(), now);
        return kept.lastScanStatistics().walked;
    };
    append("a/one.jsonl", usageLine("r1", minutes(-30), 100));
    EXPECT_TRUE(refresh());
    append("a/one.jsonl", usageLine("r2", minutes(-20), 10));
    EXPECT_FALSE(refresh());

    // More notes than the kernel keeps: the append's own notes come after the overflow and are lost.
    for (int i = 0; i < queued / 3 + 100; ++i) {
        const fs::path noise = log("a/noise-" + std::to_string(i));
        ::close(::open(noise.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
        ::unlink(noise.c_str());
    }
    append("a/one.jsonl", usageLine("r3", minutes(-10), 20));
    append("b/two.jsonl", usageLine("r4", minutes(-5), 30));
    EXPECT_TRUE(refresh());
    append("a/one.jsonl", usageLine("r5", minutes(-4), 40));
    EXPECT_FALSE(refresh());
}

TEST_F(ClaudeCodeIncrementalScan, walksWhileAFolderCannotBeWatched) {
    // Room for two watches: the projects folder and one folder below it.
    ClaudeCodeLogScanner kept(detail::openLogForReading,
                              [](const fs::path& folder) { return watchFolderTree(folder, {2}); });
    auto refresh = [&] {
        now = now.addingTimeInterval(ClaudeCodeLogScanner::minimumInterval);
        expectAsFresh(kept, environment(), now);
        return kept.lastScanStatistics().walked;
    };
    append("a/one.jsonl", usageLine("r1", minutes(-30), 100));
    EXPECT_TRUE(refresh());
    append("a/one.jsonl", usageLine("r2", minutes(-20), 10));
    EXPECT_FALSE(refresh());
    // A third folder cannot be watched: this refresh walks, and so does every later one.
    append("b/two.jsonl", usageLine("r3", minutes(-10), 20));
    EXPECT_TRUE(refresh());
    append("b/two.jsonl", usageLine("r4", minutes(-5), 30));
    EXPECT_TRUE(refresh());
    append("a/one.jsonl", usageLine("r5", minutes(-4), 40));
    EXPECT_TRUE(refresh());
}

TEST_F(ClaudeCodeIncrementalScan, givesTheSameTotalsOnOneThreadAndOnFour) {
    // Enough bytes across enough logs that four threads share the reading.
    const std::string filler = R"({"type":"user","message":{"content":")" + std::string(4000, 'x') + "\"}}\n";
    for (int file = 0; file < 12; ++file) {
        std::string bytes;
        for (int line = 0; line < 150; ++line) {
            const std::string id = "f" + std::to_string(file % 7) + "-" + std::to_string(line);
            bytes += filler + usageLine(id, minutes(-line * 7.0 - file), line + file,
                                        file % 2 ? "/nonexistent/app" : "/nonexistent/web", file % 3 ? "main" : "dev",
                                        file % 4 ? "claude-opus-4-6" : "claude-sonnet-4-5");
        }
        append("p/" + std::to_string(file) + ".jsonl", bytes);
    }
    ClaudeCodeLogScanner one;
    one.setReadThreads(1);
    ClaudeCodeLogScanner four;
    four.setReadThreads(4);
    const auto summary = one.summary(environment(), now);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary, four.summary(environment(), now));
    EXPECT_EQ(one.projects(environment(), now), four.projects(environment(), now));
    EXPECT_EQ(one.lastScanStatistics().bytesRead, four.lastScanStatistics().bytesRead);
}

// A response copied into other logs (a fork replaying its parent, a subagent's own log) is one
// request, whichever threads read the copies: counted once, with the largest counts any copy
// reported, in a count from scratch on four threads as on one and as the kept totals give it.
TEST_F(ClaudeCodeIncrementalScan, countsAMessageInLogsReadByDifferentWorkersOnce) {
    // Enough bytes that four threads read, and enough records that four threads count.
    const std::string filler = R"({"type":"user","message":{"content":")" + std::string(8000, 'x') + "\"}}\n";
    constexpr int files = 16;
    constexpr int linesPerFile = 320;
    // Every log repeats the parent's first responses, each a little further streamed; the last
    // copy of each is the largest.
    constexpr int shared = 5;
    auto logName = [](int file) {
        return file % 4 == 3 ? "p/" + std::to_string(file) + "/subagents/agent.jsonl"
                             : "p/" + std::to_string(file) + ".jsonl";
    };
    for (int file = 0; file < files; ++file) {
        std::string bytes;
        for (int line = 0; line < linesPerFile; ++line) {
            bytes +=
                (line % 10 == 0 ? filler : "") +
                usageLine("own-" + std::to_string(file) + "-" + std::to_string(line), minutes(-line * 0.5 - file), 10);
        }
        for (int copy = 0; copy < shared; ++copy) {
            bytes += usageLine("parent-" + std::to_string(copy), minutes(-400.0 - copy), 100 + file);
        }
        append(logName(file), bytes);
    }
    const int64_t ownTokens = int64_t{files} * linesPerFile * (1000 + 10 + 20000);
    const int64_t sharedTokens = int64_t{shared} * (1000 + 100 + (files - 1) + 20000);

    ClaudeCodeLogScanner one;
    one.setReadThreads(1);
    ClaudeCodeLogScanner four;
    four.setReadThreads(4);
    const auto summary = four.summary(environment(), now);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->windowTokens, ownTokens + sharedTokens);
    EXPECT_EQ(summary, one.summary(environment(), now));
    const auto projects = four.projects(environment(), now);
    ASSERT_TRUE(projects);
    int64_t turns = 0;
    for (const ProjectUsage& project : *projects) {
        for (const ProjectUsage::Day& day : project.days) {
            turns += day.turns;
        }
    }
    EXPECT_EQ(turns, files * linesPerFile + shared);
    EXPECT_EQ(projects, one.projects(environment(), now));

    // The copy in the first log grows past every other: the kept totals move to it as a fresh
    // count does.
    append(logName(0), usageLine("parent-0", minutes(-1), 5000));
    now = now.addingTimeInterval(ClaudeCodeLogScanner::minimumInterval);
    expectAsFresh(four, environment(), now);
    EXPECT_EQ(four.summary(environment(), now)->windowTokens, ownTokens + sharedTokens - (100 + files - 1) + 5000);
}

} // namespace
} // namespace tw
