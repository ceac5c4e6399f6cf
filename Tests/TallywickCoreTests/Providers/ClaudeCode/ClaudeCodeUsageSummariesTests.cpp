// Spend summaries, models and projects built from scanned assistant logs.
#include "Foundation/Calendar.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/TimeZone.hpp"
#include "Providers/ClaudeCode/ClaudeCodeLogScanner.hpp"
#include "Providers/ClaudeCode/ClaudeModelTable.hpp"
#include "Providers/ClaudeCode/ClaudeStringTable.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/TempDirectory.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/ZonedDays.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::TempDirectory;

// The request text is hashed into the entry's identity, so two entries built with the same text
// stand for the same request and get merged when summarized. Folder and session are fixed because
// the tests using this helper look at money, tokens and days alone. Cache counts keep their
// defaults until a test sets them.
ClaudeLogEntry entry(std::string_view request, Date at, std::string_view model = "claude-opus-4-6", int64_t input = 0,
                     int64_t output = 0) {
    ClaudeLogEntry e;
    e.requestIDHash = ClaudeCodeLogScanner::hash(request);
    e.at = at;
    e.modelIndex = ClaudeModelTable::intern(model);
    e.inputTokens = input;
    e.outputTokens = output;
    e.folderIndex = ClaudeStringTable::intern(std::string_view("/nonexistent/work/app"));
    e.sessionHash = ClaudeCodeLogScanner::hash("s");
    return e;
}

// An assistant line with the given request id, working folder, time and input tokens.
std::string line(std::string_view request, std::string_view cwd, Date at, int64_t input) {
    // The arguments go into the JSON unescaped, so they must hold no quotes or backslashes. The
    // closing newline ends the record, which lets callers join several results with + or append
    // them to an existing log.
    return R"({"type":"assistant","sessionId":"s-1","cwd":")" + std::string(cwd) + R"(","requestId":")" +
           std::string(request) + R"(","timestamp":")" + ISO8601::string(at) +
           R"(","message":{"model":"claude-opus-4-6","usage":{"input_tokens":)" + std::to_string(input) + "}}}\n";
}

// Sets both the access and the modification time of an existing file. The tests use it to decide
// how old a log looks, independent of when the test really runs.
void setModified(const fs::path& path, Date at) {
    const double since1970 = at.timeIntervalSince1970();
    // Rounding down, not toward zero, keeps the fraction non-negative for dates before 1970: -0.25
    // becomes -1 second plus 750,000,000 nanoseconds. A negative nanosecond field would be
    // rejected by utimensat.
    const int64_t seconds = truncInt64(std::floor(since1970));
    const auto nanoseconds = truncInt64((since1970 - static_cast<double>(seconds)) * 1e9);
    const timespec stamp{static_cast<time_t>(seconds), static_cast<long>(nanoseconds)};
    const timespec times[2] = {stamp, stamp};
    // A failed ASSERT leaves just this helper, not the calling test, which goes on with the
    // failure recorded. The macro also requires the helper to return void.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The time is stamped after the write, since writing sets the modification time to the real clock
// and would undo an earlier stamp.
void writeLog(const fs::path& path, std::string_view contents, Date modified) {
    test::writeFile(path, contents);
    setModified(path, modified);
}

void appendLog(const fs::path& path, std::string_view contents, Date modified) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the time is stamped. A named stream still open at that point could flush later
    // and move the modification time again.
    std::ofstream(path, std::ios::binary | std::ios::app) << contents;
    setModified(path, modified);
}

