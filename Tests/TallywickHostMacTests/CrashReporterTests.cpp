// The fatal-signal handler, exercised for real: a child process installs it and crashes on purpose;
// the parent finds the report and checks its name, mode and contents.
#include "CrashReporter.hpp"
#include "DiagnosticExport.hpp"

#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tw {
namespace {

using test::TempDirectory;
namespace fs = std::filesystem;

// Forks a child that installs the handler and then runs `crash`; returns the child's wait status.
// Runs until the stack is exhausted; the volatile array keeps every frame alive.
[[gnu::noinline]] int recurse(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth < 0) { // never: the overflow comes first
        return 0;
    }
    return recurse(depth + 1) + frame[0];
}

template <class F> int crashChild(const fs::path& folder, const char* processName, F crash) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (!CrashReporter::install(folder, processName)) {
            ::_exit(90);
        }
        crash();
        ::_exit(91); // the crash did not happen
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    return files;
}

bool isStampedName(const std::string& name, const std::string& processName) {
    // "<name>-yyyy-MM-dd-HHmmss.crash"
    const std::string pattern = processName + "-0000-00-00-000000.crash";
    if (name.size() != pattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (pattern[i] == '0' ? (name[i] < '0' || name[i] > '9') : name[i] != pattern[i]) {
            return false;
        }
    }
    return true;
}

TEST(CrashReporter, aCrashingProcessLeavesAPrivateReportAndNoCore) {
    const struct {
        const char* name;
        int signal;
        void (*crash)();
        bool faultAddress; // a fault the kernel raised, rather than a signal the process sent
    } cases[] = {
        {"signal sent by the process", SIGSEGV, [] { std::raise(SIGSEGV); }, false},
        {"write to a page without access", SIGSEGV,
         [] {
             void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             *static_cast<volatile int*>(page) = 1;
         },
         true},
        {"stack overflow", SIGSEGV, [] { recurse(1); }, true},
        {"abort", SIGABRT, [] { std::abort(); }, false},
        {"bus error", SIGBUS, [] { std::raise(SIGBUS); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory state;
        const fs::path folder = state / "tallywick" / "DiagnosticReports";

        const int status = crashChild(folder, "Tallywick", c.crash);

        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), CrashReporter::exitStatus(c.signal));
        EXPECT_EQ(test::fileMode(folder), 0700u);
        const auto files = filesIn(folder);
        ASSERT_EQ(files.size(), 1u) << "no core or other file beside the report";
        EXPECT_TRUE(isStampedName(files[0].filename().string(), "Tallywick")) << files[0];
        EXPECT_EQ(test::fileMode(files[0]), 0600u);
        const std::string text = test::readFile(files[0]);
        EXPECT_NE(text.find("Signal: " + std::to_string(c.signal) + " ("), std::string::npos) << text;
        EXPECT_NE(text.find("Backtrace:\n"), std::string::npos) << text;
        EXPECT_GT(text.size(), text.find("Backtrace:\n") + 11) << "the backtrace has frames";
        EXPECT_EQ(text.find("Address: ") != std::string::npos, c.faultAddress) << text;

        // The support report picks it up.
        const auto reports = DiagnosticExport::crashReports(folder, 3);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].contents, text);
    }
}

TEST(CrashReporter, theWidgetsReportsAreNotListedAsTheApplications) {
    TempDirectory folder;
    const int status = crashChild(folder.path(), "TallywickWidget", [] { std::raise(SIGSEGV); });

    ASSERT_TRUE(WIFEXITED(status));
    const auto files = filesIn(folder.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(isStampedName(files[0].filename().string(), "TallywickWidget")) << files[0];
    EXPECT_TRUE(DiagnosticExport::crashReports(folder.path(), 3).empty());
}

TEST(CrashReporter, twoCrashesInOneSecondKeepBothReports) {
    TempDirectory folder;
    const std::string name = CrashReporter::fileName("Tallywick", std::time(nullptr));
    // A report of this second already exists (most likely: the previous crash); it is not overwritten.
    folder.write(name, "earlier");
    ASSERT_TRUE(WIFEXITED(crashChild(folder.path(), "Tallywick", [] { std::raise(SIGSEGV); })));

    EXPECT_EQ(folder.read(name), "earlier");
    EXPECT_GE(filesIn(folder.path()).size(), 2u);
}

TEST(CrashReporter, namesReportsByLocalDateAndTime) {
    // The tests run with TZ=UTC.
    EXPECT_EQ(CrashReporter::fileName("Tallywick", 1'772'357'405), "Tallywick-2026-03-01-093005.crash");
    EXPECT_EQ(CrashReporter::fileName("Tallywick", 951'782'400), "Tallywick-2000-02-29-000000.crash");
    EXPECT_EQ(CrashReporter::fileName("TallywickWidget", 0), "TallywickWidget-1970-01-01-000000.crash");
}

TEST(CrashReporter, aLongFolderGetsItsReportInsideIt) {
    // Longer than a line of the report: the path must not be cut, or the report lands in a parent
    // folder under part of a folder's name.
    TempDirectory state;
    fs::path folder = state.path();
    while (folder.string().size() < 700) {
        folder /= std::string(60, 'd');
    }
    ASSERT_TRUE(WIFEXITED(crashChild(folder, "Tallywick", [] { std::raise(SIGSEGV); })));

    const auto files = filesIn(folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(isStampedName(files[0].filename().string(), "Tallywick")) << files[0];
}

TEST(CrashReporter, refusesAFolderItCannotCreate) {
    TempDirectory folder;
    folder.write("file", "not a folder");
    EXPECT_FALSE(CrashReporter::install(folder / "file" / "DiagnosticReports", "Tallywick"));
}

} // namespace
} // namespace tw
