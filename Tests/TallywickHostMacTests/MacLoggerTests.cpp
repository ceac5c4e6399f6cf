// The application logger against a private home folder: the line form, the three destinations,
// level filtering, the ring, the file's permissions and emptying, and redaction.
#include "MacLogger.hpp"

#include "Foundation/FileManager.hpp"

#include "Foundation/Clock.hpp"
#include "Support/CommaLocale.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <syslog.h>
#include <thread>
#include <utility>
#include <vector>

namespace tw::test {
namespace {

// The fixture takes the type's name so the suite reads as the type; the logger itself is
// spelled tw::MacLogger below.

// Local time is UTC for these tests, whatever the machine says.
class ScopedUTC {
public:
    // TZ belongs to the whole process, so the old value is kept and put back by the destructor.
    ScopedUTC() {
        if (const char* old = std::getenv("TZ")) {
            previous_ = old;
        }
        setenv("TZ", "UTC", 1);
        // The C library keeps its own copy of the time zone, and tzset makes it read the changed
        // variable. The destructor needs the same call after restoring.
        tzset();
    }
    ~ScopedUTC() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Empty when TZ was not set at all, which is different from set to an empty text. The
    // destructor then removes the variable instead of setting it.
    std::optional<std::string> previous_;
};

struct SystemLogRecorder {
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> entries;

    // The returned function holds a pointer to this recorder, so the recorder has to outlive the
    // logger that gets it and must not move. The tests create it before the logger for that
    // reason.
    tw::MacLogger::SystemLog sink() {
        return [this](int priority, std::string_view message) {
            // Needed by the test that logs from several threads at once.
            std::lock_guard lock(mutex);
            entries.emplace_back(priority, std::string(message));
        };
    }
};

// Inside this namespace the bare name means the fixture, so the logger always needs its tw::
// prefix here.
class MacLogger : public ::testing::Test {
protected:
    // 2024-03-05 07:08:09.0456 UTC
    static constexpr double pinned = 1709622489.0456;

    // HOME is the only variable passed, so settings of the machine cannot move the log file out of
    // the temporary folder.
    Environment environment() const { return {{"HOME", home.path().string()}}; }
    std::filesystem::path logFile() const { return home.path() / ".config" / "tallywick" / "tallywick.log"; }
    // A file that does not exist reads as empty text. A test that cares about the difference
    // checks for existence itself.
    std::string fileText() const { return std::filesystem::exists(logFile()) ? readFile(logFile()) : ""; }
    // The logger is built directly in the caller's variable, so this works without moving or
    // copying it.
    tw::MacLogger make(std::size_t capacity = 500, LogLevel minimum = LogLevel::info) {
        return tw::MacLogger(capacity, minimum, environment(), systemLog.sink());
    }

    ScopedUTC utc;
    TempDirectory home;
    SystemLogRecorder systemLog;
    // With the clock pinned, each line of a test starts with 07:08:09.045. The fourth decimal of
    // .0456 is cut off.
    Clock::ScopedOverride clock{Date::fromTimeIntervalSince1970(pinned)};
};

TEST_F(MacLogger, lineFormAndDestinations) {
    auto logger = make();
    EXPECT_EQ(logger.logFilePath(), logFile());

    struct Case {
        LogLevel level;
        std::string line;
        int priority;
    };
    // Warnings and errors share the priority LOG_ERR, so the system log alone does not tell them
    // apart.
    const std::vector<Case> cases{
        {LogLevel::info, "07:08:09.045 [info] refresh: message", LOG_INFO},
        {LogLevel::warning, "07:08:09.045 [warn] refresh: message", LOG_ERR},
        {LogLevel::error, "07:08:09.045 [error] refresh: message", LOG_ERR},
    };
    std::string expectedFile;
    std::string expectedRing;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].line);
        logger.log(cases[i].level, "refresh", "message");
        expectedFile += cases[i].line + "\n";
        // The file ends each line with a newline, while the ring puts newlines only between lines.
        // The two expected texts therefore differ by the last character.
        expectedRing += (i ? "\n" : "") + cases[i].line;
        // The system log gets the bare message, without time, level or category.
        EXPECT_EQ(systemLog.entries.back(), std::make_pair(cases[i].priority, std::string("message")));
    }
    EXPECT_EQ(logger.debugLog(), expectedRing);
    EXPECT_EQ(fileText(), expectedFile);
}

