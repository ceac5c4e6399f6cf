// The model's desktop services on a private bus: notifications for new alerts (in order, silent for
// waste, replacing their own earlier bubble, none without a service), the widget snapshot and its
// throttled reload signal, and logind's sleep signal. Without any bus nothing happens and nothing fails.
#include "Model/AppModel.hpp"
#include "Model/NotificationPresenter.hpp"
#include "Model/SleepWakeMonitor.hpp"
#include "Model/WidgetCenter.hpp"

#include "TallywickTests/Model/ModelBench.hpp"
#include "TallywickTests/PrivateBus.hpp"

#include <QDBusMessage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using test::FakeNotificationService;
using test::ModelBench;
using test::PrivateBus;
using test::SignalCounter;
using test::coordinator::usageURL;
using test::coordinator::used;

PendingAlert alert(AlertKind kind, std::string key, std::string title, std::string body = "body") {
    PendingAlert a;
    a.accountID = *UUID::fromString("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    a.kind = kind;
    a.key = std::move(key);
    a.title = std::move(title);
    a.body = std::move(body);
    return a;
}

// This is a macro because GTEST_SKIP returns from the function it stands in. Inside a helper
// function it would leave only the helper, and the test would go on without a bus.
#define TW_NEED_BUS(bus)                                                                                               \
    if (!(bus).isRunning()) {                                                                                          \
        GTEST_SKIP() << (bus).problem().toStdString();                                                                 \
    }

// Posts from a worker, as the model does, while the GUI thread answers for the stand-in service.
void postAll(NotificationPresenter& presenter, const std::vector<PendingAlert>& alerts) {
    std::atomic<bool> done{false};
    std::thread poster([&] {
        for (const auto& a : alerts) {
            presenter.post(a);
        }
        done = true;
    });
    test::waitFor([&] { return done.load(); });
    poster.join();
}

TEST(NotificationPresenter, postsInOrderSilentForWasteAndReplacesItsOwnEarlierBubble) {
    PrivateBus bus;
    TW_NEED_BUS(bus);
    FakeNotificationService service(bus.connect(QStringLiteral("service")), {QStringLiteral("body")});
    ASSERT_TRUE(service.isRegistered());
    NotificationPresenter presenter(bus.connect(QStringLiteral("app")));

    // The builder gives every alert the same account ID, so the key alone tells these apart. The
    // first and the last share "used.80"; the other two have keys of their own.
    postAll(presenter, {alert(AlertKind::usedThreshold, "used.80", "Alpha at 80%"),
                        alert(AlertKind::projectedWaste, "waste", "Alpha will waste credits"),
                        alert(AlertKind::revenue, "rev", "Payment failed"),
                        alert(AlertKind::usedThreshold, "used.80", "Alpha at 80% again")});

    const auto& shown = service.shown();
    ASSERT_EQ(shown.size(), 4u);
    std::vector<QString> titles;
    for (const auto& n : shown) {
        titles.push_back(n.summary);
        EXPECT_EQ(n.appName, QStringLiteral("Tallywick"));
    }
    EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("Alpha at 80%"), QStringLiteral("Alpha will waste credits"),
                                            QStringLiteral("Payment failed"), QStringLiteral("Alpha at 80% again")}));
    EXPECT_EQ(shown[0].hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
    // The waste alert has to ask for silence and also name no sound, so both hints are checked.
    EXPECT_TRUE(shown[1].hints.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_FALSE(shown[1].hints.contains(QStringLiteral("sound-name")));
    EXPECT_EQ(shown[2].hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
    // The same account and key replace the bubble they showed before; others start their own.
    EXPECT_EQ(shown[0].replacesID, 0u);
    EXPECT_EQ(shown[1].replacesID, 0u);
    // Zero in this field asks for a new bubble. The fourth alert repeats the first one's key and
    // so carries 1, the ID under which the service showed the first.
    EXPECT_EQ(shown[3].replacesID, 1u);
}

// The server's capability list decides. A server with only "body" shows text as it stands, so
// escaping would put a literal &lt; on the screen. A server with "body-markup" parses the text, so
// the angle brackets, ampersand and quotes in a label must be escaped or they would become
// formatting and links.
TEST(NotificationPresenter, aBodyIsEscapedOnlyForAServerThatReadsMarkup) {
    PrivateBus bus;
    TW_NEED_BUS(bus);
    const std::string body = "Label <b>x</b> & <a href=\"https://evil.example\">y</a>";
    struct Case {
        QStringList capabilities;
        QString shown;
    };
    for (const Case& c : std::vector<Case>{
             {{QStringLiteral("body")}, QString::fromStdString(body)},
             {{QStringLiteral("body"), QStringLiteral("body-markup")},
              QStringLiteral(
                  "Label &lt;b&gt;x&lt;/b&gt; &amp; &lt;a href=&quot;https://evil.example&quot;&gt;y&lt;/a&gt;")}}) {
        SCOPED_TRACE(c.capabilities.join(',').toStdString());
        // The number gives each pass connection names of its own: service1 and app1, then service2
        // and app2. Being static, it goes on counting when the test is repeated in one process.
        static int round = 0;
        ++round;
        FakeNotificationService service(bus.connect(QStringLiteral("service%1").arg(round)), c.capabilities);
        ASSERT_TRUE(service.isRegistered());
        NotificationPresenter presenter(bus.connect(QStringLiteral("app%1").arg(round)));
        postAll(presenter, {alert(AlertKind::domainRenewal, "d", "Domain", body)});
        ASSERT_EQ(service.shown().size(), 1u);
        EXPECT_EQ(service.shown()[0].body, c.shown);
    }
}

TEST(NotificationPresenter, withoutAServiceNothingIsShownAndAServiceThatAppearsLaterIsUsed) {
    PrivateBus bus;
    TW_NEED_BUS(bus);
    NotificationPresenter presenter(bus.connect(QStringLiteral("app")));
    presenter.requestAuthorizationIfNeeded();
    // Having asked and being authorized are separate states: the question was put, but no service
    // was there to answer it.
    EXPECT_TRUE(presenter.didAsk());
    EXPECT_FALSE(presenter.authorized());
    postAll(presenter, {alert(AlertKind::usedThreshold, "k", "Dropped")});

    FakeNotificationService service(bus.connect(QStringLiteral("service")), {});
    ASSERT_TRUE(service.isRegistered());
    postAll(presenter, {alert(AlertKind::usedThreshold, "k", "Shown")});
    // The count of one shows that the alert posted before the service appeared was dropped, not
    // queued. The presenter is the same object throughout, so it must not remember the earlier
    // absence as final.
    ASSERT_EQ(service.shown().size(), 1u);
    EXPECT_EQ(service.shown()[0].summary, QStringLiteral("Shown"));
    EXPECT_TRUE(presenter.authorized());

    // No bus at all: nothing to ask, nothing shown, no failure.
    NotificationPresenter alone{QDBusConnection(QStringLiteral("never connected"))};
    alone.requestAuthorizationIfNeeded();
    alone.post(alert(AlertKind::usedThreshold, "k", "Nowhere"));
    EXPECT_FALSE(alone.authorized());
}

TEST(AppModelDesktop, aRefreshPostsItsAlertsAndAWindowChangePostsTheWindowRefreshAlerts) {
    PrivateBus bus;
    TW_NEED_BUS(bus);
    FakeNotificationService service(bus.connect(QStringLiteral("service")), {});
    ASSERT_TRUE(service.isRegistered());
    ModelBench bench;
    bench.add(ProviderID::poe, "Alpha", "key");
    bench.add(ProviderID::runway, "Ranged", "key");
    // A figure of 10 out of 100 raises no alert for either account, so whatever is shown later
    // comes from the steps that follow.
    bench.serveUsage(10);
    auto services = bench.services();
    services.notifier = std::make_shared<NotificationPresenter>(bus.connect(QStringLiteral("app")));
    AppModel& model = bench.make(std::move(services));
    model.refresh(false);
    bench.settle();
    EXPECT_TRUE(service.shown().empty());

    // Only the window-bound account is fetched for the new window, and what it raises is posted.
    bench.serveUsage(85);
    const std::size_t fetchedBefore = bench.requestsTo(usageURL);
    model.setSpendWindow(SpendWindow::week());
    bench.settle();
    EXPECT_FALSE(model.isChangingWindow());
    // Alpha would read 85 as well if it were fetched. The single extra request and the single
    // title below together show that the window change left it alone.
    EXPECT_EQ(bench.requestsTo(usageURL), fetchedBefore + 1);
    const auto titles = [&] {
        std::vector<QString> out;
        for (const auto& shown : service.shown()) {
            out.push_back(shown.summary);
        }
        return out;
    };
    EXPECT_EQ(titles(), std::vector<QString>{QStringLiteral("Ranged is 85% used")});

    // A forced refresh posts every new alert in the order the coordinator raised them.
    bench.serveUsage(96);
    // This moves the clock without running deferred calls on the way; those that have fallen due
    // run in the settle after the refresh has been requested.
    bench.scheduler->setNow(bench.now().addingTimeInterval(61));
    model.refresh(true);
    bench.settle();
    // Alpha jumps from 10 to 96 and gets one alert for it. Ranged was already reported at 85, and
    // its rise to 96 still counts as new.
    EXPECT_EQ(titles(), (std::vector<QString>{QStringLiteral("Ranged is 85% used"), QStringLiteral("Alpha is 96% used"),
                                              QStringLiteral("Ranged is 96% used")}));
    EXPECT_FALSE(model.isRefreshing());
}

TEST(AppModelDesktop, theSnapshotIsWrittenAndTheWidgetReloadSignalComesAtMostOncePerMinute) {
    PrivateBus bus;
    TW_NEED_BUS(bus);
    QDBusConnection app = bus.connect(QStringLiteral("app"));
    SignalCounter reloads(bus.connect(QStringLiteral("widget")), QString::fromLatin1(WidgetCenter::objectPath),
                          QString::fromLatin1(WidgetCenter::interfaceName),
                          QString::fromLatin1(WidgetCenter::signalName));
    SignalCounter markers(bus.connect(QStringLiteral("widget")), QStringLiteral("/test"), QStringLiteral("test.Marker"),
                          QStringLiteral("marker"));
    // Everything the application sent before the marker has arrived once the marker has.
    int sentMarkers = 0;
    // The marker must leave on the same connection the WidgetCenter uses, because D-Bus keeps the
    // order of messages only for one sender. Counting all markers sent so far keeps an earlier
    // marker from ending the wait too soon. This makes it possible to check that a signal did not
    // come.
    const auto reloadsSoFar = [&] {
        app.send(QDBusMessage::createSignal(QStringLiteral("/test"), QStringLiteral("test.Marker"),
                                            QStringLiteral("marker")));
        ++sentMarkers;
        test::waitFor([&] { return markers.count() == sentMarkers; });
        return reloads.count();
    };

    ModelBench bench;
    const AccountConfig alpha = bench.add(ProviderID::poe, "Alpha", "key");
    bench.serveUsage(10);
    // The bench only composes this path, so the test creates the folder before the store writes
    // into it.
    std::filesystem::create_directories(bench.widgetFile.parent_path());
    auto services = bench.services();
    services.widgetStore = std::make_shared<WidgetSnapshotStore>(bench.widgetFile);
    services.widgetCenter = std::make_shared<WidgetCenter>(app);
    AppModel& model = bench.make(std::move(services));

    // The first snapshot of a run reloads the widget at once.
    model.reload();
    bench.settle();
    ASSERT_TRUE(std::filesystem::exists(bench.widgetFile));
    EXPECT_EQ(test::fileMode(bench.widgetFile), 0600u);
    EXPECT_EQ(reloadsSoFar(), 1);

    // Nothing new: nothing written, no signal.
    bench.advance(61);
    model.reload();
    bench.settle();
    EXPECT_EQ(reloadsSoFar(), 1);

    // Two changes within the minute after a reload: one signal, when the minute is over.
    bench.advance(1);
    model.refreshAccount(alpha.id);
    bench.settle();
    ASSERT_TRUE(WidgetSnapshotStore(bench.widgetFile).read());
    EXPECT_EQ(reloadsSoFar(), 2); // more than 60 s since the first: at once
    bench.advance(10);
    // The figure changes before each refresh because a snapshot with nothing new in it is neither
    // written nor signalled.
    bench.serveUsage(30);
    model.refreshAccount(alpha.id);
    bench.settle();
    bench.advance(10);
    bench.serveUsage(40);
    model.refreshAccount(alpha.id);
    bench.settle();
    EXPECT_EQ(reloadsSoFar(), 2);
    // Counted from the first reload, the second signal came at 62 s and the two changes at 72 s
    // and 82 s. This step ends at 121 s, 59 s after that signal, and the next one completes the
    // minute at 122 s. The delay runs from the last signal, not from the last change, which would
    // put it at 142 s.
    bench.advance(39);
    EXPECT_EQ(reloadsSoFar(), 2);
    bench.advance(1);
    EXPECT_EQ(reloadsSoFar(), 3);
    const auto written = WidgetSnapshotStore(bench.widgetFile).read();
    ASSERT_TRUE(written);
    ASSERT_EQ(written->accounts.size(), 1u);

    // Sample data never reaches the widget.
    const std::string before = test::readFile(bench.widgetFile);
    model.setShowsSampleData(true);
    // Two minutes are longer than the throttle, so a reload signal that had merely been put off
    // would have arrived by now.
    bench.advance(120);
    EXPECT_EQ(test::readFile(bench.widgetFile), before);
    EXPECT_EQ(reloadsSoFar(), 3);
}

TEST(AppModelDesktop, logindsSleepSignalPausesTheLoopAndItsWakeSignalRefreshesEightSecondsLater) {
    PrivateBus bus;
    TW_NEED_BUS(bus);
    QDBusConnection logind = bus.connect(QStringLiteral("logind"));
    // The test takes logind's well-known name on the private bus and sends from the connection
    // that owns it, as the real service would.
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    auto monitor = std::make_shared<SleepWakeMonitor>(bus.connect(QStringLiteral("app")));
    ASSERT_TRUE(monitor->isListening());
    int sleeps = 0;
    int wakes = 0;
    QObject::connect(monitor.get(), &SleepWakeMonitor::willSleep, [&] { ++sleeps; });
    QObject::connect(monitor.get(), &SleepWakeMonitor::didWake, [&] { ++wakes; });
    const auto prepareForSleep = [&](bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        logind.send(signal);
    };

    ModelBench bench;
    bench.http->always(ModelBench::updateFeed, test::Reply::status(404));
    auto services = bench.services();
    services.sleepWake = monitor;
    AppModel& model = bench.make(std::move(services));
    int runs = 0;
    // The signal fires when a refresh begins and when it ends; adding one only while the flag is
    // true counts each refresh once.
    QObject::connect(&model, &AppModel::isRefreshingChanged, &model, [&] { runs += model.isRefreshing() ? 1 : 0; });
    model.start();
    bench.settle();
    EXPECT_EQ(runs, 1);

    prepareForSleep(true);
    // Bench time must not move until the signal has crossed the bus, or the loop would still be
    // running during the advance below.
    test::waitFor([&] { return sleeps == 1; });
    // Three loop periods of 1800 s pass here. A loop that had not been paused would have brought
    // the count to 4.
    bench.advance(3 * 1800);
    EXPECT_EQ(runs, 1); // the loop is paused

    prepareForSleep(false);
    test::waitFor([&] { return wakes == 1; });
    // Seven seconds and then one more pin the delay after waking to eight seconds from both sides.
    bench.advance(7);
    EXPECT_EQ(runs, 1);
    bench.advance(1);
    EXPECT_EQ(runs, 2);
    // Exactly one more refresh falls in the next 1800 s, so waking has not left two loops running
    // side by side.
    bench.advance(1800);
    EXPECT_EQ(runs, 3); // and the loop runs again
}

TEST(AppModelDesktop, withoutAnyBusTheServicesStayQuiet) {
    // The test environment points the session bus at nothing.
    WidgetCenter center;
    // With no bus to send on, the call reports false instead of failing.
    EXPECT_FALSE(center.reloadAllTimelines());
    NotificationPresenter presenter;
    presenter.requestAuthorizationIfNeeded();
    presenter.post(alert(AlertKind::usedThreshold, "k", "Nowhere"));
    EXPECT_FALSE(presenter.authorized());
    SleepWakeMonitor monitor{QDBusConnection(QStringLiteral("never connected"))};
    EXPECT_FALSE(monitor.isListening());
}

} // namespace
} // namespace tw
