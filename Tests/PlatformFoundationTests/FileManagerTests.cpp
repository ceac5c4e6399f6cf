/*
 * Exercises the file helpers against a real file system, with a fresh temporary folder for each
 * scenario. Most tests plant files, call one helper, and then compare contents, permission bits
 * and the folder listing, so that leftovers show up as well as wrong results. Modes are checked
 * under a pinned umask, which is process-wide state and is restored at scope end. Failures come
 * either from real obstacles, such as a missing parent or a FIFO, or from a scoped fault that
 * makes a chosen stage fail; both are caught as FileError and judged by their errno value.
 */
#include "Foundation/FileManager.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tw {
namespace {

using Stage = detail::FileFaults::Stage;
using test::fileMode;
using test::readFile;
using test::TempDirectory;

// Sets the process umask for a test and puts the old one back.
class ScopedUmask {
public:
    // The umask call sets the new mask and returns the old one, so this single call both installs
    // and saves. The mask belongs to the process, so threads creating files meanwhile would see it
    // too.
    explicit ScopedUmask(mode_t mask)
        : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }

private:
    mode_t previous_;
};

// Lists bare names, hidden ones included, without descending into subfolders. Comparing the whole
// set is what reveals a forgotten temporary file.
std::set<std::string> entries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Runs the callable and hands back the FileError it throws, so a test can inspect the code and
// message. Any other exception type passes through and fails the test by itself.
template <class Fn> FileError fileErrorOf(Fn fn) {
    try {
        fn();
    } catch (const FileError& error) {
        return error;
    }
    // ADD_FAILURE records the failure but does not return, and the fatal assertions cannot be used
    // in a function with a result, so a placeholder error has to follow.
    ADD_FAILURE() << "no FileError thrown";
    return FileError("", {}, 0);
}

TEST(FileManager, writeAtomicallyGivesExactlyTheRequestedModeWhateverTheUmask) {
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    // Under umask 077 a file simply created with 0644 would end up as 0644 & ~077 = 0600, so that
    // row fails unless the mode is set independently of the umask. The rows with umask 0 catch a
    // mode that comes out too wide.
    for (const Case& c : {Case{0, 0600}, Case{0, 0644}, Case{077, 0644}, Case{022, 0600}}) {
        SCOPED_TRACE(testing::Message() << std::oct << c.umask << " " << c.mode);
        TempDirectory dir;
        ScopedUmask umask(c.umask);
        writeAtomically(dir / "config.json", "{}", c.mode);
        EXPECT_EQ(fileMode(dir / "config.json"), c.mode);
        EXPECT_EQ(dir.read("config.json"), "{}");
    }
}

TEST(FileManager, writeAtomicallyReplacesContentsAndModeLeavingNoTemporaryFile) {
    TempDirectory dir;
    ScopedUmask umask(0);
    // The old text is far longer than the new one, so writing over it without replacing it would
    // leave a tail of x behind.
    dir.write("history.json", std::string(10000, 'x'));
    ::chmod((dir / "history.json").c_str(), 0666);
    // No mode is passed, so the default of 0600 applies; the 0666 of the replaced file must not
    // carry over.
    writeAtomically(dir / "history.json", "new");
    EXPECT_EQ(dir.read("history.json"), "new");
    EXPECT_EQ(fileMode(dir / "history.json"), 0600u);
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"history.json"});

    // Empty contents are a valid save and still produce a file.
    writeAtomically(dir / "empty", "");
    EXPECT_EQ(dir.read("empty"), "");
}

TEST(FileManager, failedWriteAtAnyStageKeepsTheOldFileAndLeavesNothingBehind) {
    const std::string old = "{\"accounts\":[1,2,3]}\n";
    // Each stage leaves a different state to clean up: after a failed open there may be no
    // temporary file yet, while a failed rename comes after it has been fully written.
    for (const Stage stage : {Stage::open, Stage::write, Stage::fsync, Stage::rename}) {
        SCOPED_TRACE(static_cast<int>(stage));
        TempDirectory dir;
        dir.write("config.json", old);
        // The fault object lives until the end of the loop body, so it is still in scope during
        // the second save below.
        detail::FileFaults::ScopedFailure failure(stage);
        const FileError error = fileErrorOf([&] { writeAtomically(dir / "config.json", "SECRET-CONTENTS"); });
        // Proves that the save really reached this stage; without it, an error from somewhere else
        // could pass for the planted one.
        EXPECT_TRUE(failure.fired());
        EXPECT_EQ(error.errorCode(), EIO);
        const std::string message = error.what();
        // The message has to name the target file for the user, but must not quote the contents,
        // since messages can end up in logs.
        EXPECT_NE(message.find((dir / "config.json").string()), std::string::npos) << message;
        EXPECT_EQ(message.find("SECRET"), std::string::npos) << message;
        EXPECT_EQ(dir.read("config.json"), old);
        // The listing must hold the target alone, which shows that the temporary file was removed
        // on the error path.
        EXPECT_EQ(entries(dir.path()), std::set<std::string>{"config.json"});

        // The seam fires once: the next save goes through.
        writeAtomically(dir / "config.json", "next");
        EXPECT_EQ(dir.read("config.json"), "next");
    }
}

