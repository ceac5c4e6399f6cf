// The project accumulator and the repository-root walk, on a real folder tree with ".git"
// directories, a ".git" file and symbolic links, and a home folder placed inside the tree.
#include "Support/Model/ProjectAccumulator.hpp"

#include "Foundation/TimeZone.hpp"
#include "Support/TempDirectory.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::dateAt;

// <tmp>/r/app/.git/            a repository with subfolders src and tests
// <tmp>/r/app/vendor/nested/.git/   a repository inside it
// <tmp>/r/lib/.git             a ".git" file, as worktrees and submodules have
// <tmp>/r/broken/.git -> missing    a dangling link, which marks nothing
// <tmp>/link -> r/app          a linked way into the repository
// <tmp>/outer/.git/            a repository above the home folder
// <tmp>/outer/home/.git/       a dot-files repository in the home folder itself
// <tmp>/outer/home/work/proj   a folder in the home folder with no repository of its own
class RepoRootsOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"r/app/.git", "r/app/src/deep", "r/app/tests", "r/app/vendor/nested/.git/objects",
                                   "r/app/vendor/nested/pkg", "r/lib/deep", "r/broken/sub", "r/plain/sub", "outer/.git",
                                   "outer/home/.git", "outer/home/work/proj"}) {
            fs::create_directories(tree / folder);
        }
        tree.write("r/lib/.git", "gitdir: /elsewhere/.git/worktrees/lib\n");
        fs::create_directory_symlink(tree / "missing", tree / "r/broken/.git");
        fs::create_directory_symlink(tree / "r/app", tree / "link");
    }

    std::string at(std::string_view relative) const { return (tree.path() / relative).string(); }

    detail::RootFileSystem files(std::optional<std::string> home) {
        detail::RootFileSystem system = detail::RootFileSystem::standard();
        system.homeDirectory = std::move(home);
        auto exists = system.itemExists;
        system.itemExists = [this, exists](const std::string& path) {
            probes.push_back(path);
            return exists(path);
        };
        return system;
    }

    test::TempDirectory tree;
    std::vector<std::string> probes;
};

TEST_F(RepoRootsOnDisk, resolveFindsTheInnermostRepository) {
    const std::string home = at("outer/home");
    struct Row {
        std::string folder;
        std::string root;
    };
    const std::vector<Row> table = {
        {at("r/app/src/deep"), at("r/app")},
        {at("r/app/tests"), at("r/app")},
        {at("r/app"), at("r/app")},
        {at("r/app/src/"), at("r/app")},
        {at("r/app/./src//../tests"), at("r/app")},
        {at("r/app/no/such/folder"), at("r/app")},
        {at("r/app/vendor/nested/pkg"), at("r/app/vendor/nested")},
        {at("r/lib/deep"), at("r/lib")},
        // The walk compares texts: a linked path keeps its own spelling as the root.
        {at("link/src"), at("link")},
        // Without a repository on the way the folder is returned as the caller wrote it.
        {at("r/plain/sub/"), at("r/plain/sub/")},
        {at("r/broken/sub"), at("r/broken/sub")},
        // Neither the home folder nor anything above it is consulted.
        {at("outer/home/work/proj"), at("outer/home/work/proj")},
        {home, home},
        {at("outer/home/work/.."), at("outer/home/work/..")},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.folder);
        EXPECT_EQ(RepoRoots::resolve(row.folder, files(home)), row.root);
        // A home text with a trailing slash stops the walk just the same.
        EXPECT_EQ(RepoRoots::resolve(row.folder, files(home + "/")), row.root);
    }
    // Without the stop at home, the repositories in and above it would claim the folder.
    EXPECT_EQ(RepoRoots::resolve(at("outer/home/work/proj"), files(std::nullopt)), home);
}

TEST_F(RepoRootsOnDisk, resolveNeverWalksRelativeOrRootPaths) {
    for (const std::string folder : {"r/app/src", "./src", "..", "", "~/src", "/", "//", "/..", "/./"}) {
        SCOPED_TRACE(folder);
        probes.clear();
        EXPECT_EQ(RepoRoots::resolve(folder, files(at("outer/home"))), folder);
        EXPECT_TRUE(probes.empty());
    }
    // A folder just below "/" probes only itself, never "/.git".
    probes.clear();
    EXPECT_EQ(RepoRoots::resolve("/tallywick-no-such-folder", files(std::nullopt)), "/tallywick-no-such-folder");
    EXPECT_EQ(probes, std::vector<std::string>{"/tallywick-no-such-folder/.git"});
}

