// The usage history on real files: the line form, which samples are kept, trimming, reading damaged
// files, never replacing a file that was not read whole, write failures, clearing (with the copies of
// damaged files) and the export.
#include "History/HistoryStore.hpp"

#include "Foundation/FileManager.hpp"
#include "Foundation/ISO8601Format.hpp"
#include "Foundation/NumberText.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/TempDirectory.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::dateAt;

// Readings are recorded through a store into a temporary folder, then checked in three places: the
// bytes of the file, the samples the same store holds in memory, and the samples a newly made
// store reads back. A new store has no memory of earlier ones, so it stands for a restart of the
// program. Failures are forced at a chosen stage of file work for the length of a scope, and a
// capturing logger shows what was reported. Memory and file may differ on purpose after a failure,
// so many tests check both.
const UUID account = *UUID::fromString("6F9619FF-8B86-D011-B42D-00C04FC964FF");
// The account id in lower case, although the literal above is upper case; on a case-sensitive file
// system the two would be different files.
constexpr const char* fileName = "6f9619ff-8b86-d011-b42d-00c04fc964ff.jsonl";
constexpr double day = 86'400;

// The fetch time becomes the time of the sample. Account, provider and source label are fixed, so
// the arguments are all that differs between two readings.
UsageSnapshot reading(Date at, double used, std::optional<double> limit = std::nullopt,
                      std::optional<double> remaining = std::nullopt, std::optional<Date> resetsAt = std::nullopt) {
    UsageSnapshot snapshot;
    snapshot.accountID = account;
    snapshot.providerID = ProviderID::openrouter;
    snapshot.used = used;
    snapshot.limit = limit;
    snapshot.remaining = remaining;
    snapshot.resetsAt = resetsAt;
    snapshot.fetchedAt = at;
    snapshot.sourceLabel = "test.reading";
    return snapshot;
}

// The exact text the store writes for a sample without limit, remaining or reset, line feed
// included. The time is pasted in unchanged, so expected output needs it in the written form:
// whole seconds, ending in Z.
std::string line(std::string_view at, double used) {
    return R"({"at":")" + std::string(at) + R"(","used":)" + NumberText::shortest(used) + "}\n";
}

class HistoryStoreTest : public ::testing::Test {
protected:
    test::TempDirectory temp;
    // Built from temp, so it must stay declared after it. Neither of the two levels exists at the
    // start, which lets a test see the store create them.
    std::filesystem::path folder = temp / "config" / "history";
    // Shared by all stores of a test, so counts add up across restarts until the logger is
    // cleared.
    std::shared_ptr<test::CapturingLogger> logger = std::make_shared<test::CapturingLogger>();

    // Each call gives a store with empty memory, whose first load has to come from the file.
    std::unique_ptr<HistoryStore> makeStore() { return std::make_unique<HistoryStore>(folder, logger); }
    std::filesystem::path file() const { return folder / fileName; }
    // Goes round the store: one that has already read the account will not notice the new text.
    // The folder is made first because a test may have removed it or not yet recorded anything.
    void writeHistory(std::string_view text) const {
        createPrivateDirectories(folder);
        test::writeFile(file(), text);
    }
    std::string history() const { return test::readFile(file()); }
};

TEST_F(HistoryStoreTest, firstSampleCreatesPrivateFolderAndOneLineFile) {
    auto store = makeStore();
    EXPECT_EQ(store->path(), folder.string());
    EXPECT_FALSE(std::filesystem::exists(temp / "config")) << "construction touches no file";

    // Fractions of a second are dropped from the written dates.
    store->record(reading(dateAt("2026-03-01T08:30:00.7Z"), 60, 100, 40, dateAt("2026-03-02T00:00:00Z")));

    // Both newly made levels are closed to other users, not just the innermost one.
    EXPECT_EQ(test::fileMode(temp / "config"), 0700u);
    EXPECT_EQ(test::fileMode(folder), 0700u);
    EXPECT_EQ(test::fileMode(file()), 0600u);
    // Keys stand in alphabetical order and whole numbers have no decimal point. Later tests
    // compare whole files byte for byte, so they depend on this form.
    EXPECT_EQ(history(),
              R"({"at":"2026-03-01T08:30:00Z","limit":100,"remaining":40,"resetsAt":"2026-03-02T00:00:00Z","used":60})"
              "\n");
    EXPECT_EQ(logger->count(), 0u);
}

