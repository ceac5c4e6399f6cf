// The widget's reading of the snapshot file: every way the file can fail ends in the preview entry
// with the empty selection; a file that decodes is shown as it is; the preview's fixed figures; and
// the one-entry timelines with their reload moment, for both kinds of provider.
#include "Support/Widget/SnapshotReader.hpp"
#include "Support/Widget/Timelines.hpp"
#include "Support/Widget/WidgetIntents.hpp"

#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/TimeZone.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::TempDirectory;
using test::writeFile;

// Lets a test name the accounts it expects without comparing whole records.
std::vector<std::string> labels(const WidgetSnapshot& snapshot) {
    std::vector<std::string> out;
    for (const WidgetSnapshot::Account& account : snapshot.accounts) {
        out.push_back(account.label);
    }
    return out;
}

// The id and the date are fixed, so two calls with the same version compare equal. Tests write one
// copy to the file and compare what they read with a fresh one. Version 1 is the default, and
// another number stands in for a file from a later version.
WidgetSnapshot oneAccount(int64_t version = 1) {
    WidgetSnapshot::Account account;
    account.id = *UUID::fromString("7D1E6E8A-1111-4222-8333-944455556666");
    account.label = "Shop";
    account.providerName = "Example";
    account.ledgerSide = LedgerSide::revenue;
    account.symbolName = "bag.fill";
    account.unit = UsageUnit::usd;
    return WidgetSnapshot(version, Date::fromTimeIntervalSince1970(1'758'000'000), "Last 7 days", 7, {account});
}

// It names the account from oneAccount() and fills in the other two choices as well, so an entry
// with an empty selection proves that it was replaced and not just passed through.
const Selection configured{UUID::fromString("7D1E6E8A-1111-4222-8333-944455556666"), "orders", "studio"};

// One way for the read to fail. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores. prepare sets up the failure in an empty folder and
// returns the path to read.
struct Failure {
    const char* name;
    std::function<std::filesystem::path(const TempDirectory&)> prepare;
};

// Holds no state of its own. It only carries the parameter, and the test body creates a new folder
// for each case.
class SnapshotReaderFallback : public ::testing::TestWithParam<Failure> {};

TEST_P(SnapshotReaderFallback, givesThePreviewEntryWithTheEmptySelection) {
    const TempDirectory folder;
    const std::filesystem::path file = GetParam().prepare(folder);
    // load() also accepts an Environment, so the path is wrapped in an optional to call the form
    // that takes a file.
    EXPECT_FALSE(SnapshotReader::load(std::optional(file)));

    // load() reports a failure as an empty result, and entry() turns that into the preview. The
    // selection is dropped with the file, so the preview is not filtered by an account, figure or
    // tag chosen for real data.
    const SnapshotEntry entry = Timelines::entry(configured, file);
    EXPECT_EQ(entry.snapshot, SnapshotReader::preview());
    EXPECT_TRUE(entry.selection.isEmpty());
    EXPECT_EQ(labels(entry.snapshot), (std::vector<std::string>{"Store", "Models", "Voice"}));
    // The settings lists never offer the preview's accounts.
    EXPECT_TRUE(AccountQuery{file}.suggestedEntities().empty());
    // A failed read also leaves the figure setting without a default.
    EXPECT_FALSE(FigureQuery{file}.defaultResult());
}

// Each case fails at a different stage: finding the file, opening it, checking its size, parsing
// it or reading its fields. The last argument names each test after its case, so a failure report
// shows which one broke.
INSTANTIATE_TEST_SUITE_P(EveryReadFailure, SnapshotReaderFallback,
                         ::testing::Values(Failure{"missing",
                                                   [](const TempDirectory& d) { return d / "widget-snapshot.json"; }},
                                           Failure{"aFolderInItsPlace",
                                                   [](const TempDirectory& d) {
                                                       // The path exists but cannot be read as a file, so
                                                       // checking for existence alone would not be enough.
                                                       std::filesystem::create_directory(d / "widget-snapshot.json");
                                                       return d / "widget-snapshot.json";
                                                   }},
                                           Failure{"emptyObject",
                                                   [](const TempDirectory& d) {
                                                       // This parses as JSON but has none of the fields a
                                                       // snapshot needs.
                                                       d.write("widget-snapshot.json", "{}");
                                                       return d / "widget-snapshot.json";
                                                   }},
                                           Failure{"malformed",
                                                   [](const TempDirectory& d) {
                                                       // The text stops inside the accounts array, like a
                                                       // file that was only partly written.
                                                       d.write("widget-snapshot.json", "{\"version\":1,\"accounts\":[");
                                                       return d / "widget-snapshot.json";
                                                   }},
                                           Failure{"wrongShape",
                                                   [](const TempDirectory& d) {
                                                       // This is valid JSON too, but the top level is an
                                                       // array where an object is expected.
                                                       d.write("widget-snapshot.json", "[1,2,3]");
                                                       return d / "widget-snapshot.json";
                                                   }},
                                           Failure{"overTheSizeCap",
                                                   [](const TempDirectory& d) {
                                                       // A valid document padded with trailing blanks beyond the cap.
                                                       std::string bytes = oneAccount().encoded();
                                                       // The padding brings the file to exactly one byte
                                                       // over the cap. Blanks after the document leave the
                                                       // JSON valid, so only the size can cause the
                                                       // refusal. The encoded record must be smaller than
                                                       // the cap, or the unsigned subtraction would wrap
                                                       // around.
                                                       bytes.append(WidgetSnapshot::maximumFileSize + 1 - bytes.size(),
                                                                    ' ');
                                                       d.write("widget-snapshot.json", bytes);
                                                       return d / "widget-snapshot.json";
                                                   }}),
                         [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// Having no path at all must end the same way as a path that cannot be read.
TEST(SnapshotReader, noSharedFolderGivesThePreview) {
    EXPECT_FALSE(SnapshotReader::load(std::optional<std::filesystem::path>()));
    const SnapshotEntry entry = Timelines::entry(configured, std::nullopt);
    EXPECT_EQ(entry.snapshot, SnapshotReader::preview());
    EXPECT_TRUE(entry.selection.isEmpty());
}

TEST(SnapshotReader, aDecodableFileIsShownAsItIsWithItsSelection) {
    const TempDirectory folder;
    struct Case {
        const char* name;
        WidgetSnapshot record;
    };
    // An empty account list is a valid record, not a failed read, so it must not bring up the
    // preview's accounts.
    WidgetSnapshot empty = oneAccount();
    empty.accounts.clear();
    // The loop overwrites the same file for each record. A version of 2 is accepted as long as the
    // record decodes, and in both cases the configured selection is kept.
    for (const Case& c : {Case{"laterVersion", oneAccount(2)}, Case{"noAccounts", empty}}) {
        SCOPED_TRACE(c.name);
        folder.write("widget-snapshot.json", c.record.encoded());
        const SnapshotEntry entry = Timelines::entry(configured, folder / "widget-snapshot.json");
        EXPECT_EQ(entry.snapshot, c.record);
        EXPECT_EQ(entry.selection, configured);
    }
}

TEST(SnapshotReader, readsFractionalSecondsAndAFileOfExactlyTheCap) {
    const TempDirectory folder;
    std::string bytes = oneAccount().encoded();
    // The encoder writes whole seconds without a decimal point. The check that follows matters
    // because replace() throws when given a position that was not found.
    const std::string whole = "\"generatedAt\":1758000000";
    ASSERT_NE(bytes.find(whole), std::string::npos);
    // A quarter of a second is exact in binary, so the value read back can be compared without a
    // rounding margin.
    bytes.replace(bytes.find(whole), whole.size(), "\"generatedAt\":1758000000.25");
    // The padding is worked out after the longer date is in place, so the file has exactly the
    // cap's size. Together with the case one byte over, this shows that the cap itself is still
    // allowed.
    bytes.append(WidgetSnapshot::maximumFileSize - bytes.size(), ' ');
    folder.write("widget-snapshot.json", bytes);
    const auto loaded = SnapshotReader::load(std::optional(folder / "widget-snapshot.json"));
    ASSERT_TRUE(loaded);
    EXPECT_DOUBLE_EQ(loaded->generatedAt.timeIntervalSince1970(), 1758000000.25);
}

TEST(SnapshotReader, findsTheFileInTheSharedDataFolder) {
    const TempDirectory home;
    // Both variables are set, and the expected path lies under XDG_DATA_HOME, so that one takes
    // precedence over a location derived from HOME.
    const Environment environment{{"HOME", home.path().string()}, {"XDG_DATA_HOME", (home / "data").string()}};
    const auto file = SnapshotReader::fileURL(environment);
    // The path is given although nothing exists there yet, so the test creates the folders itself
    // before writing the file.
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, home / "data/tallywick/K7WD2RLM5A.com.orvane.tallywick/widget-snapshot.json");
    std::filesystem::create_directories(file->parent_path());
    writeFile(*file, oneAccount().encoded());
    EXPECT_EQ(SnapshotReader::load(environment), oneAccount());
}

TEST(SnapshotReaderPreview, holdsTheFixedFiguresEndingToday) {
    const WidgetSnapshot& preview = SnapshotReader::preview();
    EXPECT_EQ(preview.windowTitle, "Last 14 days");
    EXPECT_EQ(preview.windowDays, 14);
    ASSERT_EQ(preview.accounts.size(), 3u);
    const WidgetSnapshot::Account& store = preview.accounts[0];
    ASSERT_TRUE(store.window);
    ASSERT_EQ(store.history.size(), 14u);
    // The last day is the start of today in the app's calendar, not the current time.
    EXPECT_EQ(store.history.back().day, Calendar::tallywick().startOfDay(Clock::now()));
    EXPECT_EQ(store.history.back().value, 960);
    // A day keeps its metrics by key, while the window's metrics further down are a list read by
    // position.
    EXPECT_EQ(store.history.back().metrics->at("orders"), 12);
    EXPECT_EQ(store.history.front().value, 420);
    EXPECT_EQ(store.window->windowValue, 9240);
    EXPECT_TRUE(store.window->reportsToday);
    ASSERT_TRUE(store.window->metrics);
    EXPECT_EQ(store.window->metrics->at(0).value, 118); // fixed, not the 117 the days add up to

    const WidgetSnapshot::Account& models = preview.accounts[1];
    EXPECT_EQ(models.window->windowValue, 212);
    EXPECT_EQ(models.history.back().value, 24);
    EXPECT_EQ(models.usedPercent, 62);
    const WidgetSnapshot::Account& voice = preview.accounts[2];
    // Voice has only a used percentage, without a window or daily history, so the preview also
    // covers an account that has nothing to chart.
    EXPECT_FALSE(voice.window);
    EXPECT_TRUE(voice.history.empty());
    EXPECT_EQ(voice.usedPercent, 81);
    EXPECT_EQ(preview.defaultAccount()->label, "Store");
}

// One entry is asked for directly and the other is reached through a missing file. Their snapshots
// are equal, ids included, because both use the same stored preview. Building it again with new
// random ids would break that equality.
TEST(SnapshotReaderPreview, isMadeOnceSoEntriesShareItsIdsAndDates) {
    const SnapshotEntry first = Timelines::previewEntry();
    const SnapshotEntry second = Timelines::entry(Selection{}, std::nullopt);
    EXPECT_EQ(first.snapshot, second.snapshot);
    EXPECT_NE(first.snapshot.accounts[0].id, first.snapshot.accounts[1].id);
}

TEST(WidgetTimelines, holdOneEntryAndReloadNineHundredSecondsLater) {
    const TempDirectory folder;
    folder.write("widget-snapshot.json", oneAccount().encoded());
    // Holds the clock at one moment until the end of the test, so no time passes between an
    // entry's date and its reload moment, and the difference is exactly 900 seconds.
    const Clock::ScopedOverride clock(Date::fromTimeIntervalSince1970(1'758'200'000));
    const TimelineContext context{false, folder / "widget-snapshot.json"};

    // The tag travels from the intent into the selection of the single entry.
    const Timeline intentTimeline =
        IntentTimelineProvider<LedgerIntent>{}.timeline(LedgerIntent{TagEntity{"x"}}, context);
    ASSERT_EQ(intentTimeline.entries.size(), 1u);
    EXPECT_EQ(intentTimeline.entries[0].selection.tag, "x");
    EXPECT_EQ(intentTimeline.reloadAfter.timeIntervalSince(intentTimeline.entries[0].date), 900);

    // The checks sit inside the callback and would pass unnoticed if it never ran. The counter
    // shows that it ran exactly once, before getTimeline returned.
    int calls = 0;
    StaticTimelineProvider{}.getTimeline(context, [&](const Timeline& timeline) {
        ++calls;
        ASSERT_EQ(timeline.entries.size(), 1u);
        EXPECT_EQ(timeline.entries[0].snapshot, oneAccount());
        EXPECT_EQ(timeline.reloadAfter.timeIntervalSince(timeline.entries[0].date), 900);
    });
    EXPECT_EQ(calls, 1);
}

// The file here is readable and differs from the preview, so any read would show up as a wrong
// snapshot. The first field of the context marks a gallery request and is what decides between the
// two.
TEST(WidgetTimelines, placeholdersAndGalleryPreviewsNeverReadTheFile) {
    const TempDirectory folder;
    folder.write("widget-snapshot.json", oneAccount().encoded());
    const TimelineContext gallery{true, folder / "widget-snapshot.json"};
    const IntentTimelineProvider<AccountIntent> provider;
    const AccountIntent intent{AccountEntity{"7D1E6E8A-1111-4222-8333-944455556666", "Shop", "Example"}};
    EXPECT_EQ(provider.placeholder(gallery).snapshot, SnapshotReader::preview());
    EXPECT_EQ(provider.snapshot(intent, gallery).snapshot, SnapshotReader::preview());
    StaticTimelineProvider{}.getSnapshot(
        gallery, [](const SnapshotEntry& entry) { EXPECT_EQ(entry.snapshot, SnapshotReader::preview()); });
    // Outside the gallery the same request reads the file.
    const TimelineContext desktop{false, folder / "widget-snapshot.json"};
    EXPECT_EQ(provider.snapshot(intent, desktop).snapshot, oneAccount());
    // The account id is held as text in the intent and parsed for the selection. Both sides are
    // compared in parsed form.
    EXPECT_EQ(provider.snapshot(intent, desktop).selection.accountID, intent.selection().accountID);
}

} // namespace
} // namespace tw
