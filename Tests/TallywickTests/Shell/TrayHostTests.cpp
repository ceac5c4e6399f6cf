// The tray items in real tray hosts. In an XEmbed tray each item gets a place of its own, merging
// leaves one, the popover opens at its item and the items stand in configuration order at every
// start; those tests run only where a tray exists (Tests/Tray/run-with-tray sets one up) and are
// skipped elsewhere, unless TW_TRAY_REQUIRED says a tray must be there. Against a
// StatusNotifierWatcher of the test's own, on a private bus, the items register one after the other,
// last first (hosts put each new item at the start), again whenever a host comes, and carry their
// pictures, tooltips, labels and the menu a host fetches and runs.
#include "AppKit/DBusMenuExporter.hpp"
#include "AppKit/StatusNotifierItem.hpp"
#include "Model/AppModel.hpp"
#include "Shell/StatusItemController.hpp"
#include "TallywickTests/PrivateBus.hpp"
#include "TallywickTests/Shell/RealTray.hpp"
#include "TallywickTests/Shell/ShellBench.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace tw {
namespace {

using test::configurationOrder;
using test::ModelBench;
using test::ShellRecord;
using test::tenAccounts;
using test::untilTray;

bool allPlaced(const StatusItemController& controller) {
    for (const auto& [id, item] : controller.items()) {
        if (item->geometry().isEmpty()) {
            return false;
        }
    }
    return controller.mergedItem() ? !controller.mergedItem()->geometry().isEmpty() : !controller.items().empty();
}

TEST(TrayHost, PlacesOneIconPerAccountThenOneMergedAndOpensThePopoverAtIt) {
    TW_NEED_TRAY();
    ModelBench bench;
    ShellRecord record;
    AppModel& model = test::threeAccounts(bench);
    StatusItemController controller(model, test::shellServices(bench, record, true));
    controller.start();

    ASSERT_EQ(controller.items().size(), 3u);
    // The tray lays icons out one by one as it embeds them.
    const auto places = [&controller] {
        std::set<std::pair<int, int>> at;
        for (const auto& [id, item] : controller.items()) {
            at.insert({item->geometry().x(), item->geometry().y()});
        }
        return at.size();
    };
    EXPECT_TRUE(untilTray([&] { return allPlaced(controller) && places() == 3; }))
        << "each icon has a place of its own; distinct places: " << places();

    model.updateConfig([](AppConfig& c) { c.display.mergeIcons = true; });
    bench.settle();
    QCoreApplication::processEvents();
    ASSERT_NE(controller.mergedItem(), nullptr);
    EXPECT_TRUE(controller.items().empty());
    ASSERT_TRUE(untilTray([&] { return allPlaced(controller); }));

    const QRect icon = controller.mergedItem()->geometry();
    controller.togglePopover(controller.mergedItem(), std::nullopt);
    ASSERT_TRUE(controller.isPopoverShown());
    QWidget* popover = controller.popoverWindow();
    ASSERT_TRUE(untilTray([&] { return popover->isVisible() && popover->geometry().top() > 0; }));
    const QRect at = popover->frameGeometry();
    EXPECT_EQ(at.width(), 360);
    // Below the top tray, under the icon (or as close as the screen edge allows).
    EXPECT_GE(at.top(), icon.bottom());
    EXPECT_LE(at.top(), icon.bottom() + 12);
    EXPECT_TRUE(at.left() <= icon.center().x() && icon.center().x() <= at.right() + 1)
        << "icon " << icon.x() << "," << icon.y() << " popover " << at.x() << "," << at.y();
    controller.closePopover();
}

std::string labelOf(const AppModel& model, const StatusItem* item) {
    for (const AccountState& state : model.menuBarStates()) {
        if (item->property("tallywickAccount").toString().toStdString() == state.id().uuidString()) {
            return state.account.label;
        }
    }
    return "?";
}

TEST(TrayHost, KeepsTheConfigurationOrderAtEveryStart) {
    TW_NEED_TRAY();
    std::vector<std::vector<std::string>> orders;
    for (int start = 0; start < 5; ++start) {
        ModelBench bench;
        ShellRecord record;
        AppModel& model = tenAccounts(bench);
        StatusItemController controller(model, test::shellServices(bench, record, true));
        controller.start();
        ASSERT_EQ(controller.items().size(), 10u);
        const auto places = [&controller] {
            std::set<int> at;
            for (const auto& [id, item] : controller.items()) {
                at.insert(item->geometry().x());
            }
            return at.size();
        };
        // Each place is read once: the tray may lay its icons out again while they are sorted, and a
        // comparison that changes its answer midway is no ordering at all.
        const auto leftToRight = [&controller, &model] {
            std::vector<std::pair<int, const StatusItem*>> byPlace;
            for (const auto& [id, item] : controller.items()) {
                byPlace.emplace_back(item->geometry().x(), item);
            }
            std::sort(byPlace.begin(), byPlace.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<std::string> order;
            for (const auto& [x, item] : byPlace) {
                order.push_back(labelOf(model, item));
            }
            return order;
        };
        // A loaded tray can take a moment to lay out the last icon it embedded; what counts is the
        // order it settles on, so the wait ends once the icons stand in order (or runs out).
        ASSERT_TRUE(untilTray([&] { return allPlaced(controller) && places() == 10; })) << "start " << start;
        untilTray([&] { return leftToRight() == configurationOrder(model); });
        const std::vector<std::string> order = leftToRight();
        // Left to right, as the popover and Settings list them.
        EXPECT_EQ(order, configurationOrder(model)) << "start " << start;
        orders.push_back(order);
    }
    for (const auto& order : orders) {
        EXPECT_EQ(order, orders.front());
    }
}

// org.kde.StatusNotifierWatcher as a panel runs it: items register by their bus names and the
// watcher keeps them in the order they came; a host is registered.
class TestWatcher final : public QDBusVirtualObject {
public:
    explicit TestWatcher(QDBusConnection connection)
        : connection_(std::move(connection)) {
        registered_ = connection_.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), this) &&
                      connection_.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    ~TestWatcher() override {
        connection_.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        connection_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    }

    bool isRegistered() const { return registered_; }
    // A host (re)starts with this watcher kept, as a panel's tray does when only it restarts.
    void announceHost() {
        connection_.send(QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"),
                                                    QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                    QStringLiteral("StatusNotifierHostRegistered")));
    }
    const QStringList& items() const { return items_; }
    void forget() { items_.clear(); }
    // Registrations wait for `answer()` instead of being answered at once.
    void holdAnswers() { holding_ = true; }
    int unanswered() const { return static_cast<int>(held_.size()); }
    void answer() {
        for (const QDBusMessage& message : held_) {
            connection_.send(message.createReply());
        }
        held_.clear();
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("RegisterStatusNotifierItem") && message.arguments().size() == 1) {
            const QString service = message.arguments()[0].toString();
            items_.push_back(service.startsWith(QLatin1Char('/')) ? message.service() + service : service);
            if (holding_) {
                message.setDelayedReply(true);
                held_.push_back(message);
            } else {
                connection.send(message.createReply());
            }
            return true;
        }
        if (message.member() == QLatin1String("Get") && message.arguments().size() == 2) {
            const QString name = message.arguments()[1].toString();
            QVariant value;
            if (name == QLatin1String("IsStatusNotifierHostRegistered")) {
                value = true;
            } else if (name == QLatin1String("ProtocolVersion")) {
                value = 0;
            } else if (name == QLatin1String("RegisteredStatusNotifierItems")) {
                value = items_;
            }
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        return false;
    }

private:
    QDBusConnection connection_;
    bool registered_ = false;
    QStringList items_;
    bool holding_ = false;
    std::vector<QDBusMessage> held_;
};