// A reading is dropped only if used and reset both equal those of the sample before it and less
// than 120 seconds have passed. A change in either one is stored however soon it comes.
TEST_F(HistoryStoreTest, anUnchangedReadingLessThanTwoMinutesLaterIsNotStored) {
    const Date start = dateAt("2026-03-01T08:00:00Z");
    const Date reset = dateAt("2026-03-02T00:00:00Z");
    struct Case {
        const char* name;
        // Seconds from the first reading to the second. A negative value is a clock set back; -30
        // is below 120, so the same values are still dropped.
        double after;
        double used;
        std::optional<Date> firstReset;
        std::optional<Date> secondReset;
        bool stored;
    };
    const std::vector<Case> cases{
        {"same values 60 s later", 60, 5, reset, reset, false},
        {"neither resets, 60 s later", 60, 5, std::nullopt, std::nullopt, false},
        {"just under the spacing", 119.999, 5, reset, reset, false},
        {"used changed", 60, 6, reset, reset, true},
        {"reset moved", 60, 5, reset, reset.addingTimeInterval(1), true},
        {"reset appeared", 60, 5, std::nullopt, reset, true},
        {"reset went away", 60, 5, reset, std::nullopt, true},
        {"exactly the spacing", 120, 5, reset, reset, true},
        {"changed only 10 s later", 10, 7, reset, reset, true},
        {"clock set back, same values", -30, 5, reset, reset, false},
        {"clock set back, new values", -30, 6, reset, reset, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the samples of the case before would be read back, and the first reading
        // would be compared with them.
        std::filesystem::remove_all(folder);
        auto store = makeStore();
        // Limit and remaining are not compared.
        store->record(reading(start, 5, 100, 95, c.firstReset));
        // Limit goes from 100 to 200 and remaining from 95 to 1 in each case, so the cases that
        // expect one sample also show that these two do not count as a change.
        store->record(reading(start.addingTimeInterval(c.after), c.used, 200, 1, c.secondReset));

        const auto samples = store->load(account);
        ASSERT_EQ(samples.size(), c.stored ? 2u : 1u);
        if (c.stored) {
            // A new sample goes at the end whatever its time.
            EXPECT_EQ(samples.back().at, start.addingTimeInterval(c.after));
        }
        // Only the sizes are compared: reading a file sorts by time, while memory keeps the order
        // of recording, and the two differ when the clock was set back.
        EXPECT_EQ(makeStore()->load(account).size(), samples.size()) << "file and memory agree";
    }
}

// The reading's own remaining is taken as it is, even below zero. Otherwise it is limit minus
// used, never under 0: 100 - 30 gives 70, and 100 - 130 gives 0 instead of -30. Infinity minus
// infinity is not a number, which a plain comparison with 0 would not catch, and it also gives 0.
TEST_F(HistoryStoreTest, sampleDerivesRemainingFromTheLimitWhenTheReadingHasNone) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double used;
        std::optional<double> limit;
        std::optional<double> remaining;
        std::optional<double> expected;
    };
    const std::vector<Case> cases{
        {"own remaining wins", 30, 100, 12, 12},
        {"overdrawn own remaining kept", 30, 100, -5, -5},
        {"left of the limit", 30, 100, std::nullopt, 70},
        {"over the limit gives 0", 130, 100, std::nullopt, 0},
        {"not a number gives 0", inf, inf, std::nullopt, 0},
        {"no limit, no remaining", 30, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Date at = dateAt("2026-03-01T08:00:00Z");
        const HistorySample sample(reading(at, c.used, c.limit, c.remaining, at.addingTimeInterval(60)));
        EXPECT_EQ(sample, HistorySample(at, c.used, c.limit, c.expected, at.addingTimeInterval(60)));
    }
}

// The day between the two limits saves work: a file is rewritten once its oldest sample passes 91
// days, and then cut back to 90, so the usual record stays a cheap append.
TEST_F(HistoryStoreTest, fileIsTrimmedToNinetyDaysOnlyWhenItHoldsMoreThanNinetyOne) {
    const Date now = dateAt("2026-06-01T00:00:00Z");
    const auto text = [](Date at, double used) { return line(ISO8601Format::string(at), used); };
    // Midnight on 3 March. The limit for a rewrite lies one day earlier, at midnight on 2 March.
    const Date cutoff = now.addingTimeInterval(-HistoryStore::retention);

    // Exactly 91 days: appended to, nothing dropped.
    const std::string kept = text(now.addingTimeInterval(-91 * day), 1) + text(cutoff, 2);
    writeHistory(kept);
    makeStore()->record(reading(now, 3));
    // The old text comes back byte for byte with one line added, though its first sample is
    // already older than the cut-off.
    EXPECT_EQ(history(), kept + text(now, 3));

    // One second more: rewritten with the samples from the cut-off on (the one at the cut-off stays).
    writeHistory(text(now.addingTimeInterval(-91 * day - 1), 1) + text(cutoff.addingTimeInterval(-1), 2) +
                 text(cutoff, 3));
    // Loosened on purpose: the rewritten file must come out private whatever the mode of the one
    // it replaces.
    std::filesystem::permissions(file(), std::filesystem::perms(0644));
    auto store = makeStore();
    store->record(reading(now, 4));
    EXPECT_EQ(history(), text(cutoff, 3) + text(now, 4));
    EXPECT_EQ(test::fileMode(file()), 0600u);
    EXPECT_EQ(store->load(account), (std::vector<HistorySample>{{cutoff, 3}, {now, 4}}));

    // A rewrite that fails leaves the file as it was, and the new sample is still added to it.
    const std::string untrimmed = text(now.addingTimeInterval(-91 * day - 1), 1) + text(cutoff, 2);
    writeHistory(untrimmed);
    auto failing = makeStore();
    {
        // The rewrite puts its new content in place by a rename, so a failure there leaves the old
        // file intact. The scope ends before the checks, which then run without the fault.
        detail::FileFaults::ScopedFailure failure(detail::FileFaults::Stage::rename);
        failing->record(reading(now, 3));
        // Proves that the rename was reached; without it the test would also pass if no trim had
        // been tried.
        EXPECT_TRUE(failure.fired());
    }
    EXPECT_EQ(history(), untrimmed + text(now, 3));
    // Memory is trimmed even though the file is not: two samples here against three lines on disk.
    EXPECT_EQ(failing->load(account), (std::vector<HistorySample>{{cutoff, 2}, {now, 3}}));
}

