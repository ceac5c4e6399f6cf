// Support-report export: which crash reports are found and in what order, how much of each is read,
// the environment pairs, and where the report file lands with which mode.
#include "DiagnosticExport.hpp"

#include "Foundation/FileManager.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

namespace tw {
namespace {

using test::TempDirectory;
namespace fs = std::filesystem;

// Writes `name` with `contents` and a modification time `age` seconds before a fixed moment.
void crashFile(const TempDirectory& folder, const std::string& name, const std::string& contents, int age) {
    folder.write(name, contents);
    const struct timespec times[2] = {{1'700'000'000 - age, 0}, {1'700'000'000 - age, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / name).c_str(), times, 0), 0);
}

std::vector<std::string> names(const std::vector<DiagnosticReport::CrashLine>& reports) {
    std::vector<std::string> out;
    for (const auto& report : reports) {
        out.push_back(report.name);
    }
    return out;
}

TEST(DiagnosticExport, listsTheNewestCrashReportsOfTheApplicationOnly) {
    TempDirectory folder;
    crashFile(folder, "Tallywick-2026-03-01-090000.crash", "oldest", 500);
    crashFile(folder, "Tallywick-2026-03-02-090000.crash", "old", 400);
    crashFile(folder, "Tallywick-2026-03-03-090000.ips", "any extension counts", 300);
    crashFile(folder, "Tallywick-2026-03-04-090000.crash", "newer", 200);
    crashFile(folder, "Tallywick-2026-03-05-090000.crash", "newest", 100);
    // Not ours, though newer than all of the above.
    crashFile(folder, "tallywick-2026-03-06.crash", "small letters", 0);
    crashFile(folder, "OldTallywick-2026-03-06.crash", "prefix after other letters", 0);
    crashFile(folder, "TallywickWidget-2026-03-06-090000.crash", "the widget's own", 0);
    crashFile(folder, ".Tallywick-hidden.crash", "hidden", 0);
    // Entries that are no regular files never count, even with the right name.
    fs::create_directory(folder / "Tallywick-folder");
    fs::create_symlink(folder / "Tallywick-2026-03-05-090000.crash", folder / "Tallywick-link.crash");
    ASSERT_EQ(::mkfifo((folder / "Tallywick-fifo").c_str(), 0600), 0);

    const auto reports = DiagnosticExport::crashReports(folder.path(), 3);

    EXPECT_EQ(names(reports),
              (std::vector<std::string>{"Tallywick-2026-03-05-090000.crash", "Tallywick-2026-03-04-090000.crash",
                                        "Tallywick-2026-03-03-090000.ips"}));
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].contents, "newest");
    EXPECT_EQ(DiagnosticExport::crashReports(folder.path(), 10).size(), 5u);
}

TEST(DiagnosticExport, crashListEdgeCases) {
    TempDirectory folder;
    // Equal times keep name order; a report that is no UTF-8 text is dropped and not replaced.
    crashFile(folder, "Tallywick-b.crash", "b", 10);
    crashFile(folder, "Tallywick-a.crash", "a", 10);
    crashFile(folder, "Tallywick-c.crash", "\xff\xfe not text", 5);
    crashFile(folder, "Tallywick-d.crash", "d", 20);

    EXPECT_EQ(names(DiagnosticExport::crashReports(folder.path(), 3)),
              (std::vector<std::string>{"Tallywick-a.crash", "Tallywick-b.crash"}));
    EXPECT_TRUE(DiagnosticExport::crashReports(folder.path(), 0).empty());
    EXPECT_TRUE(DiagnosticExport::crashReports(folder.path(), -1).empty());
    EXPECT_TRUE(DiagnosticExport::crashReports(folder / "missing", 3).empty());

    TempDirectory locked;
    crashFile(locked, "Tallywick-x.crash", "x", 0);
    fs::permissions(locked.path(), fs::perms::none);
    if (::access(locked.path().c_str(), R_OK) != 0) { // running as root reads anyway
        EXPECT_TRUE(DiagnosticExport::crashReports(locked.path(), 3).empty());
    }
}

