// The rollback guard: registered steps taken back newest first unless dismissed, exactly once, and
// a failing step that neither escapes the guard nor keeps the others from running.
#include "Support/Engine/Rollback.hpp"

#include "Support/CapturingLogger.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw {
namespace {

using detail::Rollback;

TEST(Rollback, takesStepsBackNewestFirstOnceUnlessDismissed) {
    struct Row {
        const char* name;
        // Runs before the scope ends; `other` is a second guard that outlives `guard`.
        std::function<void(Rollback& guard, Rollback& other, std::vector<std::string>& undone)> finish;
        std::vector<std::string> undone;
    };
    const Row rows[] = {
        {"the scope ends", [](Rollback&, Rollback&, std::vector<std::string>&) {}, {"b", "a"}},
        {"dismissed", [](Rollback& guard, Rollback&, std::vector<std::string>&) { guard.dismiss(); }, {}},
        {"run early, then nothing again at the end",
         [](Rollback& guard, Rollback&, std::vector<std::string>& undone) {
             guard.run();
             undone.push_back("ran");
         },
         {"b", "a", "ran"}},
        {"adopted steps come after the guard's own and leave the other empty",
         [](Rollback& guard, Rollback& other, std::vector<std::string>& undone) {
             other.add("c", [&undone] { undone.push_back("c"); });
             guard.adopt(other);
         },
         {"c", "b", "a"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::CapturingLogger logger;
        std::vector<std::string> undone;
        {
            Rollback other(logger, "keychain");
            Rollback guard(logger, "keychain");
            guard.add("a", [&undone] { undone.push_back("a"); });
            guard.add("b", [&undone] { undone.push_back("b"); });
            row.finish(guard, other, undone);
        }
        EXPECT_EQ(undone, row.undone);
        EXPECT_TRUE(logger.lines().empty());
    }
}

TEST(Rollback, failingStepIsLoggedScrubbedWhileTheFailureThatStartedTheUndoStands) {
    test::CapturingLogger logger;
    std::vector<std::string> undone;
    try {
        Rollback guard(logger, "keychain");
        guard.add("writing first", [&undone] { undone.push_back("first"); });
        guard.add("writing second", [] { throw std::runtime_error("refused Authorization: Bearer abc123"); });
        guard.add("writing third", [] { throw 42; });
        throw std::logic_error("the save failed");
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "the save failed");
    }
    EXPECT_EQ(undone, std::vector<std::string>{"first"});
    const auto lines = logger.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, LogLevel::warning);
    EXPECT_EQ(lines[0].category, "keychain");
    EXPECT_EQ(lines[0].rawMessage, "could not undo writing third");
    // Scrubbed before it is handed to the logger, not only by the logger.
    EXPECT_EQ(lines[1].rawMessage, "could not undo writing second: refused Authorization: <redacted>");
}

} // namespace
} // namespace tw