// One property of a registered item, read over the bus as a host would.
QVariant itemProperty(QDBusConnection& bus, const QString& service, const QString& name) {
    QDBusMessage get =
        QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({QStringLiteral("org.kde.StatusNotifierItem"), name});
    // The item answers from this same thread, so the wait must let events run.
    const QDBusMessage reply = bus.call(get, QDBus::BlockWithGui);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments()[0].value<QDBusVariant>().variant();
}

struct NotifierBench {
    test::PrivateBus bus;
    std::unique_ptr<TestWatcher> watcher;
    QDBusConnection host = QDBusConnection(QString());

    NotifierBench() {
        if (!bus.isRunning()) {
            return;
        }
        watcher = std::make_unique<TestWatcher>(bus.connect(QStringLiteral("watcher")));
        host = bus.connect(QStringLiteral("host"));
    }

    StatusItemController::Services services(ModelBench& bench, ShellRecord& record) {
        StatusItemController::Services services = test::shellServices(bench, record, true);
        test::PrivateBus* privateBus = &bus;
        services.statusBar = std::make_shared<StatusBar>(
            StatusBar::Kind::notifier, [privateBus](const QString& name) { return privateBus->connect(name); });
        return services;
    }
};

TEST(NotifierHost, RegistersTheItemsInConfigurationOrderAtEveryStart) {
    NotifierBench notifier;
    if (!notifier.bus.isRunning()) {
        GTEST_SKIP() << notifier.bus.problem().toStdString();
    }
    ASSERT_TRUE(notifier.watcher->isRegistered());
    StatusNotifierItem::registerTypes();
    std::vector<std::vector<std::string>> orders;
    for (int start = 0; start < 5; ++start) {
        notifier.watcher->forget();
        ModelBench bench;
        ShellRecord record;
        AppModel& model = tenAccounts(bench);
        StatusItemController controller(model, notifier.services(bench, record));
        controller.start();
        ASSERT_TRUE(test::waitFor([&] { return notifier.watcher->items().size() == 10; }))
            << "start " << start << ": " << notifier.watcher->items().size() << " registered";

        std::vector<std::string> order;
        for (const QString& service : notifier.watcher->items()) {
            const QString id = itemProperty(notifier.host, service, QStringLiteral("Id")).toString();
            std::string label = "?";
            for (const AccountState& state : model.menuBarStates()) {
                if (id.toStdString() == StatusItemController::itemID(state.descriptor.id, state.id())) {
                    label = state.account.label;
                }
            }
            order.push_back(label);
        }
        // Last first: a host that puts each new item at the start shows them in configuration order.
        std::vector<std::string> expected = configurationOrder(model);
        std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(order, expected) << "start " << start;
        orders.push_back(order);

        // What a host shows of the first item: the label and ordering index, the tooltip, and the
        // picture drawn at every slot size, not one picture for all.
        const QString first = notifier.watcher->items().back();
        const StatusItem* item = controller.items().at(model.menuBarStates().front().id());
        EXPECT_EQ(itemProperty(notifier.host, first, QStringLiteral("XAyatanaLabel")).toString(), item->label());
        EXPECT_FALSE(item->label().isEmpty());
        EXPECT_EQ(itemProperty(notifier.host, first, QStringLiteral("XAyatanaOrderingIndex")).toUInt(), 0u);
        const QDBusArgument tipArgument =
            itemProperty(notifier.host, first, QStringLiteral("ToolTip")).value<QDBusArgument>();
        NotifierToolTip tip;
        tipArgument >> tip;
        // The tooltip's title names the account, its text says how it stands; the label names it briefly.
        EXPECT_TRUE(tip.title.startsWith(QStringLiteral("A01 ("))) << tip.title.toStdString();
        EXPECT_TRUE(tip.text.startsWith(QStringLiteral("40% used"))) << tip.text.toStdString();
        EXPECT_EQ(item->label(), QStringLiteral("A01 40%"));
        const QDBusArgument pixmapArgument =
            itemProperty(notifier.host, first, QStringLiteral("IconPixmap")).value<QDBusArgument>();
        NotifierPixmaps pixmaps;
        pixmapArgument >> pixmaps;
        ASSERT_EQ(pixmaps.size(), static_cast<qsizetype>(std::size(StatusNotifierItem::pixmapDrawings)));
        for (qsizetype i = 0; i < pixmaps.size(); ++i) {
            EXPECT_EQ(pixmaps[i].width, StatusNotifierItem::pixmapDrawings[i].side);
            EXPECT_EQ(pixmaps[i].bytes.size(), pixmaps[i].width * pixmaps[i].height * 4);
            EXPECT_TRUE(std::any_of(pixmaps[i].bytes.begin(), pixmaps[i].bytes.end(), [](char b) { return b != 0; }))
                << "something drawn at " << pixmaps[i].width;
        }
        if (start == 0) {
            // A host's right click: the menu opens at the point it gives, as the item's place is unknown.
            QDBusMessage click = QDBusMessage::createMethodCall(first, QStringLiteral("/StatusNotifierItem"),
                                                                QStringLiteral("org.kde.StatusNotifierItem"),
                                                                QStringLiteral("ContextMenu"));
            click.setArguments({640, 3});
            notifier.host.call(click, QDBus::BlockWithGui);
            ASSERT_TRUE(test::waitFor([&] { return !record.menuPoints.empty(); }));
            EXPECT_EQ(record.menuPoints.front(), QPoint(640, 3));
        }
    }
    for (const auto& order : orders) {
        EXPECT_EQ(order, orders.front());
    }
}