TEST(DiagnosticExport, readsAtMostOneByteMoreThanTheRendererKeeps) {
    TempDirectory folder;
    const std::size_t limit = DiagnosticExport::crashReadLimit;
    // ASCII beyond the cap; a three-byte character that the cap cuts in two.
    crashFile(folder, "Tallywick-ascii.crash", std::string(limit + 5000, 'x'), 1);
    crashFile(folder, "Tallywick-euro.crash", std::string(limit - 2, 'y') + "\xE2\x82\xAC" + "tail", 2);
    crashFile(folder, "Tallywick-short.crash", std::string(limit - 1, 'z'), 3);

    const auto reports = DiagnosticExport::crashReports(folder.path(), 3);

    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].contents, std::string(limit, 'x'));
    // Still text, and still longer than the renderer keeps, so it knows to say it shortened it.
    EXPECT_EQ(reports[1].contents, std::string(limit - 2, 'y') + "\xEF\xBF\xBD");
    EXPECT_EQ(reports[2].contents, std::string(limit - 1, 'z'));
}

TEST(DiagnosticExport, describesThisSystem) {
    struct utsname system {};
    ASSERT_EQ(::uname(&system), 0);

    const auto pairs = DiagnosticExport::environment("/opt/tallywick/bin/Tallywick");

    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].first, "Linux");
    EXPECT_FALSE(pairs[0].second.empty());
    EXPECT_EQ(pairs[1], (DiagnosticExport::Pair{"Architecture", system.machine}));
    EXPECT_EQ(pairs[2], (DiagnosticExport::Pair{"Running from", "/opt/tallywick/bin/Tallywick"}));
    // Nothing like a translocation note on this system, whatever the path.
    EXPECT_EQ(DiagnosticExport::environment("/private/var/folders/AppTranslocation/x").size(), 3u);

    EXPECT_EQ(fs::path(DiagnosticExport::runningExecutablePath()), fs::canonical("/proc/self/exe"));
}

TEST(DiagnosticExport, readsThePrettyNameOfOsRelease) {
    const struct {
        const char* text;
        std::optional<std::string> name;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Single quoted'\n", "Single quoted"},
        {"PRETTY_NAME=Unquoted\n", "Unquoted"},
        {"PRETTY_NAME=\"Escaped \\\"name\\\" \\$1\"\r\n", "Escaped \"name\" $1"},
        {"# PRETTY_NAME=\"comment\"\nNAME=x\n", std::nullopt},
        {"PRETTY_NAME=\"unterminated\n", std::nullopt},
        {"PRETTY_NAME=\"\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(detail::osReleasePrettyName(c.text), c.name);
    }
}

TEST(DiagnosticExport, writesThePrivateReportIntoDownloadsAndReplacesASameMinuteOne) {
    TempDirectory home;
    fs::create_directory(home / "Downloads");
    const Environment environment{{"HOME", home.path().string()}, {"XDG_CONFIG_HOME", (home / ".config").string()}};
    const std::string name = "tallywick-report-2026-03-01-0930.txt";

    const fs::path first = DiagnosticExport::write("first report", name, environment);
    const fs::path second = DiagnosticExport::write("second", name, environment);

    EXPECT_EQ(first, home / "Downloads" / name);
    EXPECT_EQ(second, first);
    EXPECT_EQ(test::readFile(second), "second");
    EXPECT_EQ(test::fileMode(second), 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(home / "Downloads"), fs::directory_iterator()), 1);
}