TEST_F(HistoryStoreTest, readingSkipsWhatDoesNotDecodeAndSortsByTime) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<HistorySample> expected;
    };
    const Date t1 = dateAt("2026-03-01T08:00:00Z");
    const Date t2 = dateAt("2026-03-01T09:00:00Z");
    // Equal times come back as 7 then 3, so the sort has to be stable. In the mixed case 10:00 at
    // +01:00 is 09:00Z, which is t2; a null limit counts as absent and an unknown key is ignored,
    // while a fraction of a second in the date costs the line.
    const std::vector<Case> cases{
        {"damaged line between good ones",
         line("2026-03-01T08:00:00Z", 1) + "{not json\n" + line("2026-03-01T09:00:00Z", 2),
         {{t1, 1}, {t2, 2}}},
        {"out of order", line("2026-03-01T09:00:00Z", 2) + line("2026-03-01T08:00:00Z", 1), {{t1, 1}, {t2, 2}}},
        {"equal times keep file order",
         line("2026-03-01T08:00:00Z", 7) + line("2026-03-01T08:00:00Z", 3),
         {{t1, 7}, {t1, 3}}},
        {"blank lines and no final line feed",
         "\n\n" + line("2026-03-01T08:00:00Z", 1) + "\n" + R"({"at":"2026-03-01T09:00:00Z","used":2})",
         {{t1, 1}, {t2, 2}}},
        {"missing used, wrong type, fractional seconds, offset date",
         R"({"at":"2026-03-01T08:00:00Z"})"
         "\n"
         R"({"at":"2026-03-01T08:00:00Z","used":"1"})"
         "\n"
         R"({"at":"2026-03-01T08:00:00.5Z","used":1})"
         "\n"
         R"({"at":"2026-03-01T10:00:00+01:00","used":2,"limit":null,"extra":true})"
         "\n",
         {{t2, 2}}},
        {"optional fields read back",
         R"({"at":"2026-03-01T08:00:00Z","limit":10.5,"remaining":0.25,"resetsAt":"2026-03-01T09:00:00Z","used":3})",
         {{t1, 3, 10.5, 0.25, t2}}},
        {"carriage return line feed ends a line as a line feed does",
         R"({"at":"2026-03-01T08:00:00Z","used":1})"
         "\r\n"
         R"({"at":"2026-03-01T09:00:00Z","used":2})"
         "\r",
         {{t1, 1}, {t2, 2}}},
        {"a carriage return inside a line is no line end",
         R"({"at":"2026-03-01T08:00:00Z","used":1})"
         "\r"
         R"({"at":"2026-03-01T09:00:00Z","used":2})"
         "\n",
         {}},
        {"invalid UTF-8 costs its line only",
         line("2026-03-01T08:00:00Z", 1) + "\xff\n" + line("2026-03-01T09:00:00Z", 2),
         {{t1, 1}, {t2, 2}}},
        {"invalid UTF-8 inside a string", R"({"at":"2026-03-01T08:00:00Z","used":1,"note":"caf\xe9"})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the history of the case before. The new store in the next line is needed as
        // well, since a used one would answer from memory.
        writeHistory(c.text);
        EXPECT_EQ(makeStore()->load(account), c.expected);
    }
    std::filesystem::remove(file());
    EXPECT_TRUE(makeStore()->load(account).empty()) << "no file";
}

