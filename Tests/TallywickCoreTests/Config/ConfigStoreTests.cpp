/*
 * Runs ConfigStore against real files in temporary folders and compares what it returns with the
 * bytes on disk, the log and lastLoadFailure. A store reads its file on the first load or save and
 * answers from a cache afterwards, so tests that change the file behind its back call invalidate
 * or acknowledgeLoadFailure to make it look again. An unreadable file puts the store in a failed
 * state in which save and mutate throw, and most tests follow how that state is entered, reported
 * and left. The others cover the choice of folder, the exact file format, migration, injected
 * write failures and concurrent edits. A fixed clock makes the names of set-aside copies
 * predictable.
 */
#include "Config/ConfigStore.hpp"

#include "Foundation/Clock.hpp"
#include "Foundation/FileManager.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/TempDirectory.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::CapturingLogger;
using test::dateAt;
using test::fileMode;
using test::readFile;
using test::TempDirectory;
using test::writeFile;

// Every account made here has the same id and differs by label. The date is a whole second because
// the file drops fractions; with one, a configuration read back would not equal the one saved.
AccountConfig stripeAccount(std::string label) {
    AccountConfig account;
    account.id = *UUID::fromString("6f9619ff-8b86-d011-b42d-00c04fc964ff");
    account.providerID = ProviderID::stripe;
    account.label = std::move(label);
    account.createdAt = dateAt("2026-01-31T09:15:00Z");
    return account;
}

std::vector<std::string> fileNames(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives entries in no particular order, so they are sorted to compare
    // reliably. Subfolders are listed by name but not entered.
    std::sort(names.begin(), names.end());
    return names;
}

// Decodes the file as it is on disk, independent of the store's cache.
AppConfig onDisk(const fs::path& file) {
    return detail::decodeConfigFile(readFile(file));
}

class ConfigStoreFiles : public ::testing::Test {
protected:
    fs::path file() const { return folder / "config.json"; }
    // Each call gives a store with an empty cache on the same file and logger, much like a restart
    // of the program.
    std::unique_ptr<ConfigStore> makeStore() const { return std::make_unique<ConfigStore>(file(), logger); }

    TempDirectory folder;
    std::shared_ptr<CapturingLogger> logger = std::make_shared<CapturingLogger>();
    // The name of a set-aside copy contains the current time to the second, so the clock stands
    // still unless a test advances it.
    Clock::ScopedOverride clock{dateAt("2026-12-16T10:30:00Z")};
};

