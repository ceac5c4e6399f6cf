// A save killed between creating its temporary file and renaming it leaves a whole copy of the
// store behind; loading the store clears such leftovers of its own file, and nothing else.
#include "Alerts/AlertLedger.hpp"
#include "Config/ConfigStore.hpp"
#include "History/HistoryStore.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/Diagnostics/NetworkLog.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace tw {
namespace {

// Writes the file first and backdates it afterwards, because writing sets the modification time to
// the present. Access and modification time both become `ageSeconds` ago.
void plant(const std::filesystem::path& path, long ageSeconds) {
    test::writeFile(path, R"({"accounts":[]})");
    timespec times[2]{};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= ageSeconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A leftover has to meet three conditions to be removed: a leading dot, the store's own file name
// before ".tmp-", and an age over a minute. Each planted file that must survive breaks just one of
// them.
TEST(StoreTemporaries, loadingAStoreRemovesItsOwnLeftoversOlderThanAMinute) {
    const UUID account = *UUID::fromString("0F8E2A64-3C1B-4D5E-9A7F-6B2C8D0E1F3A");
    struct Row {
        const char* store;
        // The store's file in `dir`, and one load of it.
        std::function<std::filesystem::path(const test::TempDirectory& dir)> file;
        // Runs after the files are planted and has to trigger the clearing by itself.
        std::function<void(const test::TempDirectory& dir)> load;
    };
    const auto logger = std::make_shared<test::CapturingLogger>();
    const Row rows[] = {
        {"configuration", [](const auto& dir) { return dir / "config.json"; },
         [&](const auto& dir) { ConfigStore(dir / "config.json", logger).load(); }},
        {"history",
         [&](const auto& dir) {
             // The planted files go into this folder before the store is loaded.
             std::filesystem::create_directories(dir / "history");
             return dir / "history" / (account.lowercaseString() + ".jsonl");
         },
         [&](const auto& dir) { HistoryStore(dir / "history", logger).load(account); }},
        {"alert ledger", [](const auto& dir) { return dir / "alert-ledger.json"; },
         [](const auto& dir) { AlertLedger::load(dir / "alert-ledger.json"); }},
        {"request log", [](const auto& dir) { return dir / "network.jsonl"; },
         [](const auto& dir) { NetworkLog(dir / "network.jsonl").records(Date::distantPast()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.store);
        // A new directory for each row, so no store sees files planted for another.
        const test::TempDirectory dir;
        const std::filesystem::path file = row.file(dir);
        const std::filesystem::path folder = file.parent_path();
        const std::string name = file.filename().string();
        // For the configuration this is ".config.json.tmp-3e9c0a7d51f2".
        const std::filesystem::path stale = folder / ("." + name + ".tmp-3e9c0a7d51f2");
        const std::filesystem::path fresh = folder / ("." + name + ".tmp-b84f16e2c07a");
        const std::filesystem::path foreign = folder / ".unrelated.json.tmp-3e9c0a7d51f2";
        const std::filesystem::path lookalike = folder / (name + ".tmp-3e9c0a7d51f2");
        // 90 seconds lies beyond the one-minute limit and 10 within it; a file that young could
        // belong to a save still running. The other two are an hour old, so only their names can
        // spare them.
        plant(stale, 90);
        plant(fresh, 10);
        plant(foreign, 3600);
        plant(lookalike, 3600);

        // The store's own file was not planted, so the clearing must work even when there is
        // nothing to load.
        row.load(dir);

        EXPECT_FALSE(std::filesystem::exists(stale));
        EXPECT_TRUE(std::filesystem::exists(fresh));
        EXPECT_TRUE(std::filesystem::exists(foreign));
        EXPECT_TRUE(std::filesystem::exists(lookalike));
    }
}

} // namespace
} // namespace tw