// Counts one item's NewTitle signals as a host hears them.
class TitleListener : public QObject {
    Q_OBJECT

public:
    int heard = 0;

public Q_SLOTS:
    void newTitle() { ++heard; }
};

// A host that lists items by their titles (to choose which to hide) lists the accounts by name,
// and hears when a name changes; the merged item, which stands for them all, is the program's.
TEST(NotifierHost, TitlesEachItemByItsAccountAndTheMergedOneByTheProgram) {
    NotifierBench notifier;
    if (!notifier.bus.isRunning()) {
        GTEST_SKIP() << notifier.bus.problem().toStdString();
    }
    ModelBench bench;
    ShellRecord record;
    AppModel& model = test::threeAccounts(bench);
    StatusItemController controller(model, notifier.services(bench, record));
    controller.start();
    ASSERT_TRUE(test::waitFor([&] { return notifier.watcher->items().size() == 3; }));
    const auto titles = [&] {
        std::set<QString> read;
        for (const QString& service : notifier.watcher->items()) {
            read.insert(itemProperty(notifier.host, service, QStringLiteral("Title")).toString());
        }
        return read;
    };
    EXPECT_EQ(titles(), (std::set<QString>{"A (Poe)", "B (Poe)", "C (Poe)"}));

    // The first account renamed: its item's title follows and the host is told; a redraw that
    // leaves the name as it is tells it nothing.
    const QString first = notifier.watcher->items().back();
    TitleListener listener;
    ASSERT_TRUE(notifier.host.connect(
        first.left(first.indexOf(QLatin1Char('/'))), QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("NewTitle"), &listener, SLOT(newTitle())));
    model.updateConfig([](AppConfig& c) { c.accounts[0].label = "Poe for the team"; });
    bench.settle();
    ASSERT_TRUE(test::waitFor([&] { return listener.heard == 1; }));
    EXPECT_EQ(itemProperty(notifier.host, first, QStringLiteral("Title")).toString(),
              QStringLiteral("Poe for the team"));
    model.updateConfig([](AppConfig& c) { c.display.colorBySeverity = !c.display.colorBySeverity; });
    bench.settle();
    // A round trip to the bus daemon: a signal sent meanwhile has arrived by then.
    ASSERT_TRUE(notifier.host.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")));
    QCoreApplication::processEvents();
    EXPECT_EQ(listener.heard, 1);

    model.updateConfig([](AppConfig& c) { c.display.mergeIcons = true; });
    bench.settle();
    ASSERT_TRUE(test::waitFor([&] { return notifier.watcher->items().size() == 4; }));
    EXPECT_EQ(itemProperty(notifier.host, notifier.watcher->items().back(), QStringLiteral("Title")).toString(),
              QStringLiteral("Tallywick"));
}

// A host keeps the items a user hid by their Id, and lists them by it (Xfce's "Status Tray Items"):
// each account's reads as its provider and a short part of its id, never the whole id, and stays the
// same through a rename and at the next start; the merged item is the program's.
TEST(NotifierHost, KeysEachItemByAReadableIdThatOutlastsARenameAndARestart) {
    NotifierBench notifier;
    if (!notifier.bus.isRunning()) {
        GTEST_SKIP() << notifier.bus.problem().toStdString();
    }
    EXPECT_EQ(
        StatusItemController::itemID(ProviderID::stripe, *UUID::fromString("6F9619FF-8B86-D011-B42D-00C04FC964FF")),
        "tallywick-stripe-6f9619ff");
    ModelBench bench;
    ShellRecord record;
    AppModel& model = test::threeAccounts(bench);
    const auto ids = [&] {
        std::set<std::string> read;
        for (const QString& service : notifier.watcher->items()) {
            read.insert(itemProperty(notifier.host, service, QStringLiteral("Id")).toString().toStdString());
        }
        return read;
    };
    std::set<std::string> expected;
    for (const AccountState& state : model.menuBarStates()) {
        std::string group = state.id().uuidString().substr(0, 8);
        std::transform(group.begin(), group.end(), group.begin(), [](unsigned char c) { return std::tolower(c); });
        expected.insert("tallywick-poe-" + group);
    }
    ASSERT_EQ(expected.size(), 3u);
    std::set<std::string> first;
    {
        StatusItemController controller(model, notifier.services(bench, record));
        controller.start();
        ASSERT_TRUE(test::waitFor([&] { return notifier.watcher->items().size() == 3; }));
        first = ids();
        EXPECT_EQ(first, expected);
        model.updateConfig([](AppConfig& c) { c.accounts[0].label = "Poe for the team"; });
        bench.settle();
        EXPECT_EQ(ids(), first) << "after a rename";
    }
    notifier.watcher->forget();
    StatusItemController again(model, notifier.services(bench, record));
    again.start();
    ASSERT_TRUE(test::waitFor([&] { return notifier.watcher->items().size() == 3; }));
    EXPECT_EQ(ids(), first) << "at the next start";

    model.updateConfig([](AppConfig& c) { c.display.mergeIcons = true; });
    bench.settle();
    ASSERT_TRUE(test::waitFor([&] { return ids().count("tallywick") == 1; }));
}

TEST(NotifierHost, HandsTheNextItemOverOnlyOnceTheHostHasThePrevious) {
    NotifierBench notifier;
    if (!notifier.bus.isRunning()) {
        GTEST_SKIP() << notifier.bus.problem().toStdString();
    }
    notifier.watcher->holdAnswers();
    ModelBench bench;
    ShellRecord record;
    AppModel& model = test::threeAccounts(bench);
    StatusItemController controller(model, notifier.services(bench, record));
    controller.start();
    for (int placed = 1; placed <= 3; ++placed) {
        ASSERT_TRUE(test::waitFor([&] { return notifier.watcher->unanswered() == 1; })) << placed;
        // A round trip to the bus daemon: anything the items had sent meanwhile has arrived by then.
        ASSERT_TRUE(notifier.host.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")));
        QCoreApplication::processEvents();
        EXPECT_EQ(notifier.watcher->items().size(), static_cast<qsizetype>(placed)) << "one at a time";
        notifier.watcher->answer();
    }
    std::vector<std::string> order;
    for (const QString& service : notifier.watcher->items()) {
        order.push_back(
            itemProperty(notifier.host, service, QStringLiteral("XAyatanaOrderingIndex")).toString().toStdString());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"2", "1", "0"}));
}