ProjectAccumulator::Turn turn(std::string folder, const char* at, std::optional<std::string> branch = std::nullopt,
                              uint64_t session = 1, std::optional<double> cost = std::nullopt, int64_t tokens = 10,
                              int64_t turns = 1) {
    return ProjectAccumulator::Turn{std::move(folder), dateAt(at), std::move(branch), session, cost, tokens, turns};
}

std::vector<std::string> paths(const std::vector<ProjectUsage>& projects) {
    std::vector<std::string> out;
    for (const auto& project : projects) {
        out.push_back(project.path);
    }
    return out;
}

TEST_F(RepoRootsOnDisk, accumulatorGroupsTurnsByRepositoryRoot) {
    ProjectAccumulator accumulator(Calendar(TimeZone::utc()), files(at("outer/home")));
    accumulator.add(turn(at("r/app/src"), "2025-03-04T10:00:00Z"));
    accumulator.add(turn(at("r/app/tests"), "2025-03-04T11:00:00Z"));
    accumulator.add(turn(at("r/app/tests/"), "2025-03-04T11:30:00Z"));
    accumulator.add(turn(at("outer/home/work/proj"), "2025-03-04T09:00:00Z"));
    accumulator.add(turn(at("r/plain/sub"), "2025-03-04T08:00:00Z"));
    accumulator.add(turn(at("r/plain/sub/"), "2025-03-04T08:00:00Z"));

    const auto projects = accumulator.projects();
    // Newest first; the two spellings of the plain folder tie and fall back to path order.
    EXPECT_EQ(paths(projects), (std::vector<std::string>{at("r/app"), at("outer/home/work/proj"), at("r/plain/sub"),
                                                         at("r/plain/sub/")}));
    ASSERT_EQ(projects[0].days.size(), 1u);
    EXPECT_EQ(projects[0].days[0].turns, 3);
    EXPECT_EQ(projects[0].days[0].tokens, 30);
}

TEST_F(RepoRootsOnDisk, accumulatorKeepsAFoldersRootForThePass) {
    ProjectAccumulator accumulator(Calendar(TimeZone::utc()), files(std::nullopt));
    accumulator.add(turn(at("r/plain/sub"), "2025-03-04T10:00:00Z"));
    fs::create_directory(tree / "r/plain/.git");
    accumulator.add(turn(at("r/plain/sub"), "2025-03-04T11:00:00Z"));
    accumulator.add(turn(at("r/plain"), "2025-03-04T12:00:00Z"));
    EXPECT_EQ(paths(accumulator.projects()), (std::vector<std::string>{at("r/plain"), at("r/plain/sub")}));
}

// Relative folder texts are their own roots, so these cases need no file system.
TEST(ProjectAccumulator, dayBucketsSessionsAndCosts) {
    ProjectAccumulator accumulator(Calendar(*TimeZone::named("Europe/London")));
    // 23:59 and 00:01 London time on consecutive days, added newest first.
    accumulator.add(turn("app", "2025-06-11T00:01:00+01:00", std::nullopt, 9, std::nullopt, 5));
    accumulator.add(turn("app", "2025-06-10T23:59:00+01:00", std::nullopt, 9, 0.5, 7));
    accumulator.add(turn("app", "2025-06-10T12:00:00+01:00", std::nullopt, 2, std::nullopt, 3, 2));
    accumulator.add(turn("app", "2025-06-10T13:00:00+01:00", std::nullopt, 9, 0.25, 1));

    const auto projects = accumulator.projects();
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0].lastActive, dateAt("2025-06-11T00:01:00+01:00"));
    const std::vector<ProjectUsage::Day> days = {
        {dateAt("2025-06-10T00:00:00+01:00"), 0.75, 11, 4, {2, 9}},
        {dateAt("2025-06-11T00:00:00+01:00"), std::nullopt, 5, 1, {9}},
    };
    EXPECT_EQ(projects[0].days, days);
    EXPECT_TRUE(ProjectAccumulator(Calendar(TimeZone::utc())).projects().empty());
}