TEST(ConfigStore, defaultDirectoryPrefersTheOverrideThenTheConfigurationHomeThenHome) {
    const fs::path cwd = fs::current_path();
    // The environment is passed in as a value, so the variables of the test process stay
    // untouched. An empty variable counts as unset. The two relative paths are treated
    // differently: a relative override is resolved against the working directory, while a relative
    // XDG_CONFIG_HOME is skipped and HOME is used.
    const struct {
        const char* name;
        Environment environment;
        fs::path expected;
    } cases[] = {
        {"override", {{"TALLYWICK_CONFIG_DIR", "/srv/tw"}, {"HOME", "/home/ann"}}, "/srv/tw"},
        {"empty override", {{"TALLYWICK_CONFIG_DIR", ""}, {"HOME", "/home/ann"}}, "/home/ann/.config/tallywick"},
        {"home only", {{"HOME", "/home/ann"}}, "/home/ann/.config/tallywick"},
        {"relative override made absolute", {{"TALLYWICK_CONFIG_DIR", "conf/tw"}}, cwd / "conf/tw"},
        {"override before the configuration home",
         {{"TALLYWICK_CONFIG_DIR", "/srv/tw"}, {"XDG_CONFIG_HOME", "/data/conf"}, {"HOME", "/home/ann"}},
         "/srv/tw"},
        {"moved configuration home",
         {{"TALLYWICK_CONFIG_DIR", ""}, {"XDG_CONFIG_HOME", "/data/conf"}, {"HOME", "/home/ann"}},
         "/data/conf/tallywick"},
        {"relative configuration home ignored",
         {{"XDG_CONFIG_HOME", "conf"}, {"HOME", "/home/ann"}},
         "/home/ann/.config/tallywick"},
        {"empty configuration home ignored",
         {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/ann"}},
         "/home/ann/.config/tallywick"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConfigStore::defaultDirectory(c.environment), c.expected);
        EXPECT_EQ(ConfigStore::defaultFileURL(c.environment), c.expected / "config.json");
    }

    // An empty HOME is no home: the user database answers, never a folder relative to wherever the
    // program was started.
    for (const Environment& environment : {Environment{{"HOME", ""}}, Environment{}}) {
        const fs::path directory = ConfigStore::defaultDirectory(environment);
        EXPECT_TRUE(directory.is_absolute()) << directory;
        // homeDirectory with an empty environment gives the answer of the user database, so this
        // compares against it whatever account runs the tests.
        EXPECT_EQ(directory, *homeDirectory({}) / ".config/tallywick");
    }
}

TEST_F(ConfigStoreFiles, missingFileGivesTheDefaultsAndWritesNothing) {
    auto store = makeStore();
    EXPECT_EQ(store->path(), file().string());
    EXPECT_EQ(store->load(), AppConfig{});
    EXPECT_EQ(store->load().schemaVersion, 2);
    // A missing file is not a failure. If it were recorded as one, the very first save would be
    // refused.
    EXPECT_FALSE(store->lastLoadFailure());
    EXPECT_TRUE(fileNames(folder.path()).empty());
    EXPECT_EQ(logger->count(), 0U);

    // Later loads answer from the cache until it is dropped.
    AppConfig other;
    other.accounts = {stripeAccount("Shop")};
    writeFile(file(), detail::encodeConfigFile(other));
    EXPECT_EQ(store->load(), AppConfig{});
    store->invalidate();
    EXPECT_EQ(store->load(), other);
}

TEST_F(ConfigStoreFiles, firstSaveCreatesPrivateFoldersAndAPrivateFile) {
    const fs::path nested = folder / "one/two/config.json";
    ConfigStore store(nested, logger);
    AppConfig config;
    // save writes the current schema version whatever the caller put in, so 7 becomes 2, while
    // syncVersion is kept. The returned value is what was written, which is why the checks below
    // compare with it and not with config.
    config.schemaVersion = 7;
    config.syncVersion = 4;
    config.accounts = {stripeAccount("Shop")};

    const AppConfig written = store.save(config);
    EXPECT_EQ(written.schemaVersion, 2);
    EXPECT_EQ(written.syncVersion, 4);
    EXPECT_EQ(fileMode(nested), 0600U);
    EXPECT_EQ(fileMode(folder / "one"), 0700U);
    EXPECT_EQ(fileMode(folder / "one/two"), 0700U);
    // Nothing but the final file may remain, so a temporary file used for the write has to be gone
    // after a successful save.
    EXPECT_EQ(fileNames(folder / "one/two"), std::vector<std::string>{"config.json"});
    EXPECT_EQ(onDisk(nested), written);
    EXPECT_EQ(store.load(), written);

    // An existing folder keeps its mode.
    fs::permissions(folder / "one/two", fs::perms(0750));
    // The 0700 mode applies to folders the store creates itself. Resetting it here would undo a
    // choice the user made, such as 0750.
    store.save(config);
    EXPECT_EQ(fileMode(folder / "one/two"), 0750U);

    // A bare file name is saved in the working directory; there is no folder to create.
    const fs::path started = fs::current_path();
    // The working directory belongs to the whole process and is put back below. EXPECT_NO_THROW
    // catches an exception from save, so that line is reached even when the save fails.
    fs::current_path(folder / "one");
    ConfigStore bare(fs::path("config.json"), logger);
    EXPECT_NO_THROW(bare.save(config));
    fs::current_path(started);
    EXPECT_EQ(onDisk(folder / "one/config.json"), written);
}

TEST_F(ConfigStoreFiles, fileFormIsSortedPrettyWithWholeSecondDatesAndUpperCaseIDs) {
    AppConfig config;
    AccountConfig account = stripeAccount("Shop");
    account.createdAt = dateAt("2026-01-31T09:15:00.75Z"); // the fraction is dropped
    // Tags keep the order they were given, b before a. The acknowledged domains are entered in the
    // wrong order as well but come out sorted.
    account.tags = {"b", "a"};
    account.overrides = {{"site", "https://example.com/x"}};
    config.accounts = {account};
    config.alerts.acknowledgedDomains = {"b.com@2027-01-01T00:00:00Z", "a.com@2027-01-01T00:00:00Z"};
    makeStore()->save(config);

    EXPECT_EQ(readFile(file()), R"({
  "accounts" : [
    {
      "alertsEnabled" : true,
      "countsInTotals" : true,
      "createdAt" : "2026-01-31T09:15:00Z",
      "enabled" : true,
      "id" : "6F9619FF-8B86-D011-B42D-00C04FC964FF",
      "label" : "Shop",
      "overrides" : {
        "site" : "https://example.com/x"
      },
      "providerID" : "stripe",
      "tags" : [
        "b",
        "a"
      ]
    }
  ],
  "alerts" : {
    "acknowledgedDomains" : [
      "a.com@2027-01-01T00:00:00Z",
      "b.com@2027-01-01T00:00:00Z"
    ],
    "enabled" : true,
    "revenueKinds" : [
      "dispute",
      "paymentFailed"
    ],
    "usedThresholds" : [
      80,
      95
    ],
    "wasteLeadDays" : 3,
    "wasteThreshold" : 25
  },
  "display" : {
    "colorBySeverity" : false,
    "mergeIcons" : false,
    "mergedIcon" : "leader",
    "mergedShowsCount" : true,
    "refreshInterval" : 600,
    "relativeResetTimes" : true,
    "showLabels" : false,
    "spendWindow" : {
      "days" : 30,
      "kind" : "rolling"
    },
    "staleAfter" : 900,
    "statusItemStyle" : "percentage"
  },
  "launchAtLogin" : false,
  "schemaVersion" : 2,
  "syncVersion" : 0
})");
}

