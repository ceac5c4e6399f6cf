// Reading the environment: flags, presence and the home folder.
#include "Foundation/Environment.hpp"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace tw {
namespace {

TEST(Environment, flagIsExactlyOneAndPresenceCountsEmptyValues) {
    struct Case {
        std::optional<std::string> value;
        bool flagged;
        bool isPresent;
    };
    const Case cases[] = {
        {"1", true, true},   {"0", false, true},  {"", false, true},   {"true", false, true},
        {" 1", false, true}, {"1 ", false, true}, {"01", false, true}, {std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("<absent>"));
        // The unrelated entry keeps the map non-empty, so the absent case tests a missing key and
        // shows that another variable's "1" is not picked up.
        Environment env{{"OTHER", "1"}};
        // An empty string is stored and counts as present but not flagged; only nullopt leaves the
        // key out.
        if (c.value) {
            env["TALLYWICK_DEMO"] = *c.value;
        }
        EXPECT_EQ(flag(env, "TALLYWICK_DEMO"), c.flagged);
        EXPECT_EQ(present(env, "TALLYWICK_DEMO"), c.isPresent);
    }
}

TEST(Environment, homeIsHomeUnlessEmptyThenTheUserDatabase) {
    EXPECT_EQ(homeDirectory({{"HOME", "/srv/ann"}}), std::filesystem::path("/srv/ann"));

    passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    // The database entry may itself lack a folder, and then no home at all is the expected answer.
    const std::optional<std::filesystem::path> fromDatabase =
        entry->pw_dir && *entry->pw_dir ? std::optional<std::filesystem::path>(entry->pw_dir) : std::nullopt;
    EXPECT_EQ(homeDirectory({{"HOME", ""}}), fromDatabase);
    EXPECT_EQ(homeDirectory({}), fromDatabase);
}

TEST(Environment, processEnvironmentIsReadOnce) {
    const Environment& first = processEnvironment();
    const char* path = std::getenv("PATH");
    if (path != nullptr) {
        EXPECT_EQ(value(first, "PATH"), std::string(path));
    }
    // The call above has already taken the snapshot, so a variable set now must not show up in it.
    // The assertion on setenv keeps the next check from passing merely because nothing was set.
    ASSERT_EQ(setenv("TW_ENVIRONMENT_PROBE", "1", 1), 0);
    EXPECT_FALSE(present(processEnvironment(), "TW_ENVIRONMENT_PROBE"));
    // The variable belongs to the whole process, so it is removed before other tests run.
    unsetenv("TW_ENVIRONMENT_PROBE");
}

} // namespace
} // namespace tw