TEST_F(MacLogger, linesBelowTheMinimumGoNowhere) {
    auto logger = make(500, LogLevel::info);
    logger.debug("fetch", "hidden");
    EXPECT_EQ(logger.debugLog(), "");
    EXPECT_TRUE(systemLog.entries.empty());
    // Creating a logger does not create the file. The first line that passes the filter does.
    EXPECT_FALSE(std::filesystem::exists(logFile()));

    logger.setMinimumLevel(LogLevel::debug);
    logger.debug("fetch", "shown");
    EXPECT_EQ(logger.debugLog(), "07:08:09.045 [debug] fetch: shown");
    EXPECT_EQ(fileText(), "07:08:09.045 [debug] fetch: shown\n");
    // Still one entry: lowering the minimum lets later lines through but does not bring back the
    // one dropped before.
    ASSERT_EQ(systemLog.entries.size(), 1u);
    EXPECT_EQ(systemLog.entries[0], std::make_pair(LOG_DEBUG, std::string("shown")));

    logger.setMinimumLevel(LogLevel::error);
    logger.warning("fetch", "dropped");
    EXPECT_EQ(systemLog.entries.size(), 1u);
}

TEST_F(MacLogger, messagesAreScrubbedEverywhere) {
    auto logger = make();
    // Only the value of api_key is replaced. The parameter after it and the rest of the address
    // stay readable.
    logger.warning("http", "GET https://api.example.com/v1?api_key=SECRET123&day=1 failed");
    const std::string scrubbed = "GET https://api.example.com/v1?api_key=<redacted>&day=1 failed";
    EXPECT_EQ(logger.debugLog(), "07:08:09.045 [warn] http: " + scrubbed);
    EXPECT_EQ(fileText().find("SECRET123"), std::string::npos);
    EXPECT_NE(fileText().find(scrubbed), std::string::npos);
    EXPECT_EQ(systemLog.entries.at(0).second, scrubbed);
}

TEST_F(MacLogger, ringKeepsTheNewestLines) {
    struct Case {
        std::size_t capacity;
        int lines;
        std::string first;
        std::size_t kept;
    };
    for (const auto& c : std::vector<Case>{{500, 501, "line 2", 500}, {3, 3, "line 1", 3}, {0, 4, "", 0}}) {
        SCOPED_TRACE(c.capacity);
        // A new folder and recorder for each row let the line counts below start from zero.
        TempDirectory otherHome;
        SystemLogRecorder recorder;
        tw::MacLogger logger(c.capacity, LogLevel::info, Environment{{"HOME", otherHome.path().string()}},
                             recorder.sink());
        for (int i = 1; i <= c.lines; ++i) {
            logger.info("refresh", "line " + std::to_string(i));
        }
        const std::string ring = logger.debugLog();
        if (c.kept == 0) {
            EXPECT_EQ(ring, "");
        } else {
            EXPECT_TRUE(ring.starts_with("07:08:09.045 [info] refresh: " + c.first)) << ring.substr(0, 60);
            // Newlines stand only between lines, so 500 kept lines contain 499 of them.
            EXPECT_EQ(static_cast<std::size_t>(std::count(ring.begin(), ring.end(), '\n')), c.kept - 1);
            EXPECT_FALSE(ring.ends_with("\n"));
        }
        // The file and the system log get every line whatever the ring keeps.
        const std::string file = readFile(otherHome.path() / ".config/tallywick/tallywick.log");
        EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), c.lines);
        EXPECT_EQ(recorder.entries.size(), static_cast<std::size_t>(c.lines));
    }
}

TEST_F(MacLogger, createsAPrivateFolderAndFile) {
    auto logger = make();
    logger.info("config", "first");
    // Mode 0700 on the folder and 0600 on the file leave access to the owner alone.
    EXPECT_EQ(fileMode(logFile().parent_path()), 0700u);
    EXPECT_EQ(fileMode(logFile()), 0600u);
}