TEST_F(ConfigStoreFiles, undecodableFileIsCopiedAsideAndNeverOverwritten) {
    // The cases run from text that is no JSON to valid JSON with a single unknown value. One such
    // value makes the whole file unreadable; dropping just that part would lose it at the next
    // save.
    const struct {
        const char* name;
        const char* contents;
    } cases[] = {
        {"not JSON", "{\"accounts\": [ oops"},
        {"wrong shape", "[1, 2, 3]"},
        {"unknown provider",
         R"({"accounts": [{"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "providerID": "no-such-provider"}]})"},
        {"unknown style", R"({"display": {"statusItemStyle": "huge"}})"},
    };
    // The copy is named after the fixed clock, with the colons of 10:30:00 written as hyphens.
    const std::string copyName = "config.unreadable-2026-12-16T10-30-00Z.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs its own folder. The clock does not move, so a shared one would already
        // hold a copy of that name and the next copy would fail.
        TempDirectory dir;
        const fs::path path = dir / "config.json";
        writeFile(path, c.contents);
        auto log = std::make_shared<CapturingLogger>();
        ConfigStore store(path, log);

        EXPECT_EQ(store.load(), AppConfig{});
        const auto failure = store.lastLoadFailure();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->reason,
                  "config.json could not be read, so no accounts are shown. Your keys are untouched in the keyring.");
        EXPECT_EQ(failure->backupPath, (dir / copyName).string());
        EXPECT_EQ(readFile(dir / copyName), c.contents);
        // The copy holds the same contents as the configuration and gets the same private mode.
        EXPECT_EQ(fileMode(dir / copyName), 0600U);

        const std::vector<test::CapturedLine> lines = log->lines();
        // The lines are indexed below, so the count has to be right first. The copy is logged
        // before the refusal.
        ASSERT_EQ(lines.size(), 2U);
        EXPECT_EQ(lines[0].level, LogLevel::error);
        EXPECT_EQ(lines[0].category, "config");
        EXPECT_EQ(lines[0].rawMessage, "copied the unreadable config to " + copyName);
        EXPECT_EQ(lines[1].level, LogLevel::error);
        EXPECT_EQ(lines[1].rawMessage, "config.json was unreadable; refusing to overwrite it");

        AppConfig edited;
        edited.launchAtLogin = true;
        // The error's text and its failure are checked too, which EXPECT_THROW alone does not
        // allow.
        try {
            store.save(edited);
            ADD_FAILURE() << "save over an unreadable file succeeded";
        } catch (const ConfigStoreError& error) {
            EXPECT_TRUE(error.isRefusingToOverwriteUnreadableConfig());
            EXPECT_EQ(error.failure(), *failure);
            EXPECT_EQ(std::string(error.what()),
                      "Tallywick will not save over a config file it could not read. config.json could not be "
                      "read, so no accounts are shown. Your keys are untouched in the keyring. A copy is at " +
                          (dir / copyName).string() + ".");
        }
        EXPECT_THROW(store.mutate([](AppConfig& config) { config.launchAtLogin = true; }), ConfigStoreError);
        EXPECT_EQ(readFile(path), c.contents);
        // The refused edits must not have reached the cache either, so the store still answers
        // with the defaults and not with launchAtLogin set.
        EXPECT_EQ(store.load(), AppConfig{});
    }
}