// Damage as disks, sync tools and other editors leave it. Whatever the file holds, a bad line costs
// itself alone: every good sample shows after a restart, the damaged file is kept once beside the
// history, a sample recorded afterwards survives the next restart, and the file is trimmed again.
TEST_F(HistoryStoreTest, aDamagedFileCostsOnlyItsDamagedLinesAcrossRestarts) {
    // Breaks off inside the key, as a write cut short would leave it.
    const std::string torn = R"({"at":"2026-03-01T08:05:00Z","us)";
    // A complete sample that lacks only its line feed, so it must be read and must not count as
    // damage.
    const std::string noLineFeed = R"({"at":"2026-03-01T09:00:00Z","used":2})";
    // One sample a minute from midnight, with its index as used. A thousand of them end at 16:39
    // the same day, well before the sample recorded later.
    const auto manyLines = [](std::size_t count, std::size_t damagedAt) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            std::string next = line(
                ISO8601Format::string(dateAt("2026-03-01T00:00:00Z").addingTimeInterval(60 * static_cast<double>(i))),
                static_cast<double>(i));
            if (i == damagedAt) {
                // Position 10 falls inside the year, giving 202, the bad byte, then 6. The byte is
                // never valid in UTF-8, so this one line is lost and 999 of 1000 remain.
                next.insert(10, 1, '\xff');
            }
            text += next;
        }
        return text;
    };
    // The fixed seed gives the same bytes on each run, so the expected count of 0 samples cannot
    // vary.
    const auto randomBytes = [] {
        std::mt19937 generator(57);
        std::string text(4096, '\0');
        for (char& c : text) {
            c = static_cast<char>(generator() & 0xff);
        }
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        // How many samples the first load returns. The flag after it says whether a copy and a log
        // message are expected.
        std::size_t shown;
        bool damaged;
    };
    // Two samples glued together make one undecodable line, so both are lost and the lines before
    // and after it give the 2. Carriage returns and a missing last line feed are readable, so they
    // must cause no copy.
    const std::vector<Case> cases{
        {"one bad byte among a thousand lines", manyLines(1000, 500), 999, true},
        {"carriage return line feed ends",
         R"({"at":"2026-03-01T08:00:00Z","used":1})"
         "\r\n"
         R"({"at":"2026-03-01T09:00:00Z","used":2})"
         "\r\n",
         2, false},
        {"two samples glued on one line",
         line("2026-03-01T07:00:00Z", 0) +
             R"({"at":"2026-03-01T08:00:00Z","used":1}{"at":"2026-03-01T08:30:00Z",)"
             R"("used":2})"
             "\n" +
             line("2026-03-01T09:00:00Z", 3),
         2, true},
        {"a line cut short at the end", line("2026-03-01T08:00:00Z", 1) + torn, 1, true},
        {"a last line without its line feed", line("2026-03-01T08:00:00Z", 1) + noLineFeed, 2, false},
        {"random bytes", randomBytes(), 0, true},
    };
    const Date later = dateAt("2026-03-02T12:00:00Z");
    const Date muchLater = dateAt("2026-06-15T12:00:00Z"); // more than 91 days after every sample above
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        writeHistory(c.text);
        // Lists the folder anew at each call and leaves out the history itself, so whatever else
        // the store has put there shows up.
        const auto copies = [&] {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                if (entry.path().filename() != fileName) {
                    names.push_back(entry.path().filename().string());
                }
            }
            return names;
        };

        auto first = makeStore();
        // For a damaged file this load does more than read: it saves the copy, then rewrites the
        // history with the good lines alone. The checks on later stores rest on that.
        const std::vector<HistorySample> shown = first->load(account);
        EXPECT_EQ(shown.size(), c.shown);
        const auto copied = copies();
        if (c.damaged) {
            // The damaged file is kept whole beside the history, so nothing is silently lost.
            ASSERT_EQ(copied.size(), 1u);
            // The first 36 characters are the account id without the extension. The rest of the
            // name is not fixed, so only its start is checked.
            EXPECT_TRUE(copied[0].starts_with(std::string(fileName).substr(0, 36) + ".damaged-")) << copied[0];
            EXPECT_EQ(test::fileMode(folder / copied[0]), 0600u);
            EXPECT_EQ(test::readFile(folder / copied[0]), c.text);
            // Stops here if nothing was logged, since the next check reads the first message.
            ASSERT_EQ(logger->count(), 1u);
            EXPECT_EQ(logger->messages()[0],
                      "copied a damaged history to " + copied[0] + "; its unreadable lines are left out");
        } else {
            EXPECT_TRUE(copied.empty());
            EXPECT_EQ(logger->count(), 0u);
        }
        // From here on a message would mean damage found a second time, so the count at the end of
        // the case must start from zero.
        logger->clear();
        first->record(reading(later, 100));

        // A restart shows what was shown before and the sample recorded since, each line on its own.
        auto second = makeStore();
        std::vector<HistorySample> expected = shown;
        expected.emplace_back(later, 100);
        EXPECT_EQ(second->load(account), expected);
        // The bad lines are gone from the history itself, not just passed over. If they stayed,
        // each restart would find them and make one more copy.
        EXPECT_EQ(detail::decodeHistoryFile(history()).skippedLines, 0u);

        // The history is trimmed and rewritten again, as any other.
        second->record(reading(muchLater, 200));
        // The sample from 2 March is 105 days old by now, so it goes with all the others and only
        // the new line is left.
        EXPECT_EQ(history(), line("2026-06-15T12:00:00Z", 200));
        EXPECT_EQ(makeStore()->load(account), (std::vector<HistorySample>{{muchLater, 200}}));
        EXPECT_EQ(copies().size(), c.damaged ? 1u : 0u) << "one copy, however often the history is read";
        EXPECT_EQ(logger->count(), 0u);
    }

    // Damage found again within the same second is kept beside the first copy, never over it.
    std::filesystem::remove_all(folder);
    // Both loads normally fall in one second. A copy named by the time alone would then overwrite
    // the first, so the second needs a name of its own.
    for (const std::string& text : {line("2026-03-01T08:00:00Z", 1) + "first\n", std::string("second\n")}) {
        writeHistory(text);
        // A new store each time, because one that had already read the first text would not look
        // at the second.
        makeStore()->load(account);
    }
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename() != fileName) {
            kept.push_back(test::readFile(entry.path()));
        }
    }
    // A directory is listed in no fixed order. Sorted by bytes, the s of the second text comes
    // before the opening brace of the first.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"second\n", line("2026-03-01T08:00:00Z", 1) + "first\n"}));
}

