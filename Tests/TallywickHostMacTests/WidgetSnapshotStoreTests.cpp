// The widget snapshot store: writes once per content, answers whether it wrote, never replaces a good
// file after a failure, keeps the file private, and reads back only whole, bounded documents.
#include "WidgetSnapshotStore.hpp"

#include "Foundation/FileManager.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace tw {
namespace {

using test::TempDirectory;
namespace fs = std::filesystem;

// The id and amounts are fixed, so two records differ only in the time and label passed in:
// record(1) and record(2) have equal content, record(1, "good") does not. Version 1 and the 7 days
// are fixed too, because a later test edits both in the encoded text.
WidgetSnapshot record(double generatedAt = 1772357400, std::string label = "API") {
    WidgetSnapshot::Account account;
    account.id = UUID::fromString("6F9619FF-8B86-D011-B42D-00C04FC964FF").value();
    account.label = std::move(label);
    account.providerName = "Example";
    account.symbolName = "bolt";
    account.remaining = 12.5;
    account.status = WidgetSnapshot::Account::Status::ok;
    return WidgetSnapshot(1, Date::fromTimeIntervalSince1970(generatedAt), "Last 7 days", 7, {account});
}

TEST(WidgetSnapshotStore, withoutALocationNothingIsWrittenOrRead) {
    WidgetSnapshotStore store(std::nullopt);
    EXPECT_FALSE(store.write(record()));
    EXPECT_FALSE(store.write(record(1, "other")));
    EXPECT_FALSE(store.read());
}

TEST(WidgetSnapshotStore, writesOncePerContentIntoAPrivateFolder) {
    TempDirectory temp;
    // Neither folder level exists yet, so the first write has to create both, and each must come
    // out private, not just the innermost.
    const fs::path file = temp / "group" / "nested" / "widget-snapshot.json";
    WidgetSnapshotStore store(file);

    EXPECT_TRUE(store.write(record(1000)));
    EXPECT_EQ(test::fileMode(file.parent_path()), 0700u);
    EXPECT_EQ(test::fileMode(file.parent_path().parent_path()), 0700u);
    EXPECT_EQ(test::fileMode(file), 0600u);
    const std::string first = test::readFile(file);
    EXPECT_EQ(first, record(1000).encoded());

    // Only the generation time differs: no write, the file keeps the first record's time.
    EXPECT_FALSE(store.write(record(2000)));
    EXPECT_EQ(test::readFile(file), first);
    EXPECT_EQ(store.read(), record(1000));

    EXPECT_TRUE(store.write(record(3000, "renamed")));
    EXPECT_EQ(store.read(), record(3000, "renamed"));
    // Back to the earlier content is a change too: only the last write counts.
    EXPECT_TRUE(store.write(record(4000)));
}

TEST(WidgetSnapshotStore, aFailedWriteLeavesTheFileAndIsTriedAgain) {
    TempDirectory temp;
    const fs::path file = temp / "widget-snapshot.json";
    WidgetSnapshotStore store(file);
    ASSERT_TRUE(store.write(record(1, "good")));
    const std::string good = test::readFile(file);

    // A number that is not finite: nothing is encoded, the good file stays.
    WidgetSnapshot broken = record(2, "broken");
    broken.accounts[0].remaining = std::numeric_limits<double>::quiet_NaN();
    // The label differs from the last good write, so this refusal comes from the number and not
    // from unchanged content.
    EXPECT_FALSE(store.write(broken));
    EXPECT_EQ(test::readFile(file), good);

    // The replacement fails half way: the old file stays whole, and the same record is written next time.
    {
        detail::FileFaults::ScopedFailure failure(detail::FileFaults::Stage::rename);
        EXPECT_FALSE(store.write(record(3, "next")));
        // Shows the write got as far as the rename; a write refused earlier would also return
        // false and leave the file alone.
        EXPECT_TRUE(failure.fired());
    }
    EXPECT_EQ(test::readFile(file), good);
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1)
        << "no temporary file left behind";
    // The forced failure ended with the block above. True here means the failed attempt was not
    // remembered as the last content, or the same record would be skipped.
    EXPECT_TRUE(store.write(record(3, "next")));
    EXPECT_EQ(store.read(), record(3, "next"));
}

