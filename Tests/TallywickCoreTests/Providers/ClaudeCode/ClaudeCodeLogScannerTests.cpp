/*
 * Checks the log scanner from the inside out: first the hash and the parsing of a single line,
 * then reading one file from a byte offset, then scans of whole folders. Small builders make log
 * lines and turn request ids into hashes, so expected results can be written as lists of ids in
 * the order the scanner should return them. The file tests feed the consumed offset of one read
 * into the next. The folder tests keep one scanner alive over several scans, changing files in
 * between, and look at its entries, statistics and cache. Scan order matters there, because a
 * later expectation rests on what earlier scans stored.
 */
#include "Providers/ClaudeCode/ClaudeCodeLogScanner.hpp"
#include "Providers/ClaudeCode/ClaudeModelTable.hpp"
#include "Providers/ClaudeCode/ClaudeStringTable.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::TempDirectory;

// The value that token counts too large for a signed 64-bit integer are expected to be clamped to.
constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();

// One assistant response line as the logs write it; `usage` is the body of the usage object.
std::string assistantLine(std::string_view requestId, std::string_view usage = R"("input_tokens":10,"output_tokens":5)",
                          std::string_view model = "claude-opus-4-6",
                          std::string_view timestamp = "2026-03-01T09:30:00.123Z") {
    std::string line = R"({"type":"assistant","sessionId":"s-1","cwd":"/work/app","gitBranch":"main",)";
    // Without an id the member is left out altogether, not written with an empty value.
    if (!requestId.empty()) {
        line += R"("requestId":")" + std::string(requestId) + R"(",)";
    }
    // The usage text is spliced in unescaped, so a caller can add members of its own, such as a
    // long pad. No line feed is added: callers append it, which lets a test leave the last line of
    // a log open.
    line += R"("timestamp":")" + std::string(timestamp) + R"(","message":{"model":")" + std::string(model) +
            R"(","usage":{)" + std::string(usage) + "}}}";
    return line;
}

// A user turn carrying tool output and no usage key.
std::string toolResultLine(size_t bytes) {
    // In this raw string the quotes stay escaped and \n is a backslash and a letter, so the body
    // never breaks the line. It holds the bare word usage but not the quoted key, which is what
    // separates these lines from the ones worth parsing.
    std::string body;
    while (body.size() < bytes) {
        body += R"(line of tool output with \"quotes\" and usage words\n)";
    }
    // The loop overshoots by up to one phrase; the cut makes the body exactly the length asked
    // for. The whole line is longer by the JSON around it.
    body.resize(bytes);
    return R"({"type":"user","message":{"role":"user","content":")" + body + R"("}})";
}

// Adds to the existing file and leaves its earlier bytes alone, as a growing log does. The stream
// closes on return, so the bytes are in the file before the next scan starts.
void appendFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The age is subtracted from the current time, so a negative one dates the file ahead: -5 seconds
// gives a time five seconds from now.
void setModified(const fs::path& path, std::chrono::seconds ago) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - ago);
}

// Keeps order and repeats, so comparing the result checks the sequence of entries as well as which
// ones are present.
std::vector<uint64_t> requestHashes(const std::vector<ClaudeLogEntry>& entries) {
    std::vector<uint64_t> hashes;
    for (const auto& entry : entries) {
        hashes.push_back(entry.requestIDHash);
    }
    return hashes;
}

std::vector<uint64_t> hashesOf(std::initializer_list<std::string_view> keys) {
    std::vector<uint64_t> hashes;
    for (auto key : keys) {
        hashes.push_back(ClaudeCodeLogScanner::hash(key));
    }
    return hashes;
}