// The quick reader may refuse a line but must never read it differently from the full decoder. It
// therefore accepts just the store's own form, with fixed key order and no spaces, and returns
// nothing for the rest, leaving them to the decoder.
TEST(HistoryLine, theQuickReaderAgreesWithTheDecoderOrStepsAside) {
    JSONDecoder decoder;
    decoder.dateDecodingStrategy = JSONDecoder::DateDecodingStrategy::iso8601;
    // The numbers probe the edges: 18446744073709551617 is two more than the largest unsigned
    // 64-bit integer, 2.2250738585072011e-308 lies just under the smallest normal double, and
    // 1e400 is beyond the range of a double. A date such as 30 February has the right shape but
    // does not exist, so shape alone is not enough.
    const std::vector<std::pair<std::string, bool>> cases{
        // Lines as this store writes them: the quick reader takes them.
        {R"({"at":"2026-03-01T08:30:00Z","used":60})", true},
        {R"({"at":"2026-03-01T08:30:00Z","limit":100,"remaining":40,"resetsAt":"2026-03-02T00:00:00Z","used":60})",
         true},
        {R"({"at":"2026-03-01T08:30:00Z","remaining":-0.5,"used":1e+16})", true},
        {R"({"at":"2026-03-01T08:30:00Z","used":0.1})", true},
        {R"({"at":"2026-03-01T08:30:00Z","used":-0.0})", true},
        {R"({"at":"2026-03-01T08:30:00Z","used":18446744073709551617})", true},
        {R"({"at":"2026-03-01T08:30:00Z","used":2.2250738585072011e-308})", true},
        // Anything else goes to the decoder, whether it then reads or not.
        {R"({"at":"2026-03-01T08:30:00Z","used":-0})", false},
        {R"({"used":60,"at":"2026-03-01T08:30:00Z"})", false},
        {R"({ "at":"2026-03-01T08:30:00Z","used":60})", false},
        {R"({"at":"2026-03-01T08:30:00Z","used":60,"x":1})", false},
        {R"({"at":"2026-03-01T08:30:00Z","used":60} )", false},
        {R"({"at":"2026-03-01T08:30:00+00:00","used":60})", false},
        {R"({"at":"2026-02-30T08:30:00Z","used":60})", false},
        {R"({"at":"2026-03-01T08:30:00Z","used":060})", false},
        {R"({"at":"2026-03-01T08:30:00Z","used":1.})", false},
        {R"({"at":"2026-03-01T08:30:00Z","used":.5})", false},
        {R"({"at":"2026-03-01T08:30:00Z","used":1e})", false},
        {R"({"at":"2026-03-01T08:30:00Z","used":1e400})", false},
        {R"({"at":"2026-03-01T08:30:00Z","used":inf})", false},
        {R"({"at":"2026-03-01T08:30:00Z","used":+1})", false},
        {R"({"at":"2026-03-01T08:30:00Z","used":"1"})", false},
        {R"({"at":"2026-03-01T08:30:00Z","limit":null,"used":1})", false},
        {R"({"at":"2026-03-01T08:30:00Z","used":1)", false},
    };
    for (const auto& [text, quick] : cases) {
        SCOPED_TRACE(text);
        const auto fast = detail::decodeCanonicalHistoryLine(text);
        ASSERT_EQ(fast.has_value(), quick);
        // Refused lines are not passed to the decoder here, as several of them are not valid JSON.
        if (fast) {
            const auto full = decoder.decode<HistorySample>(text);
            EXPECT_EQ(*fast, full);
            // Minus zero equals zero, so the comparison above would not notice a lost sign.
            EXPECT_EQ(std::signbit(fast->used), std::signbit(full.used));
        }
    }
}

