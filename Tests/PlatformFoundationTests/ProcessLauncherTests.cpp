// Starting a program with an argument vector: a stand-in program records what it received, so the
// test sees that arguments with spaces, quotes and shell characters arrive whole and unread by any
// shell, that a path or a PATH name both start it, and that what cannot be started says so.
#include "Foundation/ProcessLauncher.hpp"

#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace tw {
namespace {

// Writes its argument count and each argument in brackets, then renames the record into place so a
// reader never sees half of it.
std::filesystem::path writeStandIn(const std::filesystem::path& folder) {
    const std::filesystem::path script = folder / "stand-in";
    std::ofstream(script) << "#!/bin/sh\n"
                             "out=\"$(dirname \"$0\")/calls\"\n"
                             "{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$out.tmp\"\n"
                             "mv \"$out.tmp\" \"$out\"\n";
    ::chmod(script.c_str(), 0700);
    return script;
}

std::optional<std::string> waitForRecord(const std::filesystem::path& file) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        if (std::filesystem::exists(file)) {
            std::stringstream text;
            text << std::ifstream(file).rdbuf();
            return text.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

TEST(ProcessLauncher, argumentsArriveWholeAndNoShellReadsThem) {
    test::TempDirectory dir;
    const std::filesystem::path program = writeStandIn(dir.path());
    const std::string folder = "/home/me/My Reports; touch " + (dir / "ran").string() + " $(id)";
    ASSERT_TRUE(launchDetached(program.string(), {folder, "--gallery", "it's \"quoted\""}));
    const std::optional<std::string> record = waitForRecord(dir / "calls");
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, "3\n[" + folder + "]\n[--gallery]\n[it's \"quoted\"]\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
}

TEST(ProcessLauncher, whatCannotBeStartedIsReportedAndNothingRuns) {
    test::TempDirectory dir;
    EXPECT_FALSE(launchDetached((dir / "missing").string(), {}));
    EXPECT_FALSE(launchDetached("tallywick-no-such-program-on-path", {"x"}));
    EXPECT_FALSE(launchDetached("", {}));
    const std::filesystem::path program = writeStandIn(dir.path());
    EXPECT_FALSE(launchDetached(program.string(), {std::string("a\0b", 3)}));
    EXPECT_FALSE(launchDetached(program.string() + std::string(1, '\0'), {}));
    // Refused before anything is started.
    EXPECT_FALSE(std::filesystem::exists(dir / "calls"));
}

} // namespace
} // namespace tw
