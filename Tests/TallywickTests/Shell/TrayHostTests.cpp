// The tray items in real tray hosts. In an XEmbed tray each item gets a place of its own, merging
// leaves one, the popover opens at its item and the items stand in configuration order at every
// start; those tests run only where a tray exists (Tests/Tray/run-with-tray sets one up) and are
// skipped elsewhere, unless TW_TRAY_REQUIRED says a tray must be there. Against a
// StatusNotifierWatcher of the test's own, on a private bus, the items register one after the other
// in configuration order and carry their pictures, tooltips and labels.
#include "AppKit/StatusNotifierItem.hpp"
#include "Model/AppModel.hpp"
#include "Shell/StatusItemController.hpp"
#include "TallywickTests/PrivateBus.hpp"
#include "TallywickTests/Shell/RealTray.hpp"
#include "TallywickTests/Shell/ShellBench.hpp"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

namespace tw {
namespace {

using test::ModelBench;
using test::ShellRecord;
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

// Ten enabled accounts "A01" to "A10", each with a reading, in that configuration order.
AppModel& tenAccounts(ModelBench& bench) {
    for (int i = 1; i <= 10; ++i) {
        bench.add(ProviderID::poe, (i < 10 ? "A0" : "A") + std::to_string(i), "key");
    }
    bench.serveUsage(40);
    AppModel& model = bench.make();
    model.reload();
    bench.settle();
    model.refresh(true);
    bench.settle();
    return model;
}

std::vector<std::string> configurationOrder(const AppModel& model) {
    std::vector<std::string> labels;
    for (const AccountState& state : model.menuBarStates()) {
        labels.push_back(state.account.label);
    }
    return labels;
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
        ASSERT_TRUE(untilTray([&] { return allPlaced(controller) && places() == 10; })) << "start " << start;
        std::vector<const StatusItem*> byPlace;
        for (const auto& [id, item] : controller.items()) {
            byPlace.push_back(item);
        }
        std::sort(byPlace.begin(), byPlace.end(),
                  [](const StatusItem* a, const StatusItem* b) { return a->geometry().x() < b->geometry().x(); });
        std::vector<std::string> order;
        for (const StatusItem* item : byPlace) {
            order.push_back(labelOf(model, item));
        }
        // A tray may fill from either end; the configuration order reads along it either way.
        std::vector<std::string> expected = configurationOrder(model);
        if (order.front() != expected.front()) {
            std::reverse(expected.begin(), expected.end());
        }
        EXPECT_EQ(order, expected) << "start " << start;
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
                if (id == QStringLiteral("tallywick-") + QString::fromStdString(state.id().uuidString())) {
                    label = state.account.label;
                }
            }
            order.push_back(label);
        }
        EXPECT_EQ(order, configurationOrder(model)) << "start " << start;
        orders.push_back(order);

        // What a host shows of the first item: the label and ordering index, the tooltip, and the
        // picture drawn at every slot size, not one picture for all.
        const QString first = notifier.watcher->items().front();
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
        ASSERT_EQ(pixmaps.size(), static_cast<qsizetype>(std::size(StatusNotifierItem::pixmapSides)));
        for (qsizetype i = 0; i < pixmaps.size(); ++i) {
            EXPECT_EQ(pixmaps[i].width, StatusNotifierItem::pixmapSides[i]);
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
    EXPECT_EQ(order, (std::vector<std::string>{"0", "1", "2"}));
}

TEST(NotifierHost, ANewHostGetsEveryItemAgainInItsOrder) {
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

    // The panel restarts: its watcher goes and a new one knows no item.
    notifier.watcher.reset();
    notifier.watcher = std::make_unique<TestWatcher>(notifier.bus.connect(QStringLiteral("watcher-again")));
    ASSERT_TRUE(notifier.watcher->isRegistered());
    ASSERT_TRUE(test::waitFor([&] { return notifier.watcher->items().size() == 3; }));
    std::vector<uint> order;
    for (const QString& service : notifier.watcher->items()) {
        order.push_back(itemProperty(notifier.host, service, QStringLiteral("XAyatanaOrderingIndex")).toUInt());
    }
    EXPECT_EQ(order, (std::vector<uint>{0, 1, 2}));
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