// Other tests call the same hash on both sides of a comparison and would pass with any function.
// These fixed FNV-1a values are what pins the algorithm.
TEST(ClaudeCodeLogScanner, hashesWithFNV1a64) {
    EXPECT_EQ(ClaudeCodeLogScanner::hash(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(ClaudeCodeLogScanner::hash("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(ClaudeCodeLogScanner::hash("foobar"), 0x85944171f73967e8ULL);
}

TEST(ClaudeCodeLogScanner, readsTheFieldsOfAnAssistantLine) {
    const auto entry = ClaudeCodeLogScanner::parseLine(
        R"({"type":"assistant","requestId":"req_1","uuid":"u-1","sessionId":"sess-9","cwd":"/work/app",)"
        R"("gitBranch":"feature/x","timestamp":"2026-03-01T09:30:00.5+01:00","message":{"model":"Claude-Opus-4-6",)"
        R"("usage":{"input_tokens":1200,"output_tokens":300,"cache_read_input_tokens":40,)"
        R"("cache_creation_input_tokens":150}}})");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->requestIDHash, ClaudeCodeLogScanner::hash("req_1"));
    // 09:30:00.5 at +01:00 is 08:30:00.5 UTC. 1772357400 is 09:30 UTC, hence the 3600 taken off.
    // Half a second is exact in binary, so plain equality works.
    EXPECT_EQ(entry->at, Date::fromTimeIntervalSince1970(1772357400.5 - 3600));
    // The name keeps the capitals the log wrote, while the rate is the one found for the
    // lower-case spelling.
    EXPECT_EQ(ClaudeModelTable::name(entry->modelIndex), "Claude-Opus-4-6");
    EXPECT_EQ(ClaudeModelTable::rate(entry->modelIndex), ClaudeModelPricing::rate("claude-opus-4-6"));
    EXPECT_FALSE(ClaudeModelTable::estimated(entry->modelIndex));
    EXPECT_EQ(entry->inputTokens, 1200);
    EXPECT_EQ(entry->outputTokens, 300);
    EXPECT_EQ(entry->cacheReadTokens, 40);
    // With no split by lifetime in the line, the combined count of 150 goes entirely to the
    // five-minute writes.
    EXPECT_EQ(entry->cacheWrite5mTokens, 150);
    EXPECT_EQ(entry->cacheWrite1hTokens, 0);
    EXPECT_EQ(ClaudeStringTable::name(entry->folderIndex), "/work/app");
    EXPECT_EQ(ClaudeStringTable::name(entry->branchIndex), "feature/x");
    EXPECT_EQ(entry->sessionHash, ClaudeCodeLogScanner::hash("sess-9"));
}

// Fractions are cut toward zero, so 12.9 gives 12 and -12.9 gives -12. Booleans count as 1 or 0,
// strings and null as 0, and values out of range stop at the nearest 64-bit limit. An empty
// cache_creation object still overrides the combined count: 150 beside it yields 0 and 0.
TEST(ClaudeCodeLogScanner, readsTokenCountsByTheCountRule) {
    struct Case {
        std::string usage;
        int64_t input, write5m, write1h;
    };
    const Case cases[] = {
        // The split by cache lifetime wins over the combined count.
        {R"("input_tokens":1,"cache_creation_input_tokens":150,"cache_creation":{"ephemeral_5m_input_tokens":100,"ephemeral_1h_input_tokens":50})",
         1, 100, 50},
        {R"("input_tokens":1,"cache_creation_input_tokens":150)", 1, 150, 0},
        {R"("input_tokens":1,"cache_creation_input_tokens":150,"cache_creation":{})", 1, 0, 0},
        {R"("input_tokens":12.9)", 12, 0, 0},
        {R"("input_tokens":-12.9)", -12, 0, 0},
        {R"("input_tokens":-3)", -3, 0, 0},
        {R"("input_tokens":true,"cache_creation_input_tokens":false)", 1, 0, 0},
        {R"("input_tokens":"12")", 0, 0, 0},
        {R"("input_tokens":null)", 0, 0, 0},
        {R"("input_tokens":1e300)", int64Max, 0, 0},
        {R"("input_tokens":18446744073709551615)", int64Max, 0, 0},
        {R"("input_tokens":-1e300)", std::numeric_limits<int64_t>::min(), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.usage);
        const auto entry = ClaudeCodeLogScanner::parseLine(assistantLine("r", c.usage));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->inputTokens, c.input);
        EXPECT_EQ(entry->cacheWrite5mTokens, c.write5m);
        EXPECT_EQ(entry->cacheWrite1hTokens, c.write1h);
    }
}

// A member written twice counts as its first occurrence, at every level of the line, whatever the
// second says.
TEST(ClaudeCodeLogScanner, readsTheFirstOfARepeatedMember) {
    struct Case {
        std::string line;
        std::optional<int64_t> input; // absent: the line is not counted
        std::string_view requestId = "r";
    };
    const std::string message = R"("message":{"model":"m","usage":{"input_tokens":7}})";
    // A bad first occurrence is not rescued by a good second one: a message of 7 or a timestamp of
    // "yesterday" loses the line although a valid copy follows. In the case with 7, 9 and 11, the
    // 9 repeats a count inside usage and the 11 repeats usage itself, so 7 stands.
    const Case cases[] = {
        {R"({"type":"assistant","type":"user","requestId":"r","timestamp":"2026-03-01T09:30:00Z",)" + message + "}", 7},
        {R"({"type":"user","type":"assistant","requestId":"r","timestamp":"2026-03-01T09:30:00Z",)" + message + "}",
         std::nullopt},
        {R"({"type":"assistant","requestId":"r","requestId":"other","timestamp":"2026-03-01T09:30:00Z",)" + message +
             "}",
         7},
        {R"({"type":"assistant","requestId":"r","timestamp":"2026-03-01T09:30:00Z","message":7,)" + message + "}",
         std::nullopt},
        {R"({"type":"assistant","requestId":"r","timestamp":"2026-03-01T09:30:00Z",)"
         R"("message":{"model":"m","usage":{"input_tokens":7,"input_tokens":9},"usage":{"input_tokens":11}}})",
         7},
        {R"({"type":"assistant","requestId":"r","timestamp":"yesterday","timestamp":"2026-03-01T09:30:00Z",)" +
             message + "}",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto entry = ClaudeCodeLogScanner::parseLine(c.line);
        // Presence is compared first and stops the test on a mismatch, so the expected count read
        // below is there whenever the entry is.
        ASSERT_EQ(entry.has_value(), c.input.has_value());
        if (entry) {
            EXPECT_EQ(entry->inputTokens, *c.input);
            EXPECT_EQ(entry->requestIDHash, ClaudeCodeLogScanner::hash(c.requestId));
        }
    }
}

TEST(ClaudeCodeLogScanner, rejectsLinesThatAreNotAssistantUsage) {
    // An empty usage object is acceptable in itself, as the next test shows, so these lines fail
    // for another reason: wrong type, a missing or non-text model, a message or usage of the wrong
    // kind, or a timestamp that is absent, numeric, impossible or without a zone. The last one is
    // a good line with one brace too many, so text after the object also rejects it.
    const std::string rejected[] = {
        "not json at all, though it mentions \"usage\" and is long enough",
        R"(["type","assistant","usage",{"model":"claude-opus-4-6"}])",
        R"({"type":"user","timestamp":"2026-03-01T09:30:00Z","message":{"model":"m","usage":{}}})",
        R"({"type":"assistant","timestamp":"2026-03-01T09:30:00Z","message":"usage"})",
        R"({"type":"assistant","timestamp":"2026-03-01T09:30:00Z","message":{"model":"m","usage":[]}})",
        R"({"type":"assistant","timestamp":"2026-03-01T09:30:00Z","message":{"model":7,"usage":{}}})",
        R"({"type":"assistant","timestamp":"2026-03-01T09:30:00Z","message":{"usage":{}}})",
        R"({"type":"assistant","message":{"model":"m","usage":{}}})",
        R"({"type":"assistant","timestamp":1772353800,"message":{"model":"m","usage":{}}})",
        assistantLine("r", "", "m", "yesterday"),
        assistantLine("r", "", "m", "2026-02-30T09:30:00Z"),
        assistantLine("r", "", "m", "2026-03-01T09:30:00"),
        assistantLine("r") + "}",
    };
    for (const auto& line : rejected) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(ClaudeCodeLogScanner::parseLine(line));
    }
}

TEST(ClaudeCodeLogScanner, keysRequestsByRequestIdThenUuidThenAFreshRandomKey) {
    const std::string withUuid = R"({"type":"assistant","uuid":"u-7","timestamp":"2026-03-01T09:30:00Z",)"
                                 R"("message":{"model":"m","usage":{}}})";
    EXPECT_EQ(ClaudeCodeLogScanner::parseLine(withUuid)->requestIDHash, ClaudeCodeLogScanner::hash("u-7"));

    const std::string anonymous = R"({"type":"assistant","timestamp":"2026-03-01T09:30:00Z","cwd":"",)"
                                  R"("message":{"model":"m","usage":{}}})";
    const auto first = ClaudeCodeLogScanner::parseLine(anonymous);
    const auto second = ClaudeCodeLogScanner::parseLine(anonymous);
    ASSERT_TRUE(first && second);
    // The same text parsed twice must give two keys. With a shared key, unrelated responses that
    // carry no id would be merged into one when duplicates are removed.
    EXPECT_NE(first->requestIDHash, second->requestIDHash);
    // An empty cwd and a missing gitBranch both come out as -1, the index that stands for no name.
    EXPECT_EQ(first->folderIndex, -1);
    EXPECT_EQ(first->branchIndex, -1);
    EXPECT_EQ(first->sessionHash, ClaudeCodeLogScanner::hash(""));
}

TEST(ClaudeCodeLogScanner, needsATimestampTheDateReaderAccepts) {
    struct Case {
        std::string text;
        std::optional<double> since1970;
    };
    // Spaces around the text are accepted but letters after it are not. 10:30 at +01:00 is the
    // same instant as 09:30Z, and 29 February 2023 is refused because that year has no such day.
    const Case cases[] = {
        {"2026-03-01T09:30:00Z", 1772357400},
        {"2026-03-01T09:30:00.123456789Z", 1772357400.123456789},
        {"2026-03-01T10:30:00+01:00", 1772357400},
        {" 2026-03-01T09:30:00Z ", 1772357400},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2026-03-01T09:30:00Zjunk", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto entry =
            ClaudeCodeLogScanner::parseLine(assistantLine("r1", R"("input_tokens":1)", "claude-opus-4-6", c.text));
        ASSERT_EQ(entry.has_value(), c.since1970.has_value());
        if (entry) {
            // A double near 1.77 billion has steps of about 0.24 microseconds, so nine decimal
            // places cannot be held exactly; the tolerance is one microsecond.
            EXPECT_NEAR(entry->at.timeIntervalSince1970(), *c.since1970, 1e-6);
        }
    }
}

TEST(ClaudeCodeLogScanner, parsesFromTheConsumedOffsetOnly) {
    TempDirectory dir;
    const fs::path log = dir / "a.jsonl";
    const std::string first = assistantLine("r1") + "\n" + toolResultLine(200) + "\n\n";
    test::writeFile(log, first);
    const auto initial = ClaudeCodeLogScanner::parse(log, 0);
    EXPECT_EQ(requestHashes(initial.entries), hashesOf({"r1"}));
    // The offset covers the tool output and the blank line too, although neither gives an entry.
    // Otherwise the next read would go over them again.
    EXPECT_EQ(initial.consumed, static_cast<int64_t>(first.size()));

    appendFile(log, assistantLine("r2") + "\n");
    const auto grown = ClaudeCodeLogScanner::parse(log, initial.consumed);
    // A parse returns the entries after the given offset and nothing from before it; joining them
    // to the earlier ones is left to the caller.
    EXPECT_EQ(requestHashes(grown.entries), hashesOf({"r2"}));
    EXPECT_EQ(grown.consumed, static_cast<int64_t>(fs::file_size(log)));

    // An offset past the end is clamped to it; a missing file leaves the offset alone.
    EXPECT_EQ(ClaudeCodeLogScanner::parse(log, 1 << 20).consumed, static_cast<int64_t>(fs::file_size(log)));
    EXPECT_EQ(ClaudeCodeLogScanner::parse(dir / "missing.jsonl", 77).consumed, 77);
}

TEST(ClaudeCodeLogScanner, waitsForAnUnfinishedFinalLine) {
    TempDirectory dir;
    const fs::path log = dir / "a.jsonl";
    const std::string done = assistantLine("r1") + "\n";
    const std::string last = assistantLine("r2");
    test::writeFile(log, done + last.substr(0, last.size() / 2));
    const auto cut = ClaudeCodeLogScanner::parse(log, 0);
    EXPECT_EQ(requestHashes(cut.entries), hashesOf({"r1"}));
    // The offset stays at the start of the cut line, not at the end of the file, so the next read
    // sees that line whole.
    EXPECT_EQ(cut.consumed, static_cast<int64_t>(done.size()));

    // Completed but still without its line feed: it counts at once and the offset moves to the end.
    appendFile(log, last.substr(last.size() / 2));
    const auto finished = ClaudeCodeLogScanner::parse(log, cut.consumed);
    EXPECT_EQ(requestHashes(finished.entries), hashesOf({"r2"}));
    // A line feed arriving later would then be read as an empty line, which the test above shows
    // to be harmless.
    EXPECT_EQ(finished.consumed, static_cast<int64_t>(done.size() + last.size()));
}

// Lines of every length around the read chunk, so the usage key and the line ends fall on every
// kind of boundary; the result must equal splitting the file by hand and parsing each line.
TEST(ClaudeCodeLogScanner, findsEveryLineAcrossReadBoundaries) {
    TempDirectory dir;
    const fs::path log = dir / "big.jsonl";
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string contents;
    std::vector<uint64_t> expected;
    std::vector<int64_t> lineEnds;
    for (int i = 0; i < 400; ++i) {
        // Of ten kinds, four are responses, five are tool output and one is a system line.
        const int kind = static_cast<int>(random() % 10);
        if (kind < 4) {
            const std::string id = "req-" + std::to_string(i);
            // Some responses carry a long text block before their usage.
            const std::string pad(random() % 3 == 0 ? random() % 300'000 : random() % 64, 'x');
            contents += assistantLine(id, R"("pad":")" + pad + R"(","input_tokens":)" + std::to_string(i));
            expected.push_back(ClaudeCodeLogScanner::hash(id));
        } else if (kind < 9) {
            contents += toolResultLine(random() % 5 == 0 ? 200'000 + random() % 400'000 : random() % 3000);
        } else {
            // Has the quoted usage key but is not a response, so no hash is added to the expected
            // list.
            contents += R"({"type":"system","usage":"x"})";
        }
        // About one line in eight ends in a carriage return and line feed; the extra character
        // must not spoil the parse or shift the offsets.
        contents += random() % 8 == 0 ? "\r\n" : "\n";
        // The size after the line end is the offset at which the next line begins.
        lineEnds.push_back(static_cast<int64_t>(contents.size()));
    }
    // One line far longer than the read buffer.
    contents += assistantLine("huge", R"("pad":")" + std::string(1'500'000, 'y') + R"(","input_tokens":3)") + "\n";
    expected.push_back(ClaudeCodeLogScanner::hash("huge"));
    test::writeFile(log, contents);

    const auto all = ClaudeCodeLogScanner::parse(log, 0);
    EXPECT_EQ(requestHashes(all.entries), expected);
    EXPECT_EQ(all.consumed, static_cast<int64_t>(contents.size()));

    // Starting at any line boundary gives exactly the entries after it.
    for (size_t i = 0; i < lineEnds.size(); i += 37) {
        const auto tail = ClaudeCodeLogScanner::parse(log, lineEnds[i]);
        const std::string rest = contents.substr(static_cast<size_t>(lineEnds[i]));
        size_t expectedCount = 0;
        // Of the lines built above, just the responses contain this key and the padding cannot
        // imitate it, so counting it in the remaining text gives the number of entries without
        // using the parser.
        for (size_t at = rest.find("\"requestId\""); at != std::string::npos; at = rest.find("\"requestId\"", at + 1)) {
            ++expectedCount;
        }
        // Must stop the test on a mismatch: the comparison below walks as many elements as the
        // tail holds and steps back by the expected count.
        ASSERT_EQ(tail.entries.size(), expectedCount) << "from line " << i;
        EXPECT_TRUE(
            std::equal(tail.entries.begin(), tail.entries.end(), all.entries.end() - static_cast<long>(expectedCount)));
    }
}

// Every scan test runs with change notification and with it forced off (every refresh walks).
class ClaudeCodeLogScannerScan : public ::testing::TestWithParam<bool> {
protected:
    TempDirectory dir;
    // A true parameter gives the scanner folder notifications, a false one none. Declared after
    // the folder, the scanner is destroyed before it.
    ClaudeCodeLogScanner scanner{detail::openLogForReading, GetParam() ? inotifyFolderWatches() : noFolderWatches()};
    fs::path projects() const { return dir.path(); }
    // Each call goes to the same scanner, so its result builds on the cache left by the previous
    // one.
    std::optional<std::vector<ClaudeLogEntry>> scan() { return scanner.scanEntries(projects(), Date::now()); }
};

TEST_P(ClaudeCodeLogScannerScan, rereadsOnlyWhatWasAppended) {
    test::writeFile(dir / "p1" / "a.jsonl", assistantLine("a1") + "\n" + toolResultLine(5000) + "\n");
    test::writeFile(dir / "p2" / "b.jsonl", assistantLine("b1") + "\n");
    ASSERT_TRUE(scan());
    EXPECT_EQ(scanner.lastScanStatistics().filesOpened, 2);

    // Nothing changed: no file is opened.
    EXPECT_EQ(requestHashes(*scan()), hashesOf({"a1", "b1"}));
    EXPECT_EQ(scanner.lastScanStatistics().filesOpened, 0);

    const std::string appended = assistantLine("a2") + "\n";
    appendFile(dir / "p1" / "a.jsonl", appended);
    // The new entry stands beside the others of its file, ahead of b1, even though it was read
    // last: entries follow the order of the files, not of arrival.
    EXPECT_EQ(requestHashes(*scan()), hashesOf({"a1", "a2", "b1"}));
    const auto statistics = scanner.lastScanStatistics();
    EXPECT_EQ(statistics.filesOpened, 1);
    // Equal to the appended bytes alone, which shows that reading resumed at the stored offset and
    // passed over the 5000-byte line before it.
    EXPECT_EQ(statistics.bytesRead, static_cast<int64_t>(appended.size()));
    EXPECT_EQ(statistics.linesParsed, 1);
    const auto cached = scanner.cache().at((dir / "p1" / "a.jsonl").string());
    EXPECT_EQ(cached.consumed, static_cast<int64_t>(fs::file_size(dir / "p1" / "a.jsonl")));
    EXPECT_EQ(cached.size, cached.consumed);
}

TEST_P(ClaudeCodeLogScannerScan, startsAfreshWhenAFileShrinksOrIsReplaced) {
    const fs::path log = dir / "p" / "a.jsonl";
    test::writeFile(log, assistantLine("old1") + "\n" + assistantLine("old2") + "\n");
    ASSERT_TRUE(scan());

    // Truncated and rewritten smaller than what was read.
    test::writeFile(log, assistantLine("new1") + "\n");
    // Keeping the old offset, clamped to the shorter file, would leave nothing to read and new1
    // would be missed.
    EXPECT_EQ(requestHashes(*scan()), hashesOf({"new1"}));

    // Replaced by another file at least as large: the old offset would land mid-line.
    const fs::path replacement = dir / "p" / "replacement.tmp";
    // The .tmp name keeps this file out of the listing until the rename.
    test::writeFile(replacement,
                    toolResultLine(100) + "\n" + assistantLine("new2") + "\n" + assistantLine("new3") + "\n");
    // To a check of the size alone this would look like an append, so the scanner has to notice
    // that the path now leads to a different file.
    fs::rename(replacement, log);
    EXPECT_EQ(requestHashes(*scan()), hashesOf({"new2", "new3"}));
}

TEST_P(ClaudeCodeLogScannerScan, readsATouchedFileOnlyBeyondItsOffset) {
    const fs::path log = dir / "a.jsonl";
    test::writeFile(log, assistantLine("r1") + "\n");
    ASSERT_TRUE(scan());
    setModified(log, std::chrono::seconds(-5));
    EXPECT_EQ(requestHashes(*scan()), hashesOf({"r1"}));
    // The changed time is reason enough to open the file, but the stored offset already equals its
    // size, so no bytes are read.
    EXPECT_EQ(scanner.lastScanStatistics().filesOpened, 1);
    EXPECT_EQ(scanner.lastScanStatistics().bytesRead, 0);
}

TEST(ClaudeCodeLogScanner, keepsWhatWasReadWhenAFileCannotBeRead) {
    // A log that cannot be opened, and one that opens but whose reads fail (a descriptor opened
    // for writing only answers fstat but refuses pread).
    struct Case {
        const char* name;
        // -1 makes the opener return a failed descriptor without calling open; other values are
        // passed to open as its flags.
        int failingFlags;
    };
    for (const Case& c : {Case{"open fails", -1}, Case{"reads fail", O_WRONLY | O_CLOEXEC}}) {
        for (const bool watched : {true, false}) {
            SCOPED_TRACE(c.name + std::string(watched ? ", watched" : ", walked"));
            TempDirectory dir;
            const fs::path log = dir / "a.jsonl";
            bool failing = false;
            ClaudeCodeLogScanner scanner(
                [&](const fs::path& file) {
                    if (!failing) {
                        return ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
                    }
                    return c.failingFlags < 0 ? -1 : ::open(file.c_str(), c.failingFlags);
                },
                watched ? inotifyFolderWatches() : noFolderWatches());
            const auto scan = [&] { return scanner.scanEntries(dir.path(), Date::now()); };

            test::writeFile(log, assistantLine("r1") + "\n");
            ASSERT_TRUE(scan());
            appendFile(log, assistantLine("r2") + "\n");
            failing = true;
            // A failed read leaves the earlier entries in place, and the file must not be recorded
            // as read up to its new size. Nothing touches the file before the next scan, so that
            // scan would otherwise have no reason to open it.
            EXPECT_EQ(requestHashes(*scan()), hashesOf({"r1"}));
            // Readable again without any further change: the appended line is not lost.
            failing = false;
            EXPECT_EQ(requestHashes(*scan()), hashesOf({"r1", "r2"}));

            // A new file that fails its first read is not remembered as read either.
            test::writeFile(dir / "b.jsonl", assistantLine("b1") + "\n");
            failing = true;
            EXPECT_EQ(requestHashes(*scan()), hashesOf({"r1", "r2"}));
            failing = false;
            EXPECT_EQ(requestHashes(*scan()), hashesOf({"r1", "r2", "b1"}));

            // A file rewritten smaller while its reads fail keeps its old entries until it can be read.
            test::writeFile(log, assistantLine("r3") + "\n");
            failing = true;
            // The file now holds less than was read from it, yet the old entries may go only once
            // the new content has actually been read.
            EXPECT_EQ(requestHashes(*scan()), hashesOf({"r1", "r2", "b1"}));
            failing = false;
            EXPECT_EQ(requestHashes(*scan()), hashesOf({"r3", "b1"}));
        }
    }
}

TEST_P(ClaudeCodeLogScannerScan, handsOnlyLongLinesWithTheUsageKeyToTheParser) {
    // Exactly 40 bytes with the key, then 41; a line that would parse but spells the key with an
    // escape never reaches the parser.
    const std::string forty = R"({"usage":")" + std::string(28, 'a') + R"("})";
    const std::string fortyOne = R"({"usage":")" + std::string(29, 'a') + R"("})";
    // 10 characters before the filling, 28 of filling and 2 after it make 40. The test depends on
    // the exact length, so it is checked first.
    ASSERT_EQ(forty.size(), 40U);
    const std::string escaped = R"({"type":"assistant","requestId":"esc","timestamp":"2026-03-01T09:30:00Z",)"
                                R"("message":{"model":"m","us\u0061ge":{}}})";
    // Shows that the parser itself accepts the escaped key, so the missing entry below comes from
    // the check made on the raw bytes before parsing.
    ASSERT_TRUE(ClaudeCodeLogScanner::parseLine(escaped));
    test::writeFile(dir / "a.jsonl", forty + "\n" + fortyOne + "\n" + escaped + "\n" + toolResultLine(300) + "\n");
    const auto entries = scan();
    ASSERT_TRUE(entries);
    EXPECT_TRUE(entries->empty());
    // The one line parsed is the 41-byte one, and it gives no entry because it is not a response.
    // The 40-byte line is too short, and the other two lack the key in plain spelling.
    EXPECT_EQ(scanner.lastScanStatistics().linesParsed, 1);
}

TEST_P(ClaudeCodeLogScannerScan, listsOnlyRecentVisibleLowerCaseLogsAtAnyDepth) {
    const std::string line = assistantLine("x") + "\n";
    test::writeFile(dir / "deep" / "er" / "still" / "kept.jsonl", line);
    test::writeFile(dir / "top.jsonl", line);
    test::writeFile(dir / "capital.JSONL", line);
    test::writeFile(dir / "other.json", line);
    test::writeFile(dir / ".hidden.jsonl", line);
    test::writeFile(dir / ".hidden" / "inside.jsonl", line);
    test::writeFile(dir / "old.jsonl", line);
    test::writeFile(dir / "recent.jsonl", line);
    // Lies beside the scanned folder, so its log can be reached only through the link made next.
    test::writeFile(dir.path().parent_path() / (dir.path().filename().string() + "-outside") / "linked.jsonl", line);
    fs::create_directory_symlink(dir.path().parent_path() / (dir.path().filename().string() + "-outside"),
                                 dir / "link");
    fs::create_symlink(dir / "top.jsonl", dir / "alias.jsonl");
    setModified(dir / "old.jsonl", std::chrono::hours(24 * 32));
    setModified(dir / "recent.jsonl", std::chrono::hours(24 * 30));

    // 2,678,400 seconds are 31 days, so the file 30 days old is listed and the one 32 days old is
    // not.
    const auto files = ClaudeCodeLogScanner::logFiles(dir.path(), Date::now().addingTimeInterval(-2'678'400));
    ASSERT_TRUE(files);
    const std::vector<fs::path> expected{dir / "deep" / "er" / "still" / "kept.jsonl", dir / "recent.jsonl",
                                         dir / "top.jsonl"};
    EXPECT_EQ(*files, expected);
    // This folder is outside the temporary one and has to be removed separately.
    fs::remove_all(dir.path().parent_path() / (dir.path().filename().string() + "-outside"));

    // A folder that does not exist gives no value, which callers can tell from an empty list.
    EXPECT_FALSE(ClaudeCodeLogScanner::logFiles(dir / "missing", Date::distantPast()));
}

TEST_P(ClaudeCodeLogScannerScan, forgetsFilesNoLongerListedAndKeepsStateWhenNothingIsListed) {
    test::writeFile(dir / "a.jsonl", assistantLine("a") + "\n");
    test::writeFile(dir / "b.jsonl", assistantLine("b") + "\n");
    ASSERT_TRUE(scan());
    fs::remove(dir / "a.jsonl");
    EXPECT_EQ(requestHashes(*scan()), hashesOf({"b"}));
    EXPECT_EQ(scanner.cache().size(), 1U);

    setModified(dir / "b.jsonl", std::chrono::hours(24 * 40));
    // At 40 days old the last log drops out of the listing and the scan has no result. Unlike the
    // deletion above, where another log was still listed, this leaves the cache as it was.
    EXPECT_FALSE(scan());
    EXPECT_EQ(scanner.cache().size(), 1U);
}

TEST_P(ClaudeCodeLogScannerScan, keepsTheFirstCopyOfARepeatedRequestInWalkOrderWithItsLargestCounts) {
    // Sibling folders are walked in name order, so "a-project" comes first whatever the disk says.
    test::writeFile(dir / "b-project" / "s.jsonl", assistantLine("shared", R"("input_tokens":2)") + "\n");
    test::writeFile(dir / "a-project" / "s.jsonl",
                    assistantLine("one") + "\n" + assistantLine("shared", R"("input_tokens":1)") + "\n" +
                        assistantLine("shared", R"("input_tokens":3)") + "\n" + assistantLine("two") + "\n");
    const auto entries = scan();
    ASSERT_TRUE(entries);
    // The entries arrive as one, shared with 1, shared with 3, two, then shared with 2 from the
    // other folder. The first shared copy keeps its place and time and takes the largest count, 3.
    const auto kept = ClaudeCodeLogScanner::deduplicated(*entries);
    EXPECT_EQ(requestHashes(kept), hashesOf({"one", "shared", "two"}));
    EXPECT_EQ(kept[1].inputTokens, 3);
    EXPECT_EQ(kept[1].at, entries->at(1).at);
}

INSTANTIATE_TEST_SUITE_P(Notification, ClaudeCodeLogScannerScan, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "watched" : "walked"; });

TEST(ClaudeCodeLogScanner, findsTheProjectsFolderFromTheEnvironment) {
    using Env = ClaudeCodeLogScanner::Environment;
    // The configured folder wins over HOME and gets projects directly below it, without .claude in
    // between.
    EXPECT_EQ(ClaudeCodeLogScanner::projectsDirectory(Env{{"CLAUDE_CONFIG_DIR", "/cfg"}, {"HOME", "/home/u"}}),
              fs::path("/cfg/projects"));
    // A variable set to nothing counts as not set, so HOME is used.
    EXPECT_EQ(ClaudeCodeLogScanner::projectsDirectory(Env{{"CLAUDE_CONFIG_DIR", ""}, {"HOME", "/home/u"}}),
              fs::path("/home/u/.claude/projects"));
    // A relative HOME is used as it stands and not made absolute.
    EXPECT_EQ(ClaudeCodeLogScanner::projectsDirectory(Env{{"HOME", "relative"}}),
              fs::path("relative/.claude/projects"));
}

} // namespace
} // namespace tw