TEST(NotifierHost, ANewHostGetsEveryItemAgainInItsOrder) {
    // The whole panel restarts (a new watcher that knows no item), or only its tray does (the
    // watcher stays and lists the items in whatever order the new host reads them back).
    const struct {
        const char* restart;
        bool watcherToo;
    } cases[] = {{"watcher and host", true}, {"host alone", false}};
    for (const auto& c : cases) {
        NotifierBench notifier;
        if (!notifier.bus.isRunning()) {
            GTEST_SKIP() << notifier.bus.problem().toStdString();
        }
        ModelBench bench;
        ShellRecord record;
        AppModel& model = test::threeAccounts(bench);
        StatusItemController controller(model, notifier.services(bench, record));
        controller.start();
        ASSERT_TRUE(test::waitFor([&] { return notifier.watcher->items().size() == 3; })) << c.restart;

        if (c.watcherToo) {
            notifier.watcher.reset();
            notifier.watcher = std::make_unique<TestWatcher>(notifier.bus.connect(QStringLiteral("watcher-again")));
            ASSERT_TRUE(notifier.watcher->isRegistered());
        } else {
            notifier.watcher->forget();
            notifier.watcher->announceHost();
        }
        ASSERT_TRUE(test::waitFor([&] { return notifier.watcher->items().size() == 3; })) << c.restart;
        std::vector<uint> order;
        for (const QString& service : notifier.watcher->items()) {
            order.push_back(itemProperty(notifier.host, service, QStringLiteral("XAyatanaOrderingIndex")).toUInt());
        }
        EXPECT_EQ(order, (std::vector<uint>{2, 1, 0})) << c.restart;
    }
}