TEST_F(ConfigStoreFiles, failedCopyLeavesTheCopySentenceOut) {
    const std::string copyName = "config.unreadable-2026-12-16T10-30-00Z.json";
    writeFile(file(), "garbage");
    // This takes the exact name that the fixed clock produces. The store must not replace an
    // earlier copy, so making the new one fails.
    writeFile(folder / copyName, "an earlier copy");
    auto store = makeStore();
    store->load();

    ASSERT_TRUE(store->lastLoadFailure());
    // Without a copy there is no path to report, no log line about copying, and no closing
    // sentence in the error message. The refusal to save stays the same.
    EXPECT_FALSE(store->lastLoadFailure()->backupPath);
    EXPECT_EQ(folder.read(copyName), "an earlier copy");
    EXPECT_EQ(logger->messages(), std::vector<std::string>{"config.json was unreadable; refusing to overwrite it"});
    try {
        store->save(AppConfig{});
        ADD_FAILURE() << "save succeeded";
    } catch (const ConfigStoreError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Tallywick will not save over a config file it could not read. config.json could not be read, so "
                  "no accounts are shown. Your keys are untouched in the keyring.");
    }
    EXPECT_EQ(folder.read("config.json"), "garbage");
}

TEST_F(ConfigStoreFiles, acknowledgingLetsSavesThroughOnceTheFileIsRepairedOrGone) {
    writeFile(file(), "garbage");
    auto store = makeStore();
    store->load();
    ASSERT_TRUE(store->lastLoadFailure());

    // Still broken: acknowledging only makes the store look again, which sets a second copy aside.
    store->acknowledgeLoadFailure();
    // Acknowledging clears the recorded failure without reading the file. The save below does the
    // reading and records the failure again.
    EXPECT_FALSE(store->lastLoadFailure());
    // One second later the second copy gets a name of its own, ending in 10-30-01Z. At the same
    // time as before, the first copy would be in the way and backupPath would be empty.
    clock.advance(1);
    AppConfig edited;
    edited.launchAtLogin = true;
    EXPECT_THROW(store->save(edited), ConfigStoreError);
    ASSERT_TRUE(store->lastLoadFailure());
    EXPECT_EQ(store->lastLoadFailure()->backupPath, (folder / "config.unreadable-2026-12-16T10-30-01Z.json").string());
    EXPECT_EQ(folder.read("config.json"), "garbage");

    // Removed by the user: the acknowledged store writes a fresh file.
    fs::remove(file());
    // The refused save above recorded a failure again, so it has to be acknowledged once more
    // although the file is gone.
    store->acknowledgeLoadFailure();
    EXPECT_EQ(store->save(edited), edited);
    EXPECT_EQ(onDisk(file()), edited);

    // Repaired by the user: the repaired content loads and later edits build on it.
    AppConfig repaired;
    repaired.accounts = {stripeAccount("Repaired")};
    writeFile(file(), "garbage");
    // The last save left a good configuration in the cache. It has to be dropped for the load
    // below to see the garbage and record a failure.
    store->invalidate();
    store->load();
    writeFile(file(), detail::encodeConfigFile(repaired));
    store->acknowledgeLoadFailure();
    const AppConfig result = store->mutate([](AppConfig& config) { config.syncVersion = 9; });
    // Only syncVersion was edited, so finding the repaired accounts shows that mutate started from
    // the file and not from the defaults given out during the failure.
    EXPECT_EQ(result.accounts, repaired.accounts);
    EXPECT_EQ(onDisk(file()).syncVersion, 9);
}