TEST(WidgetSnapshotStore, aFolderThatCannotBeCreatedFailsUntilItCan) {
    TempDirectory temp;
    // A plain file in the folder's place makes creating the folder fail. Once it is gone, the same
    // store must succeed with the same record, so it has to try the folder again.
    temp.write("blocker", "a file where the folder should be");
    WidgetSnapshotStore store(temp / "blocker" / "widget-snapshot.json");

    EXPECT_FALSE(store.write(record()));
    fs::remove(temp / "blocker");
    EXPECT_TRUE(store.write(record()));
}

TEST(WidgetSnapshotStore, aSecondWriterWritesItsFirstRecordWhateverTheFileHolds) {
    TempDirectory temp;
    const fs::path file = temp / "widget-snapshot.json";
    WidgetSnapshotStore first(file);
    ASSERT_TRUE(first.write(record(1)));

    // As after a restart: a new store has no memory of earlier writes, even of equal content.
    WidgetSnapshotStore second(file);
    EXPECT_TRUE(second.write(record(2)));
    EXPECT_EQ(second.read(), record(2));
    // The first store still only knows its own last write.
    EXPECT_FALSE(first.write(record(3)));
    // Still the second store's time: the first store remembers the content of record(1), finds
    // record(3) equal to it and does not write.
    EXPECT_EQ(second.read(), record(2));
}

// The eight records differ only in time, 0 to 7, so whichever thread gets in first writes and the
// other seven must find equal content. Comparing with the last content and writing must therefore
// act as one step; otherwise two threads could both see no earlier write.
TEST(WidgetSnapshotStore, concurrentWritesOfEqualContentWriteOnce) {
    TempDirectory temp;
    WidgetSnapshotStore store(temp / "widget-snapshot.json");
    std::atomic<int> wrote{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < 8; ++i) {
        writers.emplace_back([&, i] {
            if (store.write(record(i))) {
                ++wrote;
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    EXPECT_EQ(wrote.load(), 1);
    ASSERT_TRUE(store.read());
    // Which thread won is not known, so only the content can be compared, not the time.
    EXPECT_TRUE(store.read()->contentEquals(record()));
}

TEST(WidgetSnapshotStore, readsOnlyWholeBoundedDocuments) {
    TempDirectory temp;
    const fs::path file = temp / "widget-snapshot.json";
    WidgetSnapshotStore store(file);
    EXPECT_FALSE(store.read()) << "missing file";

    std::string versionTwo = record().encoded();
    versionTwo.replace(versionTwo.find("\"version\":1"), 11, "\"version\":2");
    std::string tooLarge = record().encoded();
    // Goes in before the last character, which must be the closing brace for the text to stay
    // valid JSON. The padding alone is as long as the cap, so the document is over it.
    tooLarge.insert(tooLarge.size() - 1, ",\"padding\":\"" + std::string(WidgetSnapshot::maximumFileSize, 'x') + "\"");
    std::string missingKey = record().encoded();
    // The 15 characters include the comma, so the rest stays valid JSON and only the key is
    // missing.
    missingKey.replace(missingKey.find("\"windowDays\":7,"), 15, "");

    const struct {
        const char* name;
        std::string contents;
        bool readable;
    } cases[] = {
        {"not JSON", "widget", false},
        {"a required key missing", missingKey, false},
        {"larger than the cap", tooLarge, false},
        {"another version with the same fields", versionTwo, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(file, c.contents);
        const std::optional<WidgetSnapshot> read = store.read();
        ASSERT_EQ(read.has_value(), c.readable);
        if (read) {
            EXPECT_EQ(read->version, 2);
            // A version 2 document still matches the version 1 record, so the version is not part
            // of the content compared.
            EXPECT_TRUE(read->contentEquals(record()));
        }
    }
}

TEST(WidgetSnapshotStore, defaultLocationIsTheSharedFolder) {
    TempDirectory home;
    const auto url = WidgetSnapshotStore::defaultURL({{"HOME", home.path().string()}});
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, home / ".local/share/tallywick/K7WD2RLM5A.com.orvane.tallywick/widget-snapshot.json");
    // Nothing has been written yet, so defaultURL itself must have made the folder, and made it
    // private.
    EXPECT_EQ(test::fileMode(url->parent_path()), 0700u);

    // With both set, XDG_DATA_HOME takes the place of the .local/share folder under HOME.
    const auto xdg =
        WidgetSnapshotStore::defaultURL({{"HOME", home.path().string()}, {"XDG_DATA_HOME", (home / "data").string()}});
    EXPECT_EQ(xdg, home / "data/tallywick/K7WD2RLM5A.com.orvane.tallywick/widget-snapshot.json");
}

} // namespace
} // namespace tw