// A call to the item's menu object as a host makes it.
QDBusMessage callMenu(QDBusConnection& bus, const QString& service, const QString& method, const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/MenuBar"),
                                                       QStringLiteral("com.canonical.dbusmenu"), method);
    call.setArguments(args);
    return bus.call(call, QDBus::BlockWithGui);
}

DBusMenuLayout fetchLayout(QDBusConnection& bus, const QString& service) {
    const QDBusMessage reply = callMenu(bus, service, QStringLiteral("GetLayout"), {0, -1, QStringList()});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        ADD_FAILURE() << "GetLayout: " << reply.errorMessage().toStdString();
        return {};
    }
    return qdbus_cast<DBusMenuLayout>(reply.arguments()[1]);
}

QDBusMessage click(QDBusConnection& bus, const QString& service, int id) {
    return callMenu(bus, service, QStringLiteral("Event"),
                    {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
}

TEST(NotifierHost, ServesTheMenuAHostFetchesAndRunsItsRows) {
    NotifierBench notifier;
    if (!notifier.bus.isRunning()) {
        GTEST_SKIP() << notifier.bus.problem().toStdString();
    }
    ModelBench bench;
    ShellRecord record;
    AppModel& model = test::threeAccounts(bench);
    StatusItemController controller(model, notifier.services(bench, record));
    int quits = 0;
    controller.onQuit = [&quits] { ++quits; };
    controller.start();
    ASSERT_TRUE(test::waitFor([&] { return notifier.watcher->items().size() == 3; }));
    for (const QString& service : notifier.watcher->items()) {
        EXPECT_EQ(itemProperty(notifier.host, service, QStringLiteral("Menu")).value<QDBusObjectPath>().path(),
                  QStringLiteral("/MenuBar"));
    }
    const QString service = notifier.watcher->items().front();

    // The rows, as the right-click menu shows them, without keys: those act only in our windows.
    const DBusMenuLayout layout = fetchLayout(notifier.host, service);
    std::vector<QString> rows;
    std::map<QString, int> ids;
    std::vector<QString> keyed;
    for (const DBusMenuLayout& row : layout.children) {
        const bool separator = row.properties.value(QStringLiteral("type")) == QStringLiteral("separator");
        const QString label =
            separator ? QStringLiteral("-") : row.properties.value(QStringLiteral("label")).toString();
        rows.push_back(label);
        ids[label] = row.id;
        if (row.properties.contains(QStringLiteral("shortcut"))) {
            keyed.push_back(label);
        }
    }
    EXPECT_EQ(rows, (std::vector<QString>{"Refresh all", "-", "Your Wrapped…", "Settings…", "Check for Updates…", "-",
                                          "Quit Tallywick"}));
    EXPECT_EQ(keyed, std::vector<QString>{}) << "rows sent with a shortcut";

    // Refresh all through the host: a refresh the user asked for starts.
    int refreshes = 0;
    QObject::connect(&model, &AppModel::isRefreshingChanged,
                     [&model, &refreshes] { refreshes += model.isRefreshing() ? 1 : 0; });
    ASSERT_EQ(click(notifier.host, service, ids["Refresh all"]).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(test::waitFor([&] { return refreshes == 1; }));
    bench.settle();

    // A row the program disables reaches the host disabled, and clicking it there does nothing.
    QAction* update = controller.menuActions().at(ids["Check for Updates…"] - 1);
    update->setEnabled(false);
    ASSERT_TRUE(test::waitFor([&] {
        const DBusMenuLayout now = fetchLayout(notifier.host, service);
        return now.children.size() == layout.children.size() &&
               now.children[ids["Check for Updates…"] - 1].properties.value(QStringLiteral("enabled")) == false;
    }));
    int updates = 0;
    QObject::connect(update, &QAction::triggered, [&updates] { ++updates; });
    click(notifier.host, service, ids["Check for Updates…"]);
    QCoreApplication::processEvents();
    EXPECT_EQ(updates, 0);

    EXPECT_EQ(click(notifier.host, service, 99).type(), QDBusMessage::ErrorMessage) << "no such row";
    ASSERT_EQ(click(notifier.host, service, ids["Quit Tallywick"]).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(test::waitFor([&] { return quits == 1; }));
}

TEST(NotifierHost, ARebuildReplacesTheItemsAndTheHostForgetsTheOldOnes) {
    NotifierBench notifier;
    if (!notifier.bus.isRunning()) {
        GTEST_SKIP() << notifier.bus.problem().toStdString();
    }
    ModelBench bench;
    ShellRecord record;
    AppModel& model = test::threeAccounts(bench);
    StatusItemController controller(model, notifier.services(bench, record));
    controller.start();
    ASSERT_TRUE(test::waitFor([&] { return notifier.watcher->items().size() == 3; }));
    const QStringList before = notifier.watcher->items();

    // A redraw keeps the items (and their bus names).
    model.updateConfig([](AppConfig& c) { c.display.colorBySeverity = true; });
    bench.settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(notifier.watcher->items(), before);

    model.updateConfig([](AppConfig& c) { c.display.mergeIcons = true; });
    bench.settle();
    QCoreApplication::processEvents();
    ASSERT_TRUE(test::waitFor([&] { return notifier.watcher->items().size() == 4; }));
    // The old names are gone from the bus, so a host drops their items.
    QDBusConnectionInterface* names = notifier.host.interface();
    ASSERT_TRUE(test::waitFor([&] {
        return std::none_of(before.begin(), before.end(),
                            [names](const QString& n) { return names->isServiceRegistered(n).value(); });
    }));
    EXPECT_TRUE(names->isServiceRegistered(notifier.watcher->items().back()).value());
}

} // namespace
} // namespace tw

#include "TrayHostTests.moc"
