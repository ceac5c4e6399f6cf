// The menu a StatusNotifierItem host fetches: each kind of row as the host reads it (never with its
// shortcut, which acts only in the program's windows), and a change of a row reaching the host as
// the protocol's signal, with what the row lost named as removed.
#include "AppKit/DBusMenuExporter.hpp"
#include "TallywickTests/PrivateBus.hpp"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>

#include <gtest/gtest.h>

#include <map>

namespace tw {
namespace {

TEST(DBusMenu, DescribesEachRowAsHostsReadIt) {
    QObject owner;
    const auto make = [&owner](const QString& text) { return new QAction(text, &owner); };

    QAction* mnemonic = make(QStringLiteral("&Open my_file && more"));
    QAction* disabled = make(QStringLiteral("Later"));
    disabled->setEnabled(false);
    QAction* checked = make(QStringLiteral("Pinned"));
    checked->setCheckable(true);
    checked->setChecked(true);
    auto* group = new QActionGroup(&owner);
    QAction* radio = make(QStringLiteral("Daily"));
    radio->setCheckable(true);
    group->addAction(radio);
    QAction* hidden = make(QStringLiteral("Hidden"));
    hidden->setVisible(false);
    QAction* separator = make(QString());
    separator->setSeparator(true);
    QAction* shortcuts = make(QStringLiteral("Settings…"));
    shortcuts->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+,")));

    DBusMenuExporter menu(QDBusConnection(QString()), QStringLiteral("/MenuBar"));
    menu.setActions({mnemonic, disabled, checked, radio, hidden, separator, shortcuts});

    const auto row = [](QString label, bool enabled = true, bool visible = true) {
        return QVariantMap{{QStringLiteral("label"), label},
                           {QStringLiteral("enabled"), enabled},
                           {QStringLiteral("visible"), visible}};
    };
    QVariantMap pinned = row(QStringLiteral("Pinned"));
    pinned.insert({{QStringLiteral("toggle-type"), QStringLiteral("checkmark")}, {QStringLiteral("toggle-state"), 1}});
    QVariantMap daily = row(QStringLiteral("Daily"));
    daily.insert({{QStringLiteral("toggle-type"), QStringLiteral("radio")}, {QStringLiteral("toggle-state"), 0}});
    const std::vector<QVariantMap> expected = {
        row(QStringLiteral("_Open my__file & more")),
        row(QStringLiteral("Later"), false),
        pinned,
        daily,
        // Qt counts a hidden action as disabled too.
        row(QStringLiteral("Hidden"), false, false),
        {{QStringLiteral("type"), QStringLiteral("separator")}, {QStringLiteral("visible"), true}},
        // Its shortcut stays in the program's windows: the host's menu would offer keys that do nothing there.
        row(QStringLiteral("Settings…")),
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QVariantMap got = menu.properties(static_cast<int>(i) + 1);
        EXPECT_EQ(got.keys(), expected[i].keys()) << "row " << i + 1;
        for (auto it = expected[i].begin(); it != expected[i].end(); ++it) {
            EXPECT_EQ(got.value(it.key()), *it) << "row " << i + 1 << " " << it.key().toStdString();
        }
    }

    // The root holds the rows; depth 0 asks for the root alone; names keep only what is asked.
    EXPECT_EQ(menu.layout(DBusMenuExporter::rootId, -1, {}).children.size(), 7);
    EXPECT_TRUE(menu.layout(DBusMenuExporter::rootId, 0, {}).children.isEmpty());
    const DBusMenuLayout labels = menu.layout(DBusMenuExporter::rootId, 1, {QStringLiteral("label")});
    EXPECT_EQ(labels.children[1].properties, (QVariantMap{{QStringLiteral("label"), QStringLiteral("Later")}}));
    EXPECT_TRUE(labels.children[5].properties.isEmpty()) << "a separator has no label";
    EXPECT_TRUE(menu.properties(8).isEmpty());
    for (const DBusMenuLayout& child : menu.layout(DBusMenuExporter::rootId, -1, {}).children) {
        EXPECT_FALSE(child.properties.contains(QStringLiteral("shortcut"))) << "row " << child.id;
    }
    EXPECT_TRUE(
        menu.layout(DBusMenuExporter::rootId, -1, {QStringLiteral("shortcut")}).children[6].properties.isEmpty())
        << "asked for by name, still none";
}

// Listens for the menu's change signals on a connection of the test's own.
class MenuListener : public QObject {
    Q_OBJECT

public:
    std::vector<DBusMenuItemPropertiesList> updated;
    std::vector<DBusMenuItemKeysList> removed;
    std::vector<uint> layouts;

public Q_SLOTS:
    void itemsPropertiesUpdated(const QDBusMessage& message) {
        updated.push_back(qdbus_cast<DBusMenuItemPropertiesList>(message.arguments().value(0)));
        removed.push_back(qdbus_cast<DBusMenuItemKeysList>(message.arguments().value(1)));
    }
    void layoutUpdated(const QDBusMessage& message) { layouts.push_back(message.arguments().value(0).toUInt()); }
};

TEST(DBusMenu, TellsTheHostWhatChangedInOneSignalPerTurn) {
    test::PrivateBus bus;
    if (!bus.isRunning()) {
        GTEST_SKIP() << bus.problem().toStdString();
    }
    QDBusConnection item = bus.connect(QStringLiteral("item"));
    QDBusConnection host = bus.connect(QStringLiteral("host"));
    QObject owner;
    auto* refresh = new QAction(QStringLiteral("Refresh all"), &owner);
    refresh->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    auto* pinned = new QAction(QStringLiteral("Pinned"), &owner);
    pinned->setCheckable(true);

    DBusMenuExporter menu(item, QStringLiteral("/MenuBar"));
    menu.setActions({refresh, pinned});
    ASSERT_TRUE(menu.publish());
    MenuListener listener;
    ASSERT_TRUE(host.connect(item.baseService(), QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                             QStringLiteral("ItemsPropertiesUpdated"), &listener,
                             SLOT(itemsPropertiesUpdated(QDBusMessage))));
    ASSERT_TRUE(host.connect(item.baseService(), QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                             QStringLiteral("LayoutUpdated"), &listener, SLOT(layoutUpdated(QDBusMessage))));

    // Three changes of two rows in one turn: one signal, each row once with its new state.
    refresh->setEnabled(false);
    refresh->setShortcut(QKeySequence());
    pinned->setChecked(true);
    ASSERT_TRUE(test::waitFor([&] { return !listener.updated.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(listener.updated.size(), 1u);
    std::map<int, QVariantMap> rows;
    for (const DBusMenuItemProperties& row : listener.updated.front()) {
        rows[row.id] = row.properties;
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].value(QStringLiteral("enabled")), QVariant(false));
    EXPECT_EQ(rows[2].value(QStringLiteral("toggle-state")), QVariant(1));
    for (const auto& [id, properties] : rows) {
        EXPECT_FALSE(properties.contains(QStringLiteral("shortcut"))) << "row " << id;
    }
    // The check mark a row lost is named; a shortcut, never sent, is never taken back either.
    pinned->setCheckable(false);
    ASSERT_TRUE(test::waitFor([&] { return listener.updated.size() == 2; }));
    std::map<int, QStringList> lost;
    for (const DBusMenuItemKeysList& signal : listener.removed) {
        for (const DBusMenuItemKeys& keys : signal) {
            lost[keys.id] += keys.names;
        }
    }
    EXPECT_TRUE(lost[2].contains(QStringLiteral("toggle-state"))) << "the host drops the old check mark";
    for (const auto& [id, names] : lost) {
        EXPECT_FALSE(names.contains(QStringLiteral("shortcut"))) << "row " << id;
    }

    // New rows: the host is told to fetch the layout again, at a newer revision.
    const uint before = menu.revision();
    menu.setActions({pinned});
    ASSERT_TRUE(test::waitFor([&] { return !listener.layouts.empty(); }));
    EXPECT_GT(listener.layouts.front(), before);
}

} // namespace
} // namespace tw

#include "DBusMenuExporterTests.moc"