// A temporary folder may be gone at the next start, taking the report with it: the named download
// folder comes first, and without one the home folder.
TEST(DiagnosticExport, writesIntoTheNamedDownloadFolderElseTheHomeFolderNeverATemporaryOne) {
    {
        SCOPED_TRACE("named in user-dirs.dirs");
        TempDirectory home;
        TempDirectory tmp;
        fs::create_directories(home / "Fetched");
        fs::create_directories(home / "config");
        test::writeFile(home / "config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
        const Environment environment{{"HOME", home.path().string()},
                                      {"XDG_CONFIG_HOME", (home / "config").string()},
                                      {"TMPDIR", tmp.path().string()}};
        EXPECT_EQ(DiagnosticExport::write("report", "r.txt", environment), home / "Fetched" / "r.txt");
        EXPECT_TRUE(fs::is_empty(tmp.path()));
    }
    {
        SCOPED_TRACE("no download folder at all");
        TempDirectory home;
        TempDirectory tmp;
        const Environment environment{{"HOME", home.path().string()},
                                      {"XDG_CONFIG_HOME", (home / ".config").string()},
                                      {"TMPDIR", tmp.path().string()}};
        const fs::path written = DiagnosticExport::write("report", "r.txt", environment);
        EXPECT_EQ(written, home / "r.txt");
        EXPECT_EQ(test::readFile(written), "report");
        EXPECT_EQ(test::fileMode(written), 0600u);
        EXPECT_TRUE(fs::is_empty(tmp.path()));
        EXPECT_FALSE(fs::exists(home / "Downloads"));
    }
}

TEST(DiagnosticExport, refusesANameThatIsNotAPlainFileName) {
    TempDirectory home;
    fs::create_directory(home / "Downloads");
    const Environment environment{{"HOME", home.path().string()}, {"XDG_CONFIG_HOME", (home / ".config").string()}};
    for (const char* name : {"", ".", "..", "../escape.txt", "sub/r.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(DiagnosticExport::write("x", name, environment), FileError);
    }
    EXPECT_FALSE(fs::exists(home / "escape.txt"));
}

TEST(DiagnosticExport, crashFolderFollowsTheStateHome) {
    EXPECT_EQ(DiagnosticExport::crashReportDirectory({{"HOME", "/home/u"}, {"XDG_STATE_HOME", "/state"}}),
              fs::path("/state/tallywick/DiagnosticReports"));
    // A relative state home is ignored, as is an empty one.
    for (const char* state : {"", "relative/state"}) {
        SCOPED_TRACE(state);
        EXPECT_EQ(DiagnosticExport::crashReportDirectory({{"HOME", "/home/u"}, {"XDG_STATE_HOME", state}}),
                  fs::path("/home/u/.local/state/tallywick/DiagnosticReports"));
    }
}

// With no crash report to show, the report tells the user where they would be: that must be the folder
// this export reads, in its state-home form and in its default form under the home folder.
TEST(DiagnosticExport, theReportNamesTheFolderCrashReportsAreReadFrom) {
    const std::string report = DiagnosticReport::render("0.1.0 (20)", {}, {}, "", {}, Date{});
    struct Case {
        Environment environment;
        std::string prefix; // the part of the folder the report writes symbolically
        std::string shown;
    };
    const std::vector<Case> cases = {
        {{{"HOME", "/home/u"}, {"XDG_STATE_HOME", "/state"}}, "/state", "$XDG_STATE_HOME"},
        {{{"HOME", "/home/u"}}, "/home/u", "~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::optional<fs::path> folder = DiagnosticExport::crashReportDirectory(c.environment);
        ASSERT_TRUE(folder);
        const std::string read = folder->string();
        ASSERT_TRUE(read.starts_with(c.prefix + "/")) << read;
        const std::string named = c.shown + read.substr(c.prefix.size());
        // Named whole: the path ends where the sentence goes on, not inside a longer path.
        const std::size_t at = report.find(named);
        ASSERT_NE(at, std::string::npos) << named << "\n" << report;
        const std::size_t after = at + named.size();
        ASSERT_LT(after, report.size());
        EXPECT_NE(std::string_view(" )").find(report[after]), std::string_view::npos) << report.substr(at);
    }
}

} // namespace
} // namespace tw