TEST_F(ConfigStoreFiles, fileThatCannotBeReadIsNeverOverwritten) {
    // Tests may run as root, who reads any file whatever its mode; a folder where the file should be
    // is unreadable for everyone.
    writeFile(file() / "precious", "keep me");
    auto store = makeStore();

    EXPECT_EQ(store->load(), AppConfig{});
    ASSERT_TRUE(store->lastLoadFailure());
    // A folder cannot be copied aside as a file, so no copy is reported, yet the refusal to save
    // still holds.
    EXPECT_EQ(store->lastLoadFailure()->backupPath, std::nullopt);
    EXPECT_EQ(logger->messages(), std::vector<std::string>{"config.json was unreadable; refusing to overwrite it"});
    EXPECT_THROW(store->save(AppConfig{}), ConfigStoreError);
    EXPECT_THROW(store->mutate([](AppConfig& config) { config.syncVersion = 1; }), ConfigStoreError);
    EXPECT_EQ(readFile(file() / "precious"), "keep me");
    EXPECT_EQ(fileNames(folder.path()), std::vector<std::string>{"config.json"});
}

TEST_F(ConfigStoreFiles, saveBeforeAnyLoadStillChecksTheFile) {
    writeFile(file(), "garbage");
    // A new store knows nothing about the file yet. save has to read it first, or the user's
    // damaged but perhaps repairable file would be replaced by the defaults.
    EXPECT_THROW(makeStore()->save(AppConfig{}), ConfigStoreError);
    EXPECT_EQ(folder.read("config.json"), "garbage");
}