TEST_F(MacLogger, emptiesTheFileOncePastTheLimit) {
    const std::string line = "07:08:09.045 [info] history: next\n";
    struct Case {
        std::size_t existing; // bytes already in the file at start
        bool emptiedByFirstLine;
    };
    // Size is tested before a line is written, and only a size above the limit empties the file.
    // At 524289 the first line empties it. At 524288 the first line is appended, giving 524322
    // with its 34 bytes, and the second empties it. A file of 1000 bytes grows to 1034 and then
    // 1068.
    for (const auto& c : std::vector<Case>{{524289, true}, {524288, false}, {1000, false}}) {
        SCOPED_TRACE(c.existing);
        TempDirectory otherHome;
        const auto path = otherHome.path() / ".config/tallywick/tallywick.log";
        std::filesystem::create_directories(path.parent_path());
        // The filler ends in a newline. Without it the logger would first end the cut line, and
        // the sizes below would be one byte too small.
        writeFile(path, std::string(c.existing - 1, 'x') + "\n");
        SystemLogRecorder recorder;
        tw::MacLogger logger(500, LogLevel::info, Environment{{"HOME", otherHome.path().string()}}, recorder.sink());

        logger.info("history", "next");
        const std::string afterFirst = readFile(path);
        if (c.emptiedByFirstLine) {
            // The file is emptied before the new line is written, so that line survives as the
            // only content.
            EXPECT_EQ(afterFirst, line);
            continue;
        }
        EXPECT_EQ(afterFirst.size(), c.existing + line.size());
        // The count now stands above the limit only when the file started at it.
        logger.info("history", "next");
        const std::string afterSecond = readFile(path);
        if (c.existing + line.size() > tw::MacLogger::maximumFileBytes) {
            EXPECT_EQ(afterSecond, line);
        } else {
            EXPECT_EQ(afterSecond.size(), c.existing + 2 * line.size());
        }
    }
}

// A file-size limit makes the kernel accept only part of a write, as a disk that fills up does.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        // Writing at the limit raises SIGXFSZ, which ends the process by default. Ignoring it
        // turns this into a failed write, and it has to happen before the limit is set.
        previousAction_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit changes. Lowering the hard limit as well could not be undone without
        // privileges.
        const struct rlimit limit { bytes, previous_.rlim_max };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse order, so the signal stays ignored for as long as the limit is in force.
    // Both settings apply to the whole process.
    ~ScopedFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousAction_);
    }
    // A copy would restore the limit and the signal action a second time.
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    struct rlimit previous_ {};
    void (*previousAction_)(int) = SIG_DFL;
};

TEST_F(MacLogger, aLineCutShortIsEndedBeforeTheNextOne) {
    // Left by an earlier run that stopped in the middle of a line.
    std::filesystem::create_directories(logFile().parent_path());
    writeFile(logFile(), "07:08:09.045 [info] fetch: cut");
    auto logger = make();
    logger.info("fetch", "first");
    std::string expected = "07:08:09.045 [info] fetch: cut\n07:08:09.045 [info] fetch: first\n";
    EXPECT_EQ(fileText(), expected);

    // This run's own write stops part-way; the line after it still starts on a line of its own.
    {
        // The limit leaves room for exactly ten more bytes, so "07:08:09.0" is all that reaches
        // the file.
        const ScopedFileSizeLimit limit(expected.size() + 10);
        logger.info("fetch", "second");
    }
    expected += "07:08:09.0";
    EXPECT_EQ(fileText(), expected);
    logger.info("fetch", "third");
    // The newline that ends the cut line comes first, then the whole new line. The part that was
    // lost is not written again.
    expected += "\n07:08:09.045 [info] fetch: third\n";
    EXPECT_EQ(fileText(), expected);
    // After a complete line no extra newline is added, so the repair happens once and leaves no
    // blank lines.
    logger.info("fetch", "fourth");
    EXPECT_EQ(fileText(), expected + "07:08:09.045 [info] fetch: fourth\n");
}

