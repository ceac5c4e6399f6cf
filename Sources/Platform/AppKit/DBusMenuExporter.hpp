// A flat menu of QActions offered over D-Bus as com.canonical.dbusmenu, the way StatusNotifierItem
// hosts fetch an item's menu: they read the layout, show it themselves, and send back the row the
// user chose. The actions stay the owner's; the exporter only reads them and triggers them, and
// tells the host whenever one of them changes (text, enabled, check mark). The rows' shortcuts stay
// off the bus: they work only in the program's windows, so a host's menu does not show them.
#pragma once

#include <QAction>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QDBusArgument;

namespace tw {

// One row of the layout with its rows below it: (ia{sv}av), each child a variant holding the same.
struct DBusMenuLayout {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayout> children;
};

// One row's properties: (ia{sv}).
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemPropertiesList = QList<DBusMenuItemProperties>;

// One row's names of properties gone back to their defaults: (ias).
struct DBusMenuItemKeys {
    int id = 0;
    QStringList names;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;

// One of the events a host sends in a group: (isvu).
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using DBusMenuEventList = QList<DBusMenuEvent>;

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

class DBusMenuExporter final : public QObject {
    Q_OBJECT

public:
    static constexpr const char* interfaceName = "com.canonical.dbusmenu";
    // The menu's rows are numbered from 1 in the order of the actions; 0 is the menu itself.
    static constexpr int rootId = 0;

    // Serves `path` on `connection` once published.
    DBusMenuExporter(QDBusConnection connection, QString path, QObject* parent = nullptr);
    ~DBusMenuExporter() override;

    // Registers the types the protocol uses; safe to call more than once.
    static void registerTypes();

    // The rows, in order; separators are actions with isSeparator().
    void setActions(const QList<QAction*>& actions);
    QList<QAction*> actions() const;

    bool publish();
    void unpublish();
    bool isPublished() const noexcept { return published_; }
    const QString& path() const noexcept { return path_; }
    uint revision() const noexcept { return revision_; }

    // What a host is given for one row (or the root), all properties.
    QVariantMap properties(int id) const;
    DBusMenuLayout layout(int parentId, int depth, const QStringList& names) const;

private:
    class Object;

    QAction* action(int id) const;
    // Acts on one event from the host; false for a row that does not exist.
    bool event(int id, const QString& eventId);
    void actionChanged(QAction* action);
    void sendChanges();
    void signal(const char* name, const QVariantList& arguments);

    QDBusConnection connection_;
    QString path_;
    std::unique_ptr<Object> object_;
    QList<QPointer<QAction>> actions_;
    QList<QMetaObject::Connection> watches_;
    QSet<int> changed_;
    bool changesQueued_ = false;
    bool published_ = false;
    uint revision_ = 1;
};

} // namespace tw

Q_DECLARE_METATYPE(tw::DBusMenuLayout)
Q_DECLARE_METATYPE(tw::DBusMenuItemProperties)
Q_DECLARE_METATYPE(tw::DBusMenuItemKeys)
Q_DECLARE_METATYPE(tw::DBusMenuEvent)