TEST_F(ConfigStoreFiles, oldSchemaIsMigratedAndWrittenBackDuringTheLoad) {
    // A missing or null schema version counts as version 1, so all three cases take the same path
    // and log the same line.
    const struct {
        const char* name;
        const char* schemaMember;
    } cases[] = {
        {"schema 1", R"("schemaVersion": 1,)"}, {"no schema", ""}, {"null schema", R"("schemaVersion": null,)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        const fs::path path = dir / "config.json";
        // The label is a space and a JSON-escaped tab, which is blank once trimmed.
        writeFile(path, std::string("{") + c.schemaMember + R"( "display": {"showLabels": true}, "accounts": [
            {"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "providerID": "anthropic-admin", "label": " \t"}]})");
        auto log = std::make_shared<CapturingLogger>();
        ConfigStore store(path, log);

        const AppConfig loaded = store.load();
        EXPECT_EQ(loaded.schemaVersion, 2);
        // The migration from version 1 resets showLabels, which the file had as true. The blank
        // label is replaced by the provider's id.
        EXPECT_FALSE(loaded.display.showLabels);
        EXPECT_EQ(loaded.accounts.at(0).label, "anthropic-admin");
        EXPECT_EQ(onDisk(path), loaded);
        EXPECT_EQ(fileMode(path), 0600U);
        ASSERT_EQ(log->count(), 1U);
        EXPECT_EQ(log->lines()[0].level, LogLevel::info);
        EXPECT_EQ(log->lines()[0].category, "config");
        EXPECT_EQ(log->lines()[0].rawMessage, "migrating config from schema 1");
    }
}

TEST_F(ConfigStoreFiles, blankLabelIsMendedInMemoryButTheFileWaitsForTheNextSave) {
    // The file already has the current schema, so showLabels stays true here, unlike in the
    // migration above. Mending a label alone causes no write and no log line.
    const std::string contents = R"({"schemaVersion": 2, "display": {"showLabels": true}, "accounts": [
        {"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "providerID": "stripe", "label": "   "}]})";
    writeFile(file(), contents);
    auto store = makeStore();
    const AppConfig loaded = store->load();
    EXPECT_EQ(loaded.accounts.at(0).label, "stripe");
    EXPECT_TRUE(loaded.display.showLabels);
    EXPECT_EQ(folder.read("config.json"), contents);
    EXPECT_EQ(logger->count(), 0U);
}

TEST_F(ConfigStoreFiles, failedSaveLeavesTheOldFileAndTheCacheAlone) {
    auto store = makeStore();
    AppConfig first;
    first.accounts = {stripeAccount("First")};
    store->save(first);
    const std::string before = folder.read("config.json");

    // A save goes through these four steps, and a failure in any of them must leave the old file
    // whole.
    for (const auto stage : {detail::FileFaults::Stage::open, detail::FileFaults::Stage::write,
                             detail::FileFaults::Stage::fsync, detail::FileFaults::Stage::rename}) {
        SCOPED_TRACE(static_cast<int>(stage));
        AppConfig second = first;
        second.accounts.at(0).label = "Second";
        // The fault is lifted at the end of each pass, so it does not reach into the next one.
        const detail::FileFaults::ScopedFailure failure(stage);
        EXPECT_THROW(store->save(second), FileError);
        // Confirms that the save got as far as the chosen step, so the exception came from the
        // injected fault.
        EXPECT_TRUE(failure.fired());
        EXPECT_EQ(folder.read("config.json"), before);
        EXPECT_EQ(fileNames(folder.path()), std::vector<std::string>{"config.json"});
        // The cache may change only after the file has been replaced. Updated earlier, it would
        // answer "Second" here while the disk still holds "First".
        EXPECT_EQ(store->load(), first);
    }
}

TEST_F(ConfigStoreFiles, failedMigrationSaveStillReturnsTheMigratedConfiguration) {
    const std::string contents = R"({"schemaVersion": 1, "display": {"showLabels": true}})";
    writeFile(file(), contents);
    auto store = makeStore();
    {
        // The fault lasts until the end of this block, so the mutate further down can write
        // normally.
        const detail::FileFaults::ScopedFailure failure(detail::FileFaults::Stage::rename);
        const AppConfig loaded = store->load();
        EXPECT_TRUE(failure.fired());
        EXPECT_EQ(loaded.schemaVersion, 2);
        EXPECT_FALSE(loaded.display.showLabels);
    }
    EXPECT_EQ(folder.read("config.json"), contents);
    // The file was read without trouble and only the write-back failed. Recording that as a load
    // failure would block every later save.
    EXPECT_FALSE(store->lastLoadFailure());
    // The next save writes what the migration produced.
    store->mutate([](AppConfig&) {});
    // The edit changes nothing, but mutate writes all the same. The file still had showLabels as
    // true, so false can only come from the migrated configuration kept in the cache.
    EXPECT_FALSE(onDisk(file()).display.showLabels);
}

TEST_F(ConfigStoreFiles, concurrentMutationsLoseNoUpdate) {
    auto store = makeStore();
    constexpr int threads = 8;
    constexpr int perThread = 25;
    {
        // The jthreads join when the vector is destroyed at the end of this block, so the file is
        // read after the last edit.
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&store, t] {
                for (int i = 0; i < perThread; ++i) {
                    // Reading, editing and saving have to happen as one step. If two threads both
                    // started from syncVersion 41, both would write 42 and one edit would be lost.
                    store->mutate([&](AppConfig& config) {
                        ++config.syncVersion;
                        // Each text is unique, such as "3-17", so the set must end with 8 times
                        // 25, or 200, entries. It shows lost edits separately from the counter.
                        config.alerts.acknowledgedDomains.insert(std::to_string(t) + "-" + std::to_string(i));
                    });
                    if (i % 5 == 0) {
                        store->invalidate(); // force some edits to read the file back
                    }
                }
            });
        }
    }
    const AppConfig saved = onDisk(file());
    EXPECT_EQ(saved.syncVersion, threads * perThread);
    EXPECT_EQ(saved.alerts.acknowledgedDomains.size(), static_cast<size_t>(threads * perThread));
    // A store with an empty cache has to read the same result from the file.
    EXPECT_EQ(makeStore()->load(), saved);
}

} // namespace
} // namespace tw
