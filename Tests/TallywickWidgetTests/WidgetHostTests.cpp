// The widget host against real files: timelines made again when their 900 seconds are up (on a
// pinned clock, never by waiting), at once on the application's reload signal, clicks handed to the
// running application or else to the desktop, and the placements kept in their file.
#include "WidgetHost.hpp"

#include "Foundation/Clock.hpp"
#include "PrivateBus.hpp"
#include "Support/TempDirectory.hpp"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using test::TempDirectory;

// Runs a WidgetHost on files in a temporary folder and looks at its tiles, the links it opens and
// the placements it stores. Tests write any placements first, then build the host from options()
// and call start() before they touch a tile. To change what is shown, they rewrite the snapshot
// file and then cause a reload, by the pinned clock, a direct call or a bus signal. Links end up
// either in an OpenRecorder on a private bus or in desktopOpened. This id ties the account in the
// snapshot to the choices in the placements, so the two must stay equal.
const std::string shopID = "0A000000-0000-4000-8000-000000000001";

// Between calls only the label differs, so the label tells which writing of the file a tile shows,
// while a placement that names shopID goes on matching.
WidgetSnapshot snapshotWith(const std::string& label) {
    WidgetSnapshot::Account shop;
    shop.id = *UUID::fromString(shopID);
    shop.label = label;
    shop.providerName = "Example";
    shop.ledgerSide = LedgerSide::cost;
    shop.symbolName = "bag.fill";
    shop.unit = UsageUnit::usd;
    shop.remaining = 20;
    shop.usedPercent = 40;
    return WidgetSnapshot(1, Date::fromTimeIntervalSince1970(1'758'000'000), "Last 7 days", 7, {shop});
}

std::string shownLabel(const WidgetTile* tile) {
    const auto& accounts = tile->entry().snapshot.accounts;
    // An entry without accounts gives an empty string, because front() on an empty vector is
    // undefined.
    return accounts.empty() ? std::string() : accounts.front().label;
}

void flushDeletes() {
    // deleteLater() takes effect when its posted event is handled, and most tests here never run
    // an event loop. A null receiver means the events of every object in this thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The paths are built from folder, so folder has to stay declared before them. The callback made
// in options() captures this, so a host must not outlive the fixture.
struct WidgetHostTest : ::testing::Test {
    TempDirectory folder;
    std::filesystem::path snapshot = folder / "shared/widget-snapshot.json";
    std::filesystem::path placements = folder / "config/widget-placements.json";
    std::vector<QUrl> desktopOpened;

    void SetUp() override {
        // Only the snapshot's folder is made here; saving placements has to create the config
        // folder itself.
        std::filesystem::create_directories(snapshot.parent_path());
        test::writeFile(snapshot, snapshotWith("Shop").encoded());
    }
    void TearDown() override { flushDeletes(); }

    // Without an argument the host gets a connection object that is not connected, so clicks
    // cannot reach an application and go to desktopOpen.
    WidgetHost::Options options(QDBusConnection bus = QDBusConnection(QString())) {
        WidgetHost::Options made;
        made.snapshotFile = snapshot;
        made.placementsFile = placements;
        made.bus = bus;
        made.desktopOpen = [this](const QUrl& url) {
            desktopOpened.push_back(url);
            return true;
        };
        made.showTiles = false;
        return made;
    }
    // ASSERT_TRUE leaves place() and not the test that called it: a failed save is reported, but
    // the test body runs on.
    void place(std::vector<Placement> list) { ASSERT_TRUE(Placement::save(placements, list)); }
};

TEST_F(WidgetHostTest, makesATimelineAgainOnlyWhenItsNineHundredSecondsAreUp) {
    place({{"a", WidgetKind::Id::account, WidgetFamily::small, shopID, 10, 20},
           {"b", WidgetKind::Id::balances, WidgetFamily::medium, std::nullopt, 10, 200}});
    const Date start = Date::fromTimeIntervalSince1970(1'758'100'000);
    std::optional<Clock::ScopedOverride> clock;
    // emplace() ends the old override before it makes the next, so two never overlap. The optional
    // is declared before the host and therefore outlives it.
    clock.emplace(start);
    WidgetHost host(options());
    host.start();
    ASSERT_EQ(host.count(), 2u);
    EXPECT_EQ(shownLabel(host.tile(0)), "Shop");
    EXPECT_EQ(host.tile(0)->entry().selection.accountID, UUID::fromString(shopID));
    EXPECT_EQ(host.reloadAfter(0).timeIntervalSince(start), 900);
    EXPECT_EQ(host.tile(1)->pos(), QPoint(10, 200));

    test::writeFile(snapshot, snapshotWith("Shop renamed").encoded());
    // One second early, the file already has the new label but the tiles keep the old one: the
    // time decides, not a change in the file.
    clock.emplace(start.addingTimeInterval(899));
    host.reloadDue();
    EXPECT_EQ(shownLabel(host.tile(0)), "Shop");
    EXPECT_EQ(shownLabel(host.tile(1)), "Shop");

    // The limit is inclusive, so exactly 900 seconds is due. The next reload is counted from this
    // one: 900 + 900 = 1800 seconds after start.
    clock.emplace(start.addingTimeInterval(900));
    host.reloadDue();
    EXPECT_EQ(shownLabel(host.tile(0)), "Shop renamed");
    EXPECT_EQ(shownLabel(host.tile(1)), "Shop renamed");
    EXPECT_EQ(host.reloadAfter(0).timeIntervalSince(start), 1800);
}

TEST_F(WidgetHostTest, aFileThatCannotBeReadShowsThePreviewAndTheNextGoodOneReturns) {
    place({{"a", WidgetKind::Id::account, WidgetFamily::medium, shopID, 0, 0}});
    WidgetHost host(options());
    host.start();
    // The JSON is cut off before its closing brace, so parsing fails although the file exists.
    test::writeFile(snapshot, "{\"version\":1");
    host.reloadAllTimelines();
    EXPECT_EQ(host.tile(0)->entry().snapshot, SnapshotReader::preview());
    // The preview is shown without the stored choice, yet that choice is not lost: it is back once
    // a good file is read below.
    EXPECT_TRUE(host.tile(0)->entry().selection.isEmpty());
    test::writeFile(snapshot, snapshotWith("Back").encoded());
    host.reloadAllTimelines();
    EXPECT_EQ(shownLabel(host.tile(0)), "Back");
    EXPECT_EQ(host.tile(0)->entry().selection.accountID, UUID::fromString(shopID));
}

TEST_F(WidgetHostTest, reloadsAtOnceOnTheApplicationsSignal) {
    const test::PrivateBus bus;
    if (!bus.running()) {
        GTEST_SKIP() << "dbus-daemon is not available";
    }
    // For the metric and trend kinds the choice is the account id followed by a bar; the account
    // kind takes the bare id.
    place({{"a", WidgetKind::Id::metric, WidgetFamily::small, shopID + "|", 0, 0}});
    WidgetHost host(options(bus.connect(QStringLiteral("widget"))));
    host.start();
    // The new file has to be in place before the signal goes out, since the reload reads it on
    // arrival.
    test::writeFile(snapshot, snapshotWith("Signalled").encoded());

    QDBusConnection app = bus.connect(QStringLiteral("app"));
    ASSERT_TRUE(app.send(QDBusMessage::createSignal(QStringLiteral("/com/orvane/tallywick"),
                                                    QStringLiteral("com.orvane.tallywick.WidgetCenter"),
                                                    QStringLiteral("reloadAllTimelines"))));
    // Only the bus delivery is waited for, bounded; no timeline timer is involved.
    QElapsedTimer waited;
    waited.start();
    while (shownLabel(host.tile(0)) != "Signalled" && waited.elapsed() < 5000) {
        // Bus messages are handed over by this thread's event loop, so the test must keep it
        // turning. After five seconds it gives up and the check below fails.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(shownLabel(host.tile(0)), "Signalled");
    // Qt keeps bus connections by name for the whole process. Left open, these names would give
    // the next test a connection to this test's daemon.
    QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    QDBusConnection::disconnectFromBus(QStringLiteral("widget"));
}

TEST_F(WidgetHostTest, aClickGoesToTheRunningApplicationThroughItsOpenMethod) {
    const test::PrivateBus bus;
    if (!bus.running()) {
        GTEST_SKIP() << "dbus-daemon is not available";
    }
    QDBusConnection app = bus.connect(QStringLiteral("app"));
    test::OpenRecorder recorder;
    // This option exports just the slots marked Q_SCRIPTABLE, as Open is. The object is registered
    // before the service name, so whoever sees the name can already call it.
    ASSERT_TRUE(
        app.registerObject(QStringLiteral("/com/orvane/tallywick"), &recorder, QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(app.registerService(QStringLiteral("com.orvane.tallywick")));

    place({{"a", WidgetKind::Id::account, WidgetFamily::small, shopID, 0, 0},
           {"b", WidgetKind::Id::ledger, WidgetFamily::small, std::nullopt, 0, 0}});
    WidgetHost host(options(bus.connect(QStringLiteral("widget"))));
    host.start();
    EXPECT_TRUE(host.tile(0)->activate());
    EXPECT_TRUE(host.tile(1)->activate());
    QElapsedTimer waited;
    waited.start();
    // The recorder lives in this thread, so its slot runs while events are processed here. Both
    // calls are awaited before their order is compared.
    while (recorder.opened.size() < 2 && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(recorder.opened, (QStringList{QString::fromStdString("tallywick://account/" + shopID),
                                            QStringLiteral("tallywick://open")}));
    EXPECT_TRUE(desktopOpened.empty());
    QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    QDBusConnection::disconnectFromBus(QStringLiteral("widget"));
}

TEST_F(WidgetHostTest, withoutTheApplicationTheDesktopOpensTheLinkAndEmptyTilesOpenNothing) {
    place({{"a", WidgetKind::Id::trend, WidgetFamily::medium, shopID + "|", 0, 0}});
    WidgetHost host(options());
    host.start();
    EXPECT_TRUE(host.tile(0)->activate());
    ASSERT_EQ(desktopOpened.size(), 1u);
    EXPECT_EQ(desktopOpened[0].toString().toStdString(), "tallywick://account/" + shopID);

    WidgetSnapshot empty = snapshotWith("x");
    empty.accounts.clear();
    test::writeFile(snapshot, empty.encoded());
    host.reloadAllTimelines();
    // With no account to lead to, a trend tile has no link: activate() returns false and the
    // desktop is not asked again.
    EXPECT_FALSE(host.tile(0)->activate());
    EXPECT_EQ(desktopOpened.size(), 1u);
}

TEST_F(WidgetHostTest, keepsPlacementsInTheirFile) {
    WidgetHost host(options());
    host.start();
    // A missing placements file is a normal first start with no tiles.
    EXPECT_EQ(host.count(), 0u);
    host.add(WidgetKind::Id::account, WidgetFamily::large);
    host.add(WidgetKind::Id::ledger, WidgetFamily::medium);
    ASSERT_EQ(host.count(), 2u);
    // A new account widget starts with the default account; a ledger with no tag.
    EXPECT_EQ(host.placement(0).choice, shopID);
    EXPECT_FALSE(host.placement(1).choice);
    host.setChoice(host.placement(1).uid, "studio");
    EXPECT_EQ(host.tile(1)->entry().selection.tag, "studio");
    // Removal goes by uid because positions shift: the ledger moves from index 1 to index 0 here.
    host.remove(host.placement(0).uid);

    // Reading the file afresh shows that the additions, the new choice and the removal were saved
    // without a separate call.
    const std::vector<Placement> stored = Placement::load(placements);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], host.placement(0));
    // Owner may read and write; nobody else has access.
    EXPECT_EQ(test::fileMode(placements), 0600u);
}

TEST(WidgetPlacements, unreadableOrForeignEntriesAreLeftOut) {
    const TempDirectory folder;
    struct Case {
        const char* name;
        std::string contents;
        std::size_t count;
    };
    // The first two cases spoil the file as a whole, the next three a single entry. The last shows
    // that a bad entry is dropped alone and its good neighbour stays.
    const std::vector<Case> cases{
        {"malformed", "{\"widgets\":[", 0},
        {"notAnObject", "[]", 0},
        {"unknownKind", R"({"widgets":[{"uid":"a","kind":"TallywickClock","family":"small"}]})", 0},
        {"sizeNotOffered", R"({"widgets":[{"uid":"a","kind":"TallywickMetric","family":"large"}]})", 0},
        {"noUid", R"({"widgets":[{"kind":"TallywickMetric","family":"small"}]})", 0},
        {"oneGoodOneBad",
         R"({"widgets":[{"uid":"a","kind":"TallywickBalances","family":"large","x":5,"y":6},{"uid":"b","kind":"?"}]})",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("placements.json", c.contents);
        EXPECT_EQ(Placement::load(folder / "placements.json").size(), c.count);
    }
    EXPECT_TRUE(Placement::load(folder / "missing.json").empty());
}

} // namespace
} // namespace tw