TEST(FileManager, writeAtomicallyReportsRealFailures) {
    TempDirectory dir;
    // The parent folder is not created on demand; a missing one is reported as ENOENT.
    EXPECT_EQ(fileErrorOf([&] { writeAtomically(dir / "missing" / "config.json", "x"); }).errorCode(), ENOENT);
    std::filesystem::create_directory(dir / "folder");
    // A folder stands where the file should go. Only a non-zero code is required, because the
    // exact errno is left open here; the folder must survive and no temporary may stay beside it.
    EXPECT_NE(fileErrorOf([&] { writeAtomically(dir / "folder", "x"); }).errorCode(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"folder"});
    // Root is not held back by permission bits, so EACCES can be expected only for other users.
    // Mode 0500 allows listing and entering the folder but not creating a file in it.
    if (::geteuid() != 0) {
        std::filesystem::create_directory(dir / "locked");
        ::chmod((dir / "locked").c_str(), 0500);
        EXPECT_EQ(fileErrorOf([&] { writeAtomically(dir / "locked" / "f", "x"); }).errorCode(), EACCES);
    }
}

// Sets a file's modification time `seconds` into the past without following a link.
void age(const std::filesystem::path& path, long seconds) {
    timespec times[2]{};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    // The second entry is the modification time; the first, the access time, is aged along with
    // it.
    times[1] = times[0];
    // A fatal assertion in a helper returns only from the helper, so the calling test goes on
    // after a failure here.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(FileManager, removeStaleTemporariesTakesOnlyOldLeftoversOfThatFile) {
    TempDirectory dir;
    dir.write("config.json", "{}");
    dir.write("outside.txt", "kept");
    struct Planted {
        const char* name;
        long ageSeconds;
        bool removed;
    };
    // A name qualifies when it is a dot, the target's name, ".tmp-" and exactly twelve lowercase
    // hex digits. The age limit lies somewhere between 5 and 120 seconds; the table does not fix
    // it more closely.
    const Planted planted[] = {
        {".config.json.tmp-0123456789ab", 120, true},
        {".config.json.tmp-fedcba987654", 3600 * 24, true},
        {".config.json.tmp-a1b2c3d4e5f6", 5, false},    // a save may still be writing it
        {".config.json.tmp-0123456789AB", 120, false},  // not a name writeAtomically makes
        {".config.json.tmp-0123456789a", 120, false},   // one digit short
        {".config.json.tmp-0123456789abc", 120, false}, // one digit long
        {"config.json.tmp-0123456789ab", 120, false},   // not hidden
        {".history.json.tmp-0123456789ab", 120, false}, // another file's temporary
        {".config.json.bak", 120, false},
    };
    for (const Planted& file : planted) {
        dir.write(file.name, "{\"accounts\":[]}");
        // Ageing has to follow the write, because writing sets the modification time to now.
        age(dir / file.name, file.ageSeconds);
    }
    // Links and folders that look like temporaries are not files to delete, nor is what they point at.
    std::filesystem::create_symlink(dir / "outside.txt", dir / ".config.json.tmp-111111111111");
    // The link and the folder are made as old as the removable files, so only their type can save
    // them. The age is set on the link itself, not on outside.txt.
    age(dir / ".config.json.tmp-111111111111", 120);
    std::filesystem::create_directory(dir / ".config.json.tmp-222222222222");
    age(dir / ".config.json.tmp-222222222222", 120);

    removeStaleTemporaries(dir / "config.json");

    const std::set<std::string> left = entries(dir.path());
    for (const Planted& file : planted) {
        // Each planted file must be gone or still there exactly as its row says, so deleting too
        // much fails just as deleting too little does.
        EXPECT_EQ(left.contains(file.name), !file.removed) << file.name;
    }
    EXPECT_TRUE(left.contains(".config.json.tmp-111111111111"));
    EXPECT_TRUE(left.contains(".config.json.tmp-222222222222"));
    EXPECT_EQ(dir.read("outside.txt"), "kept");
    EXPECT_EQ(dir.read("config.json"), "{}");

    // A folder that does not exist, or a path without a file name, is no error.
    removeStaleTemporaries(dir / "missing" / "config.json");
    removeStaleTemporaries("/");
}