TEST_F(HistoryStoreTest, aLastLineWithoutItsLineFeedIsKeptAndTheNextSampleStartsOnItsOwnLine) {
    const std::string good = line("2026-03-01T08:00:00Z", 1);
    const std::string last = R"({"at":"2026-03-01T08:05:00Z","used":2})";
    writeHistory(good + last);
    auto store = makeStore();
    // The load comes first so that the store knows the history before it appends; the unfinished
    // last line already counts as a sample.
    EXPECT_EQ(store->load(account).size(), 2u);

    store->record(reading(dateAt("2026-03-01T09:00:00Z"), 3));

    // The missing line feed is written ahead of the new sample and the old bytes stay as they
    // were. Without it two objects would share a line, and the next restart would lose both.
    EXPECT_EQ(history(), good + last + "\n" + line("2026-03-01T09:00:00Z", 3));
    EXPECT_EQ(makeStore()->load(account).size(), 3u);
    // A missing line feed is no damage, so no copy is made and nothing is reported.
    EXPECT_EQ(logger->count(), 0u);
}

TEST_F(HistoryStoreTest, aFileThatWasNotReadWholeIsNeverReplaced) {
    using Stage = detail::FileFaults::Stage;
    const Date now = dateAt("2026-06-01T00:00:00Z");
    // A damaged file whose copy cannot be made stays as it is; its samples are still on disk and
    // must survive a trim.
    const std::string damaged = line("2026-01-01T00:00:00Z", 1) + "caf\xe9\n";
    writeHistory(damaged);
    auto store = makeStore();
    {
        // Makes the copy fail while the history itself is still read: one good sample comes back.
        // With no copy in place, the store must not rewrite the file, as that would destroy the
        // only record of the bad line.
        detail::FileFaults::ScopedFailure failure(Stage::open);
        EXPECT_EQ(store->load(account).size(), 1u);
        EXPECT_TRUE(failure.fired());
    }
    // 100 days before 1 June is 21 February. The fault has ended, so this and the next sample can
    // be appended normally.
    store->record(reading(now.addingTimeInterval(-100 * day), 5));
    store->record(reading(now, 6)); // more than 91 days after the first sample in memory: a trim

    // The trim that falls due here is left out on disk: all three samples and the bad line are
    // still there, and the new ones were only added.
    EXPECT_EQ(history(), damaged + line("2026-02-21T00:00:00Z", 5) + line("2026-06-01T00:00:00Z", 6));
    // Memory is trimmed all the same, to the one sample inside the 90 days.
    EXPECT_EQ(store->load(account), (std::vector<HistorySample>{{now, 6}}));
    // The failed copy is reported once; the two appends that follow it succeed and add nothing.
    ASSERT_EQ(logger->count(), 1u);
    EXPECT_TRUE(logger->messages()[0].starts_with("could not keep a copy of a damaged history: "))
        << logger->messages()[0];
    logger->clear();

    // A history path that cannot be read at all: nothing replaces it, the failure is logged, and the
    // samples stay in memory.
    std::filesystem::remove(file());
    // A directory under the history's name can be neither read as a file nor appended to.
    std::filesystem::create_directory(file());
    // If the directory were removed and made again, this child would be gone, so finding it later
    // shows that nothing was replaced.
    std::filesystem::create_directory(file() / "keep");
    auto other = makeStore();
    other->record(reading(now.addingTimeInterval(-100 * day), 5));
    other->record(reading(now, 6));
    EXPECT_TRUE(std::filesystem::is_directory(file() / "keep"));
    // The older sample is trimmed from memory although neither of the two ever reached the disk.
    EXPECT_EQ(other->load(account).size(), 1u);
    const auto warnings = logger->lines(LogLevel::warning);
    // One for each record, so a failure is neither passed over the second time nor reported twice.
    ASSERT_EQ(warnings.size(), 2u);
    for (const auto& warning : warnings) {
        EXPECT_EQ(warning.category, "history");
        EXPECT_TRUE(warning.message.starts_with("could not append history: ")) << warning.message;
    }
}

