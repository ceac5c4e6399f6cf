// The alert ledger: one cycle per account, pruning within a cycle, and its file (compact JSON keyed
// by upper-case UUIDs, private mode, tolerant reading, an old file kept when a write fails).
#include "Alerts/AlertLedger.hpp"

#include "Foundation/FileManager.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tw {
namespace {

// The text here is lower case, but the ledger's map is keyed by uuidString(), which the file test
// below shows in upper case. Look entries up through uuidString(), not through this literal. The
// parse result is dereferenced unchecked, so the text has to be a valid UUID.
const UUID alice = *UUID::fromString("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
const UUID bob = *UUID::fromString("ffffffff-0000-4000-8000-000000000001");

// A cycle is a plain string to the ledger. These two are dates, while other tests pass words such
// as "prepaid" or "revenue" in the same place.
constexpr const char* march = "2026-03-01T00:00:00Z";
constexpr const char* april = "2026-04-01T00:00:00Z";

TEST(AlertLedger, marksOneCycleAtATimePerAccount) {
    AlertLedger ledger;
    EXPECT_FALSE(ledger.hasFired(alice, march, "used-80"));

    ledger.markFired(alice, march, "used-80");
    ledger.markFired(alice, march, "waste");
    ledger.markFired(bob, "prepaid", "used-95");
    // Keys marked under the same cycle add up, so the second mark for alice does not displace the
    // first.
    EXPECT_TRUE(ledger.hasFired(alice, march, "used-80"));
    EXPECT_TRUE(ledger.hasFired(alice, march, "waste"));
    EXPECT_FALSE(ledger.hasFired(alice, march, "used-95"));
    // bob holds exactly this cycle and key, so a hit here would mean that marks leak between
    // accounts.
    EXPECT_FALSE(ledger.hasFired(alice, "prepaid", "used-95"));

    // The first key of the next cycle drops the whole previous cycle, and only for that account.
    ledger.markFired(alice, april, "used-95");
    // The whole map is compared because hasFired alone could not tell a removed March cycle from
    // one left behind with an empty set.
    const std::map<std::string, std::set<std::string>> aliceCycles{{april, {"used-95"}}};
    EXPECT_EQ(ledger.fired.at(alice.uuidString()), aliceCycles);
    EXPECT_FALSE(ledger.hasFired(alice, march, "used-80"));
    EXPECT_TRUE(ledger.hasFired(bob, "prepaid", "used-95"));

    ledger.forget(alice);
    EXPECT_FALSE(ledger.fired.contains(alice.uuidString()));
    EXPECT_TRUE(ledger.hasFired(bob, "prepaid", "used-95"));
}

// retain intersects the stored keys of one cycle with the given set. With ch_1 and ch_2 stored and
// ch_2 and ch_9 kept, the result is ch_2: ch_9 was never marked and is not added.
TEST(AlertLedger, retainPrunesOnlyACycleTheAccountHolds) {
    struct Row {
        const char* name;
        const char* cycle;
        std::set<std::string> keep;
        std::set<std::string> after;
    };
    const std::vector<Row> table = {
        {"intersection", "revenue", {"ch_2", "ch_9"}, {"ch_2"}},
        {"empty set keeps the cycle", "revenue", {}, {}},
        {"other cycle untouched", "domains", {}, {"ch_1", "ch_2"}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        AlertLedger ledger;
        ledger.markFired(alice, "revenue", "ch_1");
        ledger.markFired(alice, "revenue", "ch_2");
        ledger.retain(alice, row.cycle, row.keep);
        // This is an ASSERT because at("revenue") on the next line throws if the cycle is gone. An
        // emptied cycle has to remain as a key with an empty set.
        ASSERT_TRUE(ledger.fired.at(alice.uuidString()).contains("revenue"));
        EXPECT_EQ(ledger.fired.at(alice.uuidString()).at("revenue"), row.after);
        // Naming a cycle the account does not hold must not create it, which a careless operator[]
        // on the inner map would do.
        EXPECT_FALSE(ledger.fired.at(alice.uuidString()).contains("domains"));
    }
    // An account without an entry gets none.
    AlertLedger ledger;
    ledger.retain(bob, "revenue", {"x"});
    EXPECT_TRUE(ledger.fired.empty());
}

TEST(AlertLedger, fileIsCompactKeyedByUpperCaseIdsAndPrivate) {
    const test::TempDirectory folder;
    const auto file = folder / AlertLedger::fileName;
    AlertLedger ledger;
    ledger.markFired(alice, march, "used-80");
    ledger.markFired(alice, march, "waste");
    ledger.markFired(bob, "domains", "a.io@none#30");
    ledger.save(file);

    // The exact text pins the absence of white space and the order: accounts, then keys within a
    // cycle, are sorted, so "0A1B..." comes before "FFFF...".
    EXPECT_EQ(test::readFile(file), "{\"fired\":{\"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\":{\"2026-03-01T00:00:00Z\":"
                                    "[\"used-80\",\"waste\"]},\"FFFFFFFF-0000-4000-8000-000000000001\":{\"domains\":"
                                    "[\"a.io@none#30\"]}}}");
    // Mode 0600 lets the owner read and write and gives group and others nothing.
    EXPECT_EQ(test::fileMode(file), 0600u);
    EXPECT_EQ(AlertLedger::load(file), ledger);
}

TEST(AlertLedger, unreadableFilesLoadAsAnEmptyLedger) {
    const test::TempDirectory folder;
    struct Row {
        const char* name;
        const char* contents;
    };
    // The rows fail at different depths. "{}" and the array are valid JSON without the expected
    // member, while "wrong shape" has the right account key but a list of keys where an object of
    // cycles belongs.
    const std::vector<Row> table = {
        {"no fired member", "{}"},
        {"malformed", "{\"fired\":{"},
        {"not an object", "[1,2]"},
        {"wrong shape", "{\"fired\":{\"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\":[\"used-80\"]}}"},
        {"empty", ""},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        folder.write("alert-ledger.json", row.contents);
        // load reports none of these problems by throwing: an exception would fail the test, and
        // the result has to equal a default ledger.
        EXPECT_EQ(AlertLedger::load(folder / "alert-ledger.json"), AlertLedger{});
    }
    EXPECT_EQ(AlertLedger::load(folder / "missing.json"), AlertLedger{});
    // A folder where the file should be cannot be read either.
    std::filesystem::create_directory(folder / "folder.json");
    EXPECT_EQ(AlertLedger::load(folder / "folder.json"), AlertLedger{});
}

TEST(AlertLedger, readingCollapsesDuplicateKeys) {
    const test::TempDirectory folder;
    folder.write("alert-ledger.json", "{\"fired\":{\"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\":"
                                      "{\"revenue\":[\"ch_1\",\"ch_1\",\"ch_2\"]}},\"extra\":1}");
    // Three array elements become two because a cycle holds a set. The unknown "extra" member
    // beside "fired" does not make the file unreadable.
    AlertLedger expected;
    expected.markFired(alice, "revenue", "ch_1");
    expected.markFired(alice, "revenue", "ch_2");
    EXPECT_EQ(AlertLedger::load(folder / "alert-ledger.json"), expected);
}

TEST(AlertLedger, failedSaveThrowsAndKeepsTheOldFile) {
    const test::TempDirectory folder;
    const auto file = folder / AlertLedger::fileName;
    AlertLedger first;
    first.markFired(alice, "prepaid", "used-80");
    first.save(file);
    const std::string before = test::readFile(file);

    // The change is made on a copy, so first still describes what the file should hold after the
    // failed save.
    AlertLedger second = first;
    second.markFired(alice, "prepaid", "used-95");
    // Set up after first.save, which would otherwise fail as well. The failure stays armed until
    // the end of the test, so the reads below run while it is active.
    const detail::FileFaults::ScopedFailure failure(detail::FileFaults::Stage::rename);
    EXPECT_THROW(second.save(file), FileError);
    // The bytes are compared as well as the loaded value. A failure at the rename stage must come
    // before the old file is touched, so new contents cannot be written straight into it.
    EXPECT_EQ(test::readFile(file), before);
    EXPECT_EQ(AlertLedger::load(file), first);
}

} // namespace
} // namespace tw