TEST(FileManager, createPrivateDirectoriesMakesMissingOnesPrivateAndKeepsExistingModes) {
    TempDirectory dir;
    ScopedUmask umask(0);
    std::filesystem::create_directory(dir / "shared");
    ::chmod((dir / "shared").c_str(), 0755);

    // The empty last component makes the path end in a slash, which must not change the result.
    // With umask 0 a plain mkdir with 0777 would leave the folders open to all, so 0700 has to
    // come from the function.
    createPrivateDirectories(dir / "shared" / "a" / "b" / "");
    EXPECT_EQ(fileMode(dir / "shared"), 0755u);
    EXPECT_EQ(fileMode(dir / "shared" / "a"), 0700u);
    EXPECT_EQ(fileMode(dir / "shared" / "a" / "b"), 0700u);

    ::chmod((dir / "shared" / "a").c_str(), 0750);
    // Both folders exist by now, so this call has nothing to create and must not reset the 0750 to
    // 0700.
    createPrivateDirectories(dir / "shared" / "a" / "b");
    EXPECT_EQ(fileMode(dir / "shared" / "a"), 0750u);

    dir.write("file", "x");
    // A regular file blocks the path, first as a parent and then as the last component. The second
    // case shows that "already exists" is accepted only for a folder.
    EXPECT_EQ(fileErrorOf([&] { createPrivateDirectories(dir / "file" / "sub"); }).errorCode(), ENOTDIR);
    EXPECT_EQ(fileErrorOf([&] { createPrivateDirectories(dir / "file"); }).errorCode(), ENOTDIR);
}

TEST(FileManager, appendLineStartsEveryLineOnItsOwnLine) {
    struct Case {
        const char* name;
        std::optional<std::string> before;
        std::string line;
        std::string after;
    };
    // An LF goes in front only when the file ends in the middle of a line: "one\ntw" plus "three"
    // gives "one\ntw\nthree\n". A line that already ends in LF gets no second one, so no blank
    // line appears.
    const Case cases[] = {
        {"new file", std::nullopt, "{\"a\":1}", "{\"a\":1}\n"},
        {"empty file", "", "x", "x\n"},
        {"complete last line", "one\n", "two", "one\ntwo\n"},
        {"unfinished last line", "one\ntw", "three", "one\ntw\nthree\n"},
        {"line that brings its own LF", "one\n", "two\n", "one\ntwo\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        if (c.before) {
            dir.write("network.jsonl", *c.before);
        }
        appendLine(dir / "network.jsonl", c.line);
        EXPECT_EQ(dir.read("network.jsonl"), c.after);
    }
}

TEST(FileManager, appendLineCreatesWithTheModeAndKeepsAnExistingFilesMode) {
    TempDirectory dir;
    ScopedUmask umask(0);
    appendLine(dir / "new.jsonl", "x");
    EXPECT_EQ(fileMode(dir / "new.jsonl"), 0600u);
    dir.write("old.jsonl", "a\n");
    ::chmod((dir / "old.jsonl").c_str(), 0640);
    // Appending must leave the mode alone; the 0600 applies only to files the function creates.
    appendLine(dir / "old.jsonl", "b");
    EXPECT_EQ(fileMode(dir / "old.jsonl"), 0640u);

    detail::FileFaults::ScopedFailure failure(Stage::append);
    EXPECT_EQ(fileErrorOf([&] { appendLine(dir / "old.jsonl", "c"); }).errorCode(), EIO);
    // The failed append leaves no trace of "c", not even a lone line end, so the file still holds
    // just the two earlier lines.
    EXPECT_EQ(dir.read("old.jsonl"), "a\nb\n");
}