TEST(ClaudeCodeLogScanner, pricesEntriesAtApiRatesAndFlagsEstimates) {
    const TimeZone::ScopedOverride zone("UTC");
    const Date now = test::dateAt("2026-03-10T12:00:00Z");
    struct Case {
        const char* name;
        ClaudeLogEntry entry;
        double cost;
        int64_t tokens;
        bool approximate;
    };
    // Takes the entry by value and sets one count through a member pointer, so each table row can
    // vary a single field, such as a cache count, that entry() has no parameter for.
    auto with = [](ClaudeLogEntry e, int64_t ClaudeLogEntry::*field, int64_t value) {
        e.*field = value;
        return e;
    };
    // Prices are per million tokens. Opus costs 5 for input and 25 for output, so a million of
    // each gives 30. Cache writes derive from the input price: twice it for one hour (10), 1.25
    // times it for five minutes (6.25). An unpriced model still counts its tokens but adds no cost
    // and marks the summary approximate, while a non-billable one adds no cost without that mark.
    const Case cases[] = {
        {"input and output", entry("r", now, "claude-opus-4-6", 1'000'000, 1'000'000), 30, 2'000'000, false},
        {"one-hour cache writes", with(entry("r", now), &ClaudeLogEntry::cacheWrite1hTokens, 1'000'000), 10, 1'000'000,
         false},
        {"five-minute cache writes", with(entry("r", now), &ClaudeLogEntry::cacheWrite5mTokens, 1'000'000), 6.25,
         1'000'000, false},
        {"cache reads", with(entry("r", now), &ClaudeLogEntry::cacheReadTokens, 1'000'000), 0.5, 1'000'000, false},
        {"priced by family only", entry("r", now, "claude-opus-9-preview", 1'000'000), 5, 1'000'000, true},
        {"unpriced model", entry("r", now, "gpt-something", 1'000'000), 0, 1'000'000, true},
        {"non-billable model", entry("r", now, "<synthetic>", 1'000'000), 0, 1'000'000, false},
        // Counts are kept in 32 bits: a count beyond that is held at the largest one, and sums of them
        // never wrap.
        {"token counts saturate", with(entry("r", now, "<synthetic>", INT64_MAX), &ClaudeLogEntry::cacheReadTokens, 5),
         0, int64_t{INT32_MAX} + 5, false},
        {"negative counts saturate", entry("r", now, "<synthetic>", INT64_MIN), 0, int64_t{INT32_MIN}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The single entry is stamped at now, so it falls both in today and in the window, and the
        // two pairs of totals must agree.
        const auto summary = ClaudeCodeLogScanner::summarize(std::vector{c.entry}, now);
        ASSERT_TRUE(summary);
        EXPECT_DOUBLE_EQ(summary->windowValue, c.cost);
        EXPECT_DOUBLE_EQ(summary->todayValue, c.cost);
        EXPECT_EQ(summary->windowTokens, c.tokens);
        EXPECT_EQ(summary->todayTokens, c.tokens);
        EXPECT_EQ(summary->isApproximate, c.approximate);
    }
}

TEST(ClaudeCodeLogScanner, summarizesThirtyDaysWithTheCostliestModelOnTop) {
    const TimeZone::ScopedOverride zone("UTC");
    const Date now = test::dateAt("2026-03-31T12:00:00Z");
    const std::vector entries{
        entry("a", test::dateAt("2026-03-31T08:00:00Z"), "claude-haiku-4-5", 1'000'000),
        entry("b", test::dateAt("2026-03-05T08:00:00Z"), "claude-opus-4-6", 1'000'000),
        // A repeat of "a" with no larger count, under another model and time, and an entry from
        // before the window change nothing.
        entry("a", test::dateAt("2026-03-31T09:00:00Z"), "claude-opus-4-6", 400'000),
        entry("old", test::dateAt("2026-02-28T23:59:59Z"), "claude-opus-4-6", 9'000'000),
    };
    const auto summary = ClaudeCodeLogScanner::summarize(entries, now);
    ASSERT_TRUE(summary);
    // Today holds one million Haiku input tokens at 1 dollar. The Opus entry of 5 March adds 5,
    // giving 6 for the window. Had the repeat of "a" been added, the tokens would read 2,400,000.
    EXPECT_DOUBLE_EQ(summary->todayValue, 1);
    EXPECT_DOUBLE_EQ(summary->windowValue, 6);
    EXPECT_EQ(summary->windowTokens, 2'000'000);
    // Both models have one million tokens, so token count cannot decide: Opus leads with a cost of
    // 5 against 1.
    EXPECT_EQ(summary->topLabel, "claude-opus-4-6");
    EXPECT_EQ(summary->topLabelTitle, "Top model");
    EXPECT_EQ(summary->windowDays, 30);
    EXPECT_EQ(summary->unit, UsageUnit::usd);
    EXPECT_EQ(summary->currencyCode, "USD");
    EXPECT_EQ(summary->source, "local Claude logs at API rates");
    EXPECT_TRUE(summary->isEstimate);
    EXPECT_TRUE(summary->reportsTokens);
    EXPECT_TRUE(summary->reportsToday);
    EXPECT_FALSE(summary->metrics);

    // The series holds today plus the 30 days before it, hence 31 entries for a 30-day window,
    // oldest first. Here it runs from 1 March to 31 March.
    ASSERT_EQ(summary->daily.size(), 31u);
    int quietDays = 0;
    for (const auto& day : summary->daily) {
        quietDays += day.value == 0 && day.tokens == 0 ? 1 : 0;
        EXPECT_FALSE(day.metrics);
    }
    // Two of the 31 days have entries. The other 29 must still be present with zeros, so a
    // position in the series maps directly to a date.
    EXPECT_EQ(quietDays, 29);
    EXPECT_EQ(summary->daily.front().day, test::dateAt("2026-03-01T00:00:00Z"));
    // Index 0 is 1 March, so index 4 is 5 March, the day of the Opus entry.
    EXPECT_DOUBLE_EQ(summary->daily[4].value, 5);
    EXPECT_EQ(summary->daily.back().day, test::dateAt("2026-03-31T00:00:00Z"));

    // Only entries before the window: nothing to show.
    EXPECT_FALSE(ClaudeCodeLogScanner::summarize(std::vector{entries[3]}, now));
    EXPECT_FALSE(ClaudeCodeLogScanner::summarize(std::vector<ClaudeLogEntry>{}, now));
}

TEST(ClaudeCodeLogScanner, cutsTheDailySeriesOnCalendarDaysAcrossADaylightSavingChange) {
    const TimeZone::ScopedOverride zone("Europe/London");
    const Calendar calendar = Calendar::tallywick();
    // Clocks went forward on 29 March 2026; the series runs 11 March to 10 April.
    const Date now = test::local(calendar, 2026, 4, 10, 12);
    // The first two entries are exactly 24 hours apart in elapsed time, yet two calendar days
    // apart, because 29 March lost an hour. Stepping by 86,400 seconds would put them on
    // neighbouring days. The third lies ten minutes into the first day, so it also checks that the
    // window opens at midnight and not at noon, the hour of now.
    const std::vector entries{
        entry("before-change", test::local(calendar, 2026, 3, 28, 23, 30), "claude-opus-4-6", 1'000'000),
        entry("after-change", test::local(calendar, 2026, 3, 30, 0, 30), "claude-opus-4-6", 2'000'000),
        entry("first-day", test::local(calendar, 2026, 3, 11, 0, 10), "claude-opus-4-6", 3'000'000),
    };
    const auto summary = ClaudeCodeLogScanner::summarize(entries, now);
    ASSERT_TRUE(summary);
    ASSERT_EQ(summary->daily.size(), 31u);
    for (size_t i = 0; i < summary->daily.size(); ++i) {
        SCOPED_TRACE(i);
        // Position i stands for i - 30 calendar days from today, so 0 is 11 March and 30 is 10
        // April. Each day must begin at local midnight on both sides of the clock change.
        EXPECT_EQ(summary->daily[i].day, test::dayStart(calendar, now, static_cast<int>(i) - 30));
    }
    EXPECT_DOUBLE_EQ(summary->daily[0].value, 15);  // 11 March
    EXPECT_DOUBLE_EQ(summary->daily[17].value, 5);  // 28 March
    EXPECT_DOUBLE_EQ(summary->daily[18].value, 0);  // 29 March, 23 hours long
    EXPECT_DOUBLE_EQ(summary->daily[19].value, 10); // 30 March
    EXPECT_DOUBLE_EQ(summary->windowValue, 30);
}

TEST(ClaudeCodeLogScanner, windowReachesBackOneDayFurtherThanTheSeriesEarlyAfterSpringForward) {
    // 30 days of seconds before 00:30 on 1 April falls on 1 March at 23:30: the window starts on
    // 1 March while the series starts on 2 March, so that day counts in the total only.
    const TimeZone::ScopedOverride zone("Europe/London");
    const Calendar calendar = Calendar::tallywick();
    const Date now = test::local(calendar, 2026, 4, 1, 0, 30);
    const auto summary = ClaudeCodeLogScanner::summarize(
        std::vector{entry("edge", test::local(calendar, 2026, 3, 1, 12), "claude-opus-4-6", 1'000'000)}, now);
    ASSERT_TRUE(summary);
    // The entry costs 5 in the window total while every day of the series stays at zero, so the
    // daily values may add up to less than windowValue.
    EXPECT_DOUBLE_EQ(summary->windowValue, 5);
    EXPECT_EQ(summary->daily.front().day, test::local(calendar, 2026, 3, 2));
    for (const auto& day : summary->daily) {
        EXPECT_EQ(day.value, 0);
    }
}

// Each test gets its own empty directory and its own scanner, so no kept summary or project list
// carries over from another test. Members are built in declaration order, which puts the time zone
// override in force before the scanner exists.
class ClaudeCodeUsageSummaries : public ::testing::Test {
protected:
    const TimeZone::ScopedOverride zone{"UTC"};
    TempDirectory dir;
    ClaudeCodeLogScanner scanner;
    Date now = test::dateAt("2026-03-10T12:00:00Z");
    // The scanner finds its logs through this variable: it reads the .jsonl files in folders below
    // "projects" in the directory named here.
    Environment environment() const { return {{"CLAUDE_CONFIG_DIR", dir.path().string()}}; }
    fs::path projects() const { return dir / "projects"; }
};

TEST_F(ClaudeCodeUsageSummaries, keepsTheFirstCopyOfARepeatedRequestWithItsLargestCounts) {
    // Folders are walked in name order: the copy under "a" is met first and names the project.
    writeLog(projects() / "b" / "s.jsonl", line("shared", "/nonexistent/second", now, 2'000'000), now);
    writeLog(projects() / "a" / "s.jsonl",
             line("shared", "/nonexistent/first", now, 1'000'000) +
                 line("shared", "/nonexistent/second", now, 4'000'000),
             now);
    const auto summary = scanner.summary(environment(), now);
    ASSERT_TRUE(summary);
    // The three copies carry 1, 4 and 2 million tokens. The largest count wins, so the total is 4
    // million and not the sum of 7 million.
    EXPECT_EQ(summary->windowTokens, 4'000'000);
    const auto projectList = scanner.projects(environment(), now);
    ASSERT_TRUE(projectList);
    ASSERT_EQ(projectList->size(), 1u);
    EXPECT_EQ(projectList->front().path, "/nonexistent/first");
    ASSERT_EQ(projectList->front().days.size(), 1u);
    EXPECT_EQ(projectList->front().days[0].tokens, 4'000'000);
    // Four million Opus input tokens at 5 per million. The merged copies count as a single turn,
    // and the cost follows the largest count, not that of the copy that named the project.
    EXPECT_EQ(projectList->front().days[0].cost, 20.0);
    EXPECT_EQ(projectList->front().days[0].turns, 1);
}

// One streamed response logged as three snapshots whose output count grows. Whatever the order or
// the files they land in, the response counts once with its final count, on the day and in the
// project of the line met first.
TEST_F(ClaudeCodeUsageSummaries, countsAStreamedResponseOnceWithItsFinalCounts) {
    // The two times are 15 seconds apart but on either side of midnight UTC, so a response booked
    // under the wrong line shows up on the wrong day.
    const Date firstDay = test::dateAt("2026-03-09T23:59:50Z");
    const Date nextDay = test::dateAt("2026-03-10T00:00:05Z");
    auto snapshot = [](std::string_view cwd, Date at, int64_t output) {
        return R"({"type":"assistant","sessionId":"s-1","cwd":")" + std::string(cwd) +
               R"(","requestId":"req_stream","timestamp":")" + ISO8601::string(at) +
               R"(","message":{"model":"claude-opus-4-6","usage":{"input_tokens":0,"output_tokens":)" +
               std::to_string(output) + "}}}\n";
    };
    struct Write {
        std::string file;
        std::string bytes;
    };
    struct Case {
        const char* name;
        // The outer list is a sequence of scans and the inner one the files written before each.
        // Cases with two scans check that counts already taken in by the scanner are raised by a
        // later scan, not added to.
        std::vector<std::vector<Write>> scans; // each scan appends these, then rescans
    };
    const std::string first = snapshot("/nonexistent/first", firstDay, 3);
    const Case cases[] = {
        {"one file",
         {{{"a", first + snapshot("/nonexistent/later", nextDay, 9) + snapshot("/nonexistent/later", nextDay, 159)}}}},
        {"two files",
         {{{"a", first + snapshot("/nonexistent/later", nextDay, 9)},
           {"b", snapshot("/nonexistent/later", nextDay, 159)}}}},
        {"reverse order",
         {{{"a", snapshot("/nonexistent/first", firstDay, 159) + snapshot("/nonexistent/later", nextDay, 9) +
                     snapshot("/nonexistent/later", nextDay, 3)}}}},
        {"completed by a later append",
         {{{"a", first + snapshot("/nonexistent/later", nextDay, 9)}},
          {{"a", snapshot("/nonexistent/later", nextDay, 159)}}}},
        {"final count in an earlier file", {{{"b", first}}, {{"a", snapshot("/nonexistent/first", firstDay, 159)}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory folder;
        ClaudeCodeLogScanner fresh;
        const Environment env{{"CLAUDE_CONFIG_DIR", folder.path().string()}};
        Date at = now;
        std::optional<SpendSummary> summary;
        for (const auto& writes : c.scans) {
            for (const Write& w : writes) {
                const fs::path log = folder / "projects" / "p" / (w.file + ".jsonl");
                // Appending keeps the bytes an earlier scan has already read, as a log does when a
                // session continues. Files not there yet are created.
                if (fs::exists(log)) {
                    appendLog(log, w.bytes, at);
                } else {
                    writeLog(log, w.bytes, at);
                }
            }
            summary = fresh.summary(env, at);
            // Moving the time on by the minimum interval makes the next summary call rescan.
            // Without it the second scan of a case would return the kept summary and miss the new
            // lines.
            at = at.addingTimeInterval(ClaudeCodeLogScanner::minimumInterval);
        }
        ASSERT_TRUE(summary);
        // For the snapshots 3, 9 and 159 the sum would be 171. The result must be the largest
        // alone.
        EXPECT_EQ(summary->windowTokens, 159);
        ASSERT_EQ(summary->daily.size(), 31u);
        // Index 30 is today, 10 March, so index 29 is 9 March, the day of the line met first, even
        // where the final count was logged after midnight.
        EXPECT_EQ(summary->daily[29].tokens, 159);
        EXPECT_EQ(summary->daily[30].tokens, 0);
        const auto projectList = fresh.projects(env, at);
        ASSERT_TRUE(projectList);
        ASSERT_EQ(projectList->size(), 1u);
        EXPECT_EQ(projectList->front().path, "/nonexistent/first");
        ASSERT_EQ(projectList->front().days.size(), 1u);
        EXPECT_EQ(projectList->front().days[0].day, test::dateAt("2026-03-09T00:00:00Z"));
        EXPECT_EQ(projectList->front().days[0].tokens, 159);
        EXPECT_EQ(projectList->front().days[0].turns, 1);
    }
}

TEST_F(ClaudeCodeUsageSummaries, servesASummaryForSixtySecondsAndRescansWhileThereIsNone) {
    const fs::path log = projects() / "p" / "s.jsonl";
    writeLog(log, line("r1", "/nonexistent/app", now, 1'000'000), now);
    ASSERT_EQ(scanner.summary(environment(), now)->windowTokens, 1'000'000);

    appendLog(log, line("r2", "/nonexistent/app", now, 1'000'000), now.addingTimeInterval(1));
    // At 59 seconds the kept summary is returned although the log has grown. At exactly 60 seconds
    // the files are read again and the second request appears.
    EXPECT_EQ(scanner.summary(environment(), now.addingTimeInterval(59))->windowTokens, 1'000'000);
    EXPECT_EQ(scanner.summary(environment(), now.addingTimeInterval(60))->windowTokens, 2'000'000);

    // A scan that found nothing is not kept: the next call scans again at once.
    ClaudeCodeLogScanner fresh;
    const fs::path other = dir / "other";
    const Environment elsewhere{{"CLAUDE_CONFIG_DIR", other.string()}};
    EXPECT_FALSE(fresh.summary(elsewhere, now));
    writeLog(other / "projects" / "p" / "s.jsonl", line("r1", "/nonexistent/app", now, 7), now);
    ASSERT_TRUE(fresh.summary(elsewhere, now.addingTimeInterval(1)));
    EXPECT_EQ(fresh.summary(elsewhere, now.addingTimeInterval(1))->windowTokens, 7);
}

TEST_F(ClaudeCodeUsageSummaries, keepsTheLastProjectsWhenLaterScansListNothing) {
    EXPECT_FALSE(scanner.projects(environment(), now));
    const fs::path log = projects() / "p" / "s.jsonl";
    writeLog(log, line("r1", "/nonexistent/app", now, 10), now);
    ASSERT_TRUE(scanner.projects(environment(), now));

    // Every log is now older than 31 days.
    setModified(log, now.addingTimeInterval(-32 * 86400.0));
    const Date later = now.addingTimeInterval(120);
    // The entry's own timestamp still lies within the window. The log is left out because of the
    // file's modification time, so there is nothing to summarize.
    EXPECT_FALSE(scanner.summary(environment(), later));
    // The list comes from the earlier scan. A summary goes empty when a scan finds nothing,
    // whereas projects already listed stay available.
    const auto kept = scanner.projects(environment(), later);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->front().path, "/nonexistent/app");
}

TEST_F(ClaudeCodeUsageSummaries, leavesEntriesWithoutAFolderOutOfProjectsOnly) {
    writeLog(projects() / "p" / "s.jsonl",
             R"({"type":"assistant","requestId":"nofolder","timestamp":"2026-03-10T11:00:00Z",)"
             R"("message":{"model":"claude-opus-4-6","usage":{"input_tokens":1000000}}})"
             "\n",
             now);
    // Without a working folder the million input tokens still cost 5 in the summary, but there is
    // no path to file them under, so no project list results.
    EXPECT_EQ(scanner.summary(environment(), now)->windowValue, 5);
    EXPECT_FALSE(scanner.projects(environment(), now));
}

TEST_F(ClaudeCodeUsageSummaries, tellsWhetherASessionIsWorkingNow) {
    const Date clock = Date::now();
    struct Case {
        const char* name;
        std::vector<double> secondsAgo;
        bool active;
        int64_t concurrent;
        std::string detail;
    };
    // Each number is the age of one log file, and a negative one lies in the future. A file counts
    // as working up to and including 90 seconds, so ages 5, 60 and 3600 give two sessions. Shorter
    // idle times are spelled out, 7,500 seconds being 2h 5m, while a log seven hours old is no
    // longer reported.
    const Case cases[] = {
        {"written 90 s ago", {90}, true, 1, "Working now"},
        {"written 91 s ago", {91}, false, 0, "Last active 1m ago"},
        {"written in the future", {-30}, true, 1, "Working now"},
        {"two sessions", {5, 60, 3600}, true, 2, "Working now in 2 sessions"},
        {"idle for hours", {2 * 3600 + 5 * 60}, false, 0, "Last active 2h 5m ago"},
        {"only older logs", {7 * 3600}, false, 0, "No recent sessions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory folder;
        for (size_t i = 0; i < c.secondsAgo.size(); ++i) {
            // The logs hold just an empty object, so the result has to come from the files'
            // modification times and not from entries inside them.
            writeLog(folder / ("s" + std::to_string(i) + ".jsonl"), "{}\n", clock.addingTimeInterval(-c.secondsAgo[i]));
        }
        const auto activity = scanner.activity(folder.path(), clock);
        ASSERT_TRUE(activity);
        EXPECT_EQ(activity->isActive, c.active);
        EXPECT_EQ(activity->concurrent, c.concurrent);
        EXPECT_EQ(activity->detail, c.detail);
        EXPECT_EQ(activity->lastActiveAt.has_value(), c.detail != "No recent sessions");
    }
    // A missing folder gives no activity at all, unlike a folder with only old logs, which gives
    // an inactive result reading "No recent sessions".
    EXPECT_FALSE(scanner.activity(dir / "missing", clock));
}

} // namespace
} // namespace tw
