// The inotify folder watch: what it reports of changes to files and folders, and when it says its
// notes are incomplete (a queue overflow, a folder moved away, a watch it could not set).
#include "Foundation/FolderWatch.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::TempDirectory;

std::vector<std::string> sorted(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return items;
}

TEST(FolderWatch, reportsChangedEntriesAndNewFoldersButNothingHidden) {
    TempDirectory dir;
    test::writeFile(dir / "a" / "one.jsonl", "x\n");
    test::writeFile(dir / ".hidden" / "two.jsonl", "x\n");
    const auto watch = watchFolderTree(dir.path());
    ASSERT_TRUE(watch);
    EXPECT_TRUE(watch->take().entries.empty());

    std::ofstream(dir / "a" / "one.jsonl", std::ios::app) << "more\n";
    test::writeFile(dir / ".hidden" / "two.jsonl", "changed\n");
    test::writeFile(dir / ".dotfile", "x");
    fs::rename(dir / "a" / "one.jsonl", dir / "a" / "renamed.jsonl");
    test::writeFile(dir / "b" / "c" / "three.jsonl", "x\n");
    auto changes = watch->take();
    EXPECT_TRUE(changes.complete);
    EXPECT_EQ(sorted(changes.entries), (std::vector<std::string>{"a/one.jsonl", "a/renamed.jsonl"}));
    EXPECT_EQ(changes.folders, std::vector<std::string>{"b"});

    // The new folders are watched from the moment they were reported.
    std::ofstream(dir / "b" / "c" / "three.jsonl", std::ios::app) << "more\n";
    fs::remove(dir / "a" / "renamed.jsonl");
    changes = watch->take();
    EXPECT_TRUE(changes.complete);
    EXPECT_EQ(sorted(changes.entries), (std::vector<std::string>{"a/renamed.jsonl", "b/c/three.jsonl"}));
    EXPECT_TRUE(watch->take().entries.empty());
}

TEST(FolderWatch, saysItsNotesAreIncompleteWhenAFolderMovesOrTheQueueOverflows) {
    TempDirectory dir;
    test::writeFile(dir / "a" / "one.jsonl", "x\n");
    auto watch = watchFolderTree(dir.path());
    ASSERT_TRUE(watch);
    fs::rename(dir / "a", dir / "b");
    EXPECT_FALSE(watch->take().complete);
    // Once incomplete, always incomplete: the reader replaces the watch.
    EXPECT_FALSE(watch->take().complete);

    watch = watchFolderTree(dir.path());
    ASSERT_TRUE(watch);
    int queued = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
    if (queued <= 0 || queued > 200'000) {
        GTEST_SKIP() << "the kernel keeps too many notes to overflow here: " << queued;
    }
    // Each pass queues three notes (created, closed, deleted) under a name of its own.
    for (int i = 0; i < queued / 3 + 100; ++i) {
        const fs::path noise = dir / "b" / ("noise-" + std::to_string(i));
        ::close(::open(noise.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
        ::unlink(noise.c_str());
    }
    EXPECT_FALSE(watch->take().complete);
}

TEST(FolderWatch, cannotWatchATreeBeyondItsWatchLimitOrAMissingFolder) {
    TempDirectory dir;
    fs::create_directories(dir / "a" / "b");
    EXPECT_FALSE(watchFolderTree(dir.path(), {2}));
    EXPECT_TRUE(watchFolderTree(dir.path(), {3}));
    EXPECT_FALSE(watchFolderTree(dir / "missing"));

    // A folder that appears beyond the limit cannot be watched either: the notes are incomplete.
    const auto watch = watchFolderTree(dir.path(), {3});
    ASSERT_TRUE(watch);
    fs::create_directories(dir / "c");
    EXPECT_FALSE(watch->take().complete);
}

} // namespace
} // namespace tw