TEST(ProjectAccumulator, daysFollowTheCalendarAcrossASkippedMidnight) {
    // Santiago skips midnight on 7 September 2025: that day starts at 01:00. Runs of turns on one day
    // share a bucket, and a turn on the day before still gets its own.
    ProjectAccumulator accumulator(Calendar(*TimeZone::named("America/Santiago")));
    accumulator.add(turn("app", "2025-09-07T01:30:00-03:00"));
    accumulator.add(turn("app", "2025-09-07T23:59:59-03:00"));
    accumulator.add(turn("app", "2025-09-06T23:30:00-04:00"));
    accumulator.add(turn("app", "2025-09-08T00:00:00-03:00"));

    const auto projects = accumulator.projects();
    ASSERT_EQ(projects.size(), 1u);
    std::vector<std::pair<Date, int64_t>> days;
    for (const auto& day : projects[0].days) {
        days.emplace_back(day.day, day.turns);
    }
    EXPECT_EQ(days, (std::vector<std::pair<Date, int64_t>>{{dateAt("2025-09-06T00:00:00-04:00"), 1},
                                                           {dateAt("2025-09-07T01:00:00-03:00"), 2},
                                                           {dateAt("2025-09-08T00:00:00-03:00"), 1}}));
}

TEST(ProjectAccumulator, branchFollowsTheNewestTurnThatNamesOne) {
    struct Step {
        const char* at;
        std::optional<std::string> branch;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        std::optional<std::string> branch;
        const char* lastActive;
    };
    const std::vector<Row> table = {
        {"a newer HEAD keeps the branch", {{"10:00", "main"}, {"11:00", "HEAD"}}, "main", "11:00"},
        {"an older branch does not replace a newer HEAD",
         {{"11:00", "HEAD"}, {"10:00", "main"}},
         std::nullopt,
         "11:00"},
        {"an older turn changes nothing", {{"10:00", "main"}, {"11:00", "dev"}, {"10:30", "main"}}, "dev", "11:00"},
        {"empty and absent names carry the branch",
         {{"10:00", "main"}, {"11:00", ""}, {"12:00", std::nullopt}},
         "main",
         "12:00"},
        {"a turn at the same instant changes nothing", {{"10:00", "main"}, {"10:00", "dev"}}, "main", "10:00"},
        {"lower-case head is a real branch name", {{"10:00", "main"}, {"11:00", "head"}}, "head", "11:00"},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        ProjectAccumulator accumulator(Calendar(TimeZone::utc()));
        for (const Step& step : row.steps) {
            accumulator.add(turn("app", ("2025-03-04T" + std::string(step.at) + ":00Z").c_str(), step.branch));
        }
        const auto projects = accumulator.projects();
        ASSERT_EQ(projects.size(), 1u);
        EXPECT_EQ(projects[0].branch, row.branch);
        EXPECT_EQ(projects[0].lastActive, dateAt("2025-03-04T" + std::string(row.lastActive) + ":00Z"));
    }
}

TEST(ProjectAccumulator, turnsWithoutACalendarDayAreSkipped) {
    ProjectAccumulator accumulator(Calendar(TimeZone::utc()));
    ProjectAccumulator::Turn broken = turn("app", "2025-03-04T10:00:00Z", "main");
    broken.at = Date{std::numeric_limits<double>::quiet_NaN()};
    accumulator.add(broken);
    broken.at = Date{1e300};
    accumulator.add(broken);
    EXPECT_TRUE(accumulator.projects().empty());
    // Counters saturate rather than wrap.
    accumulator.add(turn("app", "2025-03-04T10:00:00Z", std::nullopt, 1, std::nullopt, INT64_MAX));
    accumulator.add(turn("app", "2025-03-04T11:00:00Z", std::nullopt, 1, std::nullopt, 5));
    EXPECT_EQ(accumulator.projects()[0].days[0].tokens, INT64_MAX);
}

} // namespace
} // namespace tw