TEST_F(HistoryStoreTest, writeAndAppendFailuresAreLoggedAndTheSamplesStayInMemory) {
    using Stage = detail::FileFaults::Stage;
    const Date start = dateAt("2026-03-01T08:00:00Z");
    auto store = makeStore();
    {
        // A history that does not exist yet is created whole and put in place by a rename, not by
        // an append, so this is the stage that has to fail.
        detail::FileFaults::ScopedFailure failure(Stage::rename);
        store->record(reading(start, 1));
        EXPECT_TRUE(failure.fired());
    }
    // A failed creation leaves no partial file under the final name.
    EXPECT_FALSE(std::filesystem::exists(file()));
    ASSERT_EQ(logger->count(), 1u);
    EXPECT_TRUE(logger->messages()[0].starts_with("could not write history: ")) << logger->messages()[0];

    // The file is missing, so the next sample recreates it with both.
    store->record(reading(start.addingTimeInterval(600), 2));
    EXPECT_EQ(history(), line("2026-03-01T08:00:00Z", 1) + line("2026-03-01T08:10:00Z", 2));

    {
        // The file exists now, so the next sample takes the append path and the fault has to sit
        // at that stage instead.
        detail::FileFaults::ScopedFailure failure(Stage::append);
        store->record(reading(start.addingTimeInterval(1200), 3));
        EXPECT_TRUE(failure.fired());
    }
    ASSERT_EQ(logger->count(), 2u);
    EXPECT_TRUE(logger->messages()[1].starts_with("could not append history: ")) << logger->messages()[1];
    // Memory has the third sample, the file does not. A restart at this point would show two.
    EXPECT_EQ(store->load(account).size(), 3u);
    EXPECT_EQ(makeStore()->load(account).size(), 2u);

    // A file deleted behind the store's back is recreated from memory, with every sample it holds.
    std::filesystem::remove(file());
    store->record(reading(start.addingTimeInterval(1800), 4));
    // All four are there, including the one whose append failed, because the file is rebuilt from
    // memory and not from what it last held.
    EXPECT_EQ(makeStore()->load(account).size(), 4u);
}

// A failed write is otherwise reported through the logger, so that path has to cope with a null
// one and still keep the sample.
TEST_F(HistoryStoreTest, aStoreWithoutALoggerStillSurvivesAFailedWrite) {
    HistoryStore store(folder, nullptr);
    detail::FileFaults::ScopedFailure failure(detail::FileFaults::Stage::rename);
    store.record(reading(dateAt("2026-03-01T08:00:00Z"), 1));
    EXPECT_TRUE(failure.fired());
    EXPECT_EQ(store.load(account).size(), 1u);
}

TEST_F(HistoryStoreTest, aSampleJSONCannotHoldStaysInMemoryOnly) {
    const Date start = dateAt("2026-03-01T08:00:00Z");
    auto store = makeStore();
    store->record(reading(start, 1));
    // JSON has no form for a value that is not a number, so this sample gets no line. It must not
    // stop the next one from being written.
    store->record(reading(start.addingTimeInterval(600), std::nan("")));
    store->record(reading(start.addingTimeInterval(1200), 3));

    EXPECT_EQ(history(), line("2026-03-01T08:00:00Z", 1) + line("2026-03-01T08:20:00Z", 3));
    // Only the count is compared, since a value that is not a number does not even equal itself.
    EXPECT_EQ(store->load(account).size(), 3u);
    // Leaving the sample out of the file is expected behaviour and is not reported as a failure.
    EXPECT_EQ(logger->count(), 0u);
}

TEST_F(HistoryStoreTest, clearForgetsTheAccountAndDeletesItsFile) {
    auto store = makeStore();
    store->clear(account); // no file yet: nothing happens, nothing is logged
    store->record(reading(dateAt("2026-03-01T08:00:00Z"), 1));
    ASSERT_TRUE(std::filesystem::exists(file()));

    // Memory is the history once read: a change on disk is not seen until the account is cleared.
    test::writeFile(file(), line("2026-03-01T07:00:00Z", 9) + history());
    EXPECT_EQ(store->load(account).size(), 1u);

    store->clear(account);
    EXPECT_FALSE(std::filesystem::exists(file()));
    // With memory emptied this load goes back to the disk. It would return samples if either the
    // memory or the file had been left.
    EXPECT_TRUE(store->load(account).empty());
    EXPECT_EQ(logger->count(), 0u);
}