TEST_F(MacLogger, concurrentLinesNeverInterleave) {
    // The ring has room for 10000 lines and the workers write 1600, so nothing is dropped and it
    // can be compared with the whole file.
    auto logger = make(10000);
    constexpr int threads = 8;
    constexpr int perThread = 200;
    {
        // Leaving this block destroys the threads, which joins them. The file is therefore read
        // only after the last line has been logged.
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            // The worker number is captured by value, because the loop changes it while earlier
            // threads are still running.
            workers.emplace_back([&logger, t] {
                for (int i = 0; i < perThread; ++i) {
                    logger.info("fetch", "worker " + std::to_string(t) + " line " + std::to_string(i));
                }
            });
        }
    }
    const std::string file = fileText();
    std::size_t start = 0;
    int count = 0;
    while (start < file.size()) {
        const auto end = file.find('\n', start);
        // The last line needs its newline too; a missing one would mean a write that was cut
        // short.
        ASSERT_NE(end, std::string::npos);
        const std::string one = file.substr(start, end - start);
        EXPECT_TRUE(one.starts_with("07:08:09.045 [info] fetch: worker ")) << one;
        start = end + 1;
        ++count;
    }
    EXPECT_EQ(count, threads * perThread);
    // Ring and file hold the same lines in the same order.
    std::string ring = logger.debugLog() + "\n";
    // Equal order means that two threads cannot enter the ring in one order and the file in the
    // other.
    EXPECT_EQ(ring, file);
}

TEST_F(MacLogger, timestampIsFixedWidthLocalTime) {
    struct Case {
        double seconds;
        std::string text;
    };
    const std::vector<Case> cases{
        {1709622489.0456, "07:08:09.045"},
        {1709643600.9999, "13:00:00.999"}, // milliseconds are cut, not rounded up into the next second
        {1709683199.5, "23:59:59.500"},
        {0, "00:00:00.000"},
    };
    // Kept as a function so that the same table can run twice, the second time under a locale with
    // a decimal comma. The text must keep its point there.
    auto check = [&cases] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(tw::detail::logTimestamp(c.seconds), c.text);
        }
    };
    check();
    // Where no such locale is installed, the second pass is skipped and the test rests on the
    // first.
    if (!CommaLocale::unavailableReason()) {
        CommaLocale::run(check);
    }
}

TEST_F(MacLogger, defaultFileLiesInTheConfigurationFolder) {
    const struct {
        const char* name;
        tw::Environment environment;
        const char* expected;
    } cases[] = {
        {"override", {{"HOME", "/home/someone"}, {"TALLYWICK_CONFIG_DIR", "/elsewhere"}}, "/elsewhere/tallywick.log"},
        {"moved configuration home",
         {{"HOME", "/home/someone"}, {"XDG_CONFIG_HOME", "/data/conf"}, {"TALLYWICK_CONFIG_DIR", ""}},
         "/data/conf/tallywick/tallywick.log"},
        {"relative configuration home ignored",
         {{"HOME", "/home/someone"}, {"XDG_CONFIG_HOME", "conf"}},
         "/home/someone/.config/tallywick/tallywick.log"},
        {"home only", {{"HOME", "/home/someone"}}, "/home/someone/.config/tallywick/tallywick.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tw::MacLogger::defaultFileURL(c.environment), std::filesystem::path(c.expected));
        // The log and the configuration always lie together.
        EXPECT_EQ(tw::MacLogger::defaultFileURL(c.environment).parent_path(),
                  tw::configurationDirectory(c.environment));
    }
    // An empty HOME counts as absent: the account's home folder is used, never a relative path.
    const auto fallback = tw::MacLogger::defaultFileURL({{"HOME", ""}});
    // An empty path is accepted as the answer when no home folder can be found, so the checks
    // apply only to a path that was given.
    if (!fallback.empty()) {
        EXPECT_TRUE(fallback.is_absolute()) << fallback;
        EXPECT_EQ(fallback.filename(), "tallywick.log");
    }
}

} // namespace
} // namespace tw::test