TEST(FileManager, concurrentAppendsStayWholeLines) {
    TempDirectory dir;
    dir.write("history.jsonl", "cut sho"); // the repair LF must be written once, not once per thread
    constexpr int threads = 4;
    constexpr int perThread = 200;
    {
        // The jthread destructor joins, so leaving this block waits for all writers before the
        // file is read.
        std::vector<std::jthread> writers;
        for (int t = 0; t < threads; ++t) {
            // The thread number is captured by value because the loop variable changes while the
            // threads run.
            writers.emplace_back([&, t] {
                for (int i = 0; i < perThread; ++i) {
                    // Each line is unique by thread and number, and its long run of one letter
                    // makes a mix of two writers visible as a line that is not in the expected
                    // set.
                    const std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                                             std::string(200, static_cast<char>('a' + t));
                    appendLine(dir / "history.jsonl", line);
                }
            });
        }
    }
    const std::string text = dir.read("history.jsonl");
    // The loop below counts only text that ends in LF, so an unfinished last line would otherwise
    // go unnoticed.
    ASSERT_TRUE(text.ends_with('\n'));
    std::set<std::string> lines;
    std::size_t start = 0;
    std::size_t count = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.insert(text.substr(start, end - start));
        start = end + 1;
        ++count;
    }
    // That is the repaired "cut sho" plus 4 * 200 lines, 801 in all. The counter also sees blank
    // and repeated lines, which the set would merge or hide, so a second repair LF makes the count
    // 802.
    EXPECT_EQ(count, 1u + threads * perThread);
    EXPECT_TRUE(lines.contains("cut sho"));
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < perThread; ++i) {
            const std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                                     std::string(200, static_cast<char>('a' + t));
            ASSERT_TRUE(lines.contains(line)) << line;
        }
    }
}

TEST(FileManager, readFileTellsMissingFromUnreadable) {
    TempDirectory dir;
    // The tw:: prefix selects the function under test, since plain readFile here names the test
    // helper. A missing file is an absent value, not an error.
    EXPECT_EQ(tw::readFile(dir / "absent.json", 100), std::nullopt);

    dir.write("config.json", "0123456789");
    EXPECT_EQ(tw::readFile(dir / "config.json", 100), "0123456789");
    // The limit is inclusive: a ten-byte file fits a limit of 10. A smaller limit cuts the text
    // short instead of failing, and 0 gives an empty string, which is still distinct from a
    // missing file.
    EXPECT_EQ(tw::readFile(dir / "config.json", 10), "0123456789");
    EXPECT_EQ(tw::readFile(dir / "config.json", 4), "0123");
    EXPECT_EQ(tw::readFile(dir / "config.json", 0), "");

    // The limit of 1,048,576 is well above the 100,000 bytes, so the whole text must come back
    // even if it takes several reads.
    const std::string big(100000, 'z');
    dir.write("big", big);
    EXPECT_EQ(tw::readFile(dir / "big", 1 << 20), big);

    std::filesystem::create_directory(dir / "folder");
    EXPECT_EQ(fileErrorOf([&] { tw::readFile(dir / "folder", 100); }).errorCode(), EISDIR);
    // An ordinary blocking open of a FIFO for reading waits for a writer, and there is none here;
    // the call has to come back with EINVAL instead of hanging.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(fileErrorOf([&] { tw::readFile(dir / "pipe", 100); }).errorCode(), EINVAL);
    // Root can read a file of mode 0, so the check is skipped for it.
    if (::geteuid() != 0) {
        ::chmod((dir / "config.json").c_str(), 0);
        EXPECT_EQ(fileErrorOf([&] { tw::readFile(dir / "config.json", 100); }).errorCode(), EACCES);
    }
}

TEST(FileManager, appGroupContainerFollowsTheDataHome) {
    TempDirectory dir;
    ScopedUmask umask(0);
    const std::string home = (dir / "home").string();
    const std::string data = (dir / "data").string();
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        std::filesystem::path expected;
    };
    // An empty or relative XDG_DATA_HOME counts as unset and falls back to .local/share under the
    // home folder. An absolute one is enough by itself, even without HOME.
    const Case cases[] = {
        {"data home set", {{"HOME", home}, {"XDG_DATA_HOME", data}}, dir / "data"},
        {"data home empty", {{"HOME", home}, {"XDG_DATA_HOME", ""}}, dir / "home" / ".local" / "share"},
        {"data home relative", {{"HOME", home}, {"XDG_DATA_HOME", "rel"}}, dir / "home" / ".local" / "share"},
        {"no home, data home set", {{"XDG_DATA_HOME", data}}, dir / "data"},
    };
    // All rows share one temporary folder, so the first and last row resolve to the same
    // container, and later calls must also accept folders that already exist.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto container = appGroupContainer(c.environment);
        const auto expected = c.expected / "tallywick" / "K7WD2RLM5A.com.orvane.tallywick";
        ASSERT_EQ(container, expected);
        // The call creates the container as well as naming it, and with umask 0 the private mode
        // of both levels has to be set by the function.
        EXPECT_TRUE(std::filesystem::is_directory(expected));
        EXPECT_EQ(fileMode(expected), 0700u);
        EXPECT_EQ(fileMode(expected.parent_path()), 0700u);
    }
    dir.write("blocker", "x");
    // The data home is a regular file here, so no folder can be made beneath it; the answer is an
    // absent value, not an exception.
    EXPECT_EQ(appGroupContainer({{"XDG_DATA_HOME", (dir / "blocker").string()}}), std::nullopt);
}