// A damaged file's copy holds the account's readings as much as its history does, so it goes when
// the account goes; the files of an account whose id differs only in its last digit stay, and so
// does anything else in the folder.
TEST_F(HistoryStoreTest, removingAnAccountRemovesItsDamagedCopiesAndNoOtherAccountsFiles) {
    // Shares the first 35 of 36 characters with the account, so a match on anything less than the
    // whole id would delete the wrong files.
    const UUID neighbour = *UUID::fromString("6F9619FF-8B86-D011-B42D-00C04FC964F0");
    const std::string neighbourID = neighbour.lowercaseString();
    const std::string id = account.lowercaseString();
    // A set, because directory order is not fixed and only the presence of names matters.
    const auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            found.insert(entry.path().filename().string());
        }
        return found;
    };
    // Leaves two files for the given account: its history with the one good line, and the copy
    // with both lines.
    const auto damage = [&](const UUID& whose) {
        createPrivateDirectories(folder);
        test::writeFile(folder / (whose.lowercaseString() + ".jsonl"), line("2026-03-01T08:00:00Z", 1) + "caf\xe9\n");
        makeStore()->load(whose); // keeps a copy and rewrites the file
    };
    // A failed assertion in here ends only this lambda; the test goes on after the call.
    const auto setUp = [&] {
        std::filesystem::remove_all(folder);
        damage(account);
        damage(neighbour);
        // A copy made by an earlier run in the same second, and one left by another account that
        // has since gone.
        test::writeFile(folder / (id + ".damaged-2026-03-01T08-00-00Z-2.jsonl"), "old\n");
        test::writeFile(folder / "0a000000-0000-4000-8000-000000000000.damaged-2026-01-01T00-00-00Z.jsonl", "old\n");
        test::writeFile(folder / "notes.txt", "mine\n");
        // Starts with the account's id and even its history's full name, but has an ending the
        // store does not use, so it must survive.
        test::writeFile(folder / (id + ".jsonl.bak"), "mine too\n");
        // Two for each of the two damaged accounts, then the four files written by hand.
        ASSERT_EQ(names().size(), 8u);
    };

    setUp();
    // The copy's name depends on when the test runs, so it is looked up by its prefix instead of
    // being written out.
    std::string neighbourCopy;
    for (const std::string& name : names()) {
        if (name.starts_with(neighbourID + ".damaged-")) {
            neighbourCopy = name;
        }
    }
    // Has read nothing yet, so the files to delete must be found by looking in the folder, not
    // from what is in memory.
    auto store = makeStore();
    store->clear(account);
    EXPECT_EQ(names(),
              (std::set<std::string>{"notes.txt", id + ".jsonl.bak", neighbourID + ".jsonl", neighbourCopy,
                                     "0a000000-0000-4000-8000-000000000000.damaged-2026-01-01T00-00-00Z.jsonl"}));
    // The neighbour's history is still readable and not merely present.
    EXPECT_EQ(store->load(neighbour).size(), 1u);

    // A reset leaves no account's file, also of accounts no longer known, and nothing else is touched.
    setUp();
    store = makeStore();
    // Fills memory for one account, so the check after the reset can tell whether memory was
    // emptied. The other accounts stay unread, yet their files must go too.
    EXPECT_EQ(store->load(account).size(), 1u);
    store->clearAll();
    EXPECT_EQ(names(), (std::set<std::string>{"notes.txt", id + ".jsonl.bak"}));
    EXPECT_TRUE(store->load(account).empty()) << "memory is cleared with the files";

    // A folder that does not exist yet: nothing to do, nothing thrown.
    std::filesystem::remove_all(folder);
    makeStore()->clear(account);
    makeStore()->clearAll();
}

TEST_F(HistoryStoreTest, csvHasAHeaderAndOneLinePerSample) {
    auto store = makeStore();
    // An account without samples still gives the header, so the export is never an empty text.
    EXPECT_EQ(store->csv(account), "at,used,limit,remaining,resets_at\n");

    store->record(reading(dateAt("2026-03-01T08:30:00Z"), 42));
    // No remaining is given, so the export shows the derived one: 1250 - 0.5 = 1249.5.
    store->record(reading(dateAt("2026-03-01T09:30:00Z"), 0.5, 1250, std::nullopt, dateAt("2026-04-01T00:00:00Z")));
    // The reading's own remaining is exported although there is no limit, and stays negative.
    store->record(reading(dateAt("2026-03-01T10:30:00Z"), 1e16, std::nullopt, -3.25));
    // Round figures, whose shortest form would be an exponent, are whole values like any other.
    store->record(reading(dateAt("2026-03-01T11:30:00Z"), 100000, 2e6, std::nullopt));
    EXPECT_EQ(store->csv(account), "at,used,limit,remaining,resets_at\n"
                                   "2026-03-01T08:30:00Z,42.0,,,\n"
                                   "2026-03-01T09:30:00Z,0.5,1250.0,1249.5,2026-04-01T00:00:00Z\n"
                                   "2026-03-01T10:30:00Z,1e+16,,-3.25,\n"
                                   "2026-03-01T11:30:00Z,100000.0,2000000.0,1900000.0,\n");
}

} // namespace
} // namespace tw