// The support report has to outlast the next start: after the named folder and Downloads comes the
// home folder, never a temporary one.
TEST(FileManager, downloadsDirectoryPrefersTheNamedFolderThenDownloadsThenTheHomeFolder) {
    struct Case {
        const char* name;
        std::optional<std::string> userDirs;
        std::vector<std::string> folders; // created under home
        std::string expected;             // relative to home; "" for home itself
    };
    // A named folder counts only if it exists, is not the home folder and comes from a quoted,
    // uncommented line. The escaped row also has leading blanks and a CRLF ending, and its \" must
    // turn into a plain quote in the folder name.
    const Case cases[] = {
        {"named folder",
         "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n",
         {"Fetched", "Downloads"},
         "Fetched"},
        {"escaped characters", "  XDG_DOWNLOAD_DIR=\"$HOME/My \\\"Files\\\"\"\r\n", {"My \"Files\""}, "My \"Files\""},
        {"later line wins", "XDG_DOWNLOAD_DIR=\"$HOME/A\"\nXDG_DOWNLOAD_DIR=\"$HOME/B\"\n", {"A", "B"}, "B"},
        {"named folder missing", "XDG_DOWNLOAD_DIR=\"$HOME/Gone\"\n", {"Downloads"}, "Downloads"},
        {"home itself means unset", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", {"Downloads"}, "Downloads"},
        {"unquoted value ignored", "XDG_DOWNLOAD_DIR=$HOME/Fetched\n", {"Fetched", "Downloads"}, "Downloads"},
        {"commented out", "# XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n", {"Fetched", "Downloads"}, "Downloads"},
        {"no settings file", std::nullopt, {"Downloads"}, "Downloads"},
        {"home named as an absolute folder means unset", "XDG_DOWNLOAD_DIR=\"HOME_DIR\"\n", {"Downloads"}, "Downloads"},
        {"named folder missing and no Downloads", "XDG_DOWNLOAD_DIR=\"$HOME/Gone\"\n", {}, ""},
        {"home itself and no Downloads", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", {}, ""},
        {"nothing at all", std::nullopt, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        const auto home = dir / "home";
        std::filesystem::create_directories(home / ".config");
        std::filesystem::create_directory(dir / "tmp");
        for (const auto& folder : c.folders) {
            std::filesystem::create_directory(home / folder);
        }
        if (c.userDirs) {
            std::string text = *c.userDirs;
            // HOME_DIR in a row stands for the absolute home path, which is known only once the
            // temporary folder exists; 8 is the length of that marker.
            if (const size_t at = text.find("HOME_DIR"); at != std::string::npos) {
                text.replace(at, 8, home.string());
            }
            test::writeFile(home / ".config" / "user-dirs.dirs", text);
        }
        // XDG_CONFIG_HOME is left out, so the settings file is looked up in .config under the home
        // folder. TMPDIR points at a folder of its own so that any use of it would show.
        const std::map<std::string, std::string> environment = {{"HOME", home.string()},
                                                                {"TMPDIR", (dir / "tmp").string()}};
        const auto result = downloadsDirectory(environment);
        // Joining an empty name would add a trailing slash, and std::filesystem::path does not
        // treat that as equal to the bare home path, hence the separate case.
        EXPECT_EQ(result, c.expected.empty() ? home : home / c.expected);
        EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp")) << "nothing is made in the temporary folder";
    }

    // An absolute folder named directly, found through XDG_CONFIG_HOME.
    TempDirectory dir;
    std::filesystem::create_directories(dir / "elsewhere");
    std::filesystem::create_directories(dir / "config");
    test::writeFile(dir / "config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + (dir / "elsewhere").string() + "\"\n");
    // The home folder is never created in this part, so the result can come only from the settings
    // file.
    EXPECT_EQ(downloadsDirectory({{"HOME", (dir / "home").string()}, {"XDG_CONFIG_HOME", (dir / "config").string()}}),
              dir / "elsewhere");
}

} // namespace
} // namespace tw
