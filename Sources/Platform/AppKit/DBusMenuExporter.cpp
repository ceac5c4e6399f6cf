// com.canonical.dbusmenu over QtDBus for a flat list of actions: the layout and property reads a
// host makes before it shows the menu, the events it sends back, and the signals that keep its
// copy current.
#include "AppKit/DBusMenuExporter.hpp"

#include "AppKit/DBusProperties.hpp"

#include <QActionGroup>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QTimer>

#include <utility>

namespace tw {

namespace {

// The protocol's version this exporter speaks.
constexpr uint protocolVersion = 3;

// The interface text QtDBus serves on introspection; Object answers calls by hand, so nothing ties
// the two together. A signature changed here needs the same change in handleMessage, which picks a
// call by its member name and argument count: GetLayout has three "in" arguments here and is
// matched with args.size() == 3.
const char* introspection = R"xml(  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps" direction="out"/>
      <arg type="a(ias)" name="removedProps" direction="out"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision" direction="out"/>
      <arg type="i" name="parent" direction="out"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id" direction="out"/>
      <arg type="u" name="timestamp" direction="out"/>
    </signal>
  </interface>
)xml";

// A Qt mnemonic ("&File") as the protocol writes it ("_File"), with a literal underscore doubled.
QString protocolLabel(const QString& text) {
    // The text is walked once, and each character decides its own output, so "&Save_as" becomes
    // "_Save__as" and "R&&D" becomes "R&D".
    QString label;
    label.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                // A doubled ampersand is Qt's literal one. The extra step of i skips its second
                // half, which would otherwise be read as the start of a mnemonic.
                label += QLatin1Char('&');
                ++i;
            } else {
                label += QLatin1Char('_');
            }
        } else if (c == QLatin1Char('_')) {
            // A single underscore would be taken by the host as a mnemonic mark, so one that
            // belongs to the text is doubled.
            label += QStringLiteral("__");
        } else {
            label += c;
        }
    }
    return label;
}

// Narrows a property map to the names a host asked for. An empty list means every property, and a
// name the row does not have is left out without an error: asking a separator for "label" and
// "type" gives "type" alone.
QVariantMap only(const QVariantMap& all, const QStringList& names) {
    if (names.isEmpty()) {
        return all;
    }
    QVariantMap some;
    for (const QString& name : names) {
        if (const auto found = all.find(name); found != all.end()) {
            some.insert(name, *found);
        }
    }
    return some;
}

} // namespace

// Writes (ia{sv}av). A D-Bus signature cannot describe a type that contains itself, so each child
// goes out inside a variant; marshalling that variant comes back to this operator through the
// registered metatype, one level deeper each time. This needs registerTypes() to have run.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout) {
    argument.beginStructure();
    argument << layout.id << layout.properties;
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DBusMenuLayout& child : layout.children) {
        argument << QDBusVariant(QVariant::fromValue(child));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

// The reverse of the writer: each array element is a variant whose content is cast back to a
// layout, which calls this operator again for the rows below.
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout) {
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    // The children are appended one by one, so rows left in a reused target would otherwise stay
    // in front of the new ones.
    layout.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        layout.children.push_back(qdbus_cast<DBusMenuLayout>(child.variant()));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

// The order of the fields is the wire format: the id, then the map, as (ia{sv}). The reader below
// has to name them in the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item) {
    return writeStructure(argument, item.id, item.properties);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item) {
    return readStructure(argument, item.id, item.properties);
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item) {
    return writeStructure(argument, item.id, item.names);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item) {
    return readStructure(argument, item.id, item.names);
}

// Writes all four fields to match (isvu), though the exporter acts on the id and the event name
// alone.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
    return writeStructure(argument, event.id, event.eventId, event.data, event.timestamp);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
    return readStructure(argument, event.id, event.eventId, event.data, event.timestamp);
}

// The menu's object on the connection: answers the host's calls from the exporter's actions.
class DBusMenuExporter::Object final : public QDBusVirtualObject {
public:
    explicit Object(DBusMenuExporter& exporter)
        : exporter_(exporter) {}

    QString introspect(const QString&) const override { return QString::fromLatin1(introspection); }

    // Takes each call that reaches the menu's path. True means a reply or an error has been sent
    // from here; false leaves the call to QtDBus, which reports it as unknown. A wrong number of
    // arguments falls through every branch to that false.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString interface = message.interface();
        const QString member = message.member();
        const QVariantList args = message.arguments();
        if (interface == QLatin1String(dbusPropertiesInterface)) {
            return answerReadOnlyProperties(message, connection, menuProperties());
        }
        // D-Bus lets a caller leave the interface out, so an empty one is accepted and the member
        // name alone decides.
        if (!interface.isEmpty() && interface != QLatin1String(interfaceName)) {
            return false;
        }
        if (member == QLatin1String("GetLayout") && args.size() == 3) {
            const int parent = args[0].toInt();
            // The root has no action behind it, so it has to be let through by its id before the
            // lookup; the other calls that take an id do the same.
            if (parent != rootId && !exporter_.action(parent)) {
                return unknownId(message, connection, parent);
            }
            const DBusMenuLayout layout = exporter_.layout(parent, args[1].toInt(), args[2].toStringList());
            // The revision travels with the layout so that the host can compare it with the one in
            // a later LayoutUpdated signal.
            connection.send(message.createReply(
                QVariantList{QVariant::fromValue(exporter_.revision()), QVariant::fromValue(layout)}));
            return true;
        }
        if (member == QLatin1String("GetGroupProperties") && args.size() == 2) {
            const QList<int> ids = qdbus_cast<QList<int>>(args[0]);
            const QStringList names = args[1].toStringList();
            DBusMenuItemPropertiesList found;
            for (const int id : ids) {
                // Ids without a live action are left out of the answer rather than failing the
                // whole call: with two rows, a request for 1, 2 and 9 returns 1 and 2.
                if (id == rootId || exporter_.action(id)) {
                    found.push_back({id, only(exporter_.properties(id), names)});
                }
            }
            connection.send(message.createReply(QVariant::fromValue(found)));
            return true;
        }
        if (member == QLatin1String("GetProperty") && args.size() == 2) {
            const int id = args[0].toInt();
            if (id != rootId && !exporter_.action(id)) {
                return unknownId(message, connection, id);
            }
            const QVariantMap all = exporter_.properties(id);
            const auto found = all.find(args[1].toString());
            // An existing row may still lack the property, such as "toggle-state" on a row that is
            // not checkable. That is an error here, while GetGroupProperties just omits it.
            if (found == all.end()) {
                connection.send(message.createErrorReply(QDBusError::InvalidArgs,
                                                         QStringLiteral("no property %1").arg(args[1].toString())));
            } else {
                // Wrapped in a QDBusVariant because the method returns type v; the bare value
                // would go out under its own type, such as b for "enabled".
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(*found))));
            }
            return true;
        }
        if (member == QLatin1String("Event") && args.size() == 4) {
            const int id = args[0].toInt();
            if (id != rootId && !exporter_.action(id)) {
                return unknownId(message, connection, id);
            }
            // The answer goes first: what the row does may take a while or end the program.
            connection.send(message.createReply());
            exporter_.event(id, args[1].toString());
            return true;
        }
        if (member == QLatin1String("EventGroup") && args.size() == 1) {
            const DBusMenuEventList events = qdbus_cast<DBusMenuEventList>(args[0]);
            // The unknown ids are gathered in a pass of their own, because the reply that lists
            // them is sent before any event is acted on.
            QList<int> errors;
            for (const DBusMenuEvent& event : events) {
                if (event.id != rootId && !exporter_.action(event.id)) {
                    errors.push_back(event.id);
                }
            }
            connection.send(message.createReply(QVariant::fromValue(errors)));
            for (const DBusMenuEvent& event : events) {
                // Unknown ids are passed on too, but event() finds no action for them and does
                // nothing. With two rows, events for 1 and 9 are answered with the error list [9],
                // and only row 1 is acted on.
                exporter_.event(event.id, event.eventId);
            }
            return true;
        }
        if (member == QLatin1String("AboutToShow") && args.size() == 1) {
            // The host's copy is kept current by the change signals: nothing to fetch again.
            connection.send(message.createReply(QVariant(false)));
            return true;
        }
        if (member == QLatin1String("AboutToShowGroup") && args.size() == 1) {
            QList<int> errors;
            for (const int id : qdbus_cast<QList<int>>(args[0])) {
                if (id != rootId && !exporter_.action(id)) {
                    errors.push_back(id);
                }
            }
            // The first list, the rows to fetch again, is empty for the same reason AboutToShow
            // answers false; the second names the ids that do not exist.
            connection.send(
                message.createReply(QVariantList{QVariant::fromValue(QList<int>()), QVariant::fromValue(errors)}));
            return true;
        }
        return false;
    }

private:
    // Returns true because the error reply settles the call, so handleMessage can return the
    // result directly.
    static bool unknownId(const QDBusMessage& message, const QDBusConnection& connection, int id) {
        connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu item %1").arg(id)));
        return true;
    }

    // Built anew for each call, so TextDirection follows the application's current layout
    // direction.
    QVariantMap menuProperties() const {
        return {
            {QStringLiteral("Version"), QVariant::fromValue(protocolVersion)},
            {QStringLiteral("TextDirection"),
             QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr")},
            {QStringLiteral("Status"), QStringLiteral("normal")},
            {QStringLiteral("IconThemePath"), QStringList()},
        };
    }

    // The exporter owns this object through object_, so the reference stays valid for the object's
    // whole life.
    DBusMenuExporter& exporter_;
};

// QtDBus can marshal a custom type held in a QVariant only after it is registered. The static
// initialiser runs once per process, so each exporter's constructor can call this.
void DBusMenuExporter::registerTypes() {
    static const bool once = [] {
        qDBusRegisterMetaType<DBusMenuLayout>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        qDBusRegisterMetaType<QList<int>>();
        qDBusRegisterMetaType<QList<QStringList>>();
        return true;
    }();
    (void)once;
}

DBusMenuExporter::DBusMenuExporter(QDBusConnection connection, QString path, QObject* parent)
    : QObject(parent)
    , connection_(std::move(connection))
    , path_(std::move(path))
    , object_(std::make_unique<Object>(*this)) {
    registerTypes();
}

DBusMenuExporter::~DBusMenuExporter() {
    // The path is taken off the bus first, while the members a call would read still exist.
    unpublish();
    for (const QMetaObject::Connection& watch : watches_) {
        disconnect(watch);
    }
}

// Replaces the whole menu. Rows are renumbered from 1, so the old watches and the ids waiting in
// changed_ have to go first: a kept id would name whichever action now has that place.
void DBusMenuExporter::setActions(const QList<QAction*>& actions) {
    for (const QMetaObject::Connection& watch : watches_) {
        disconnect(watch);
    }
    watches_.clear();
    actions_.clear();
    changed_.clear();
    for (QAction* action : actions) {
        actions_.push_back(action);
        watches_.push_back(connect(action, &QAction::changed, this, [this, action] { actionChanged(action); }));
    }
    // Advances even while unpublished, when the signal is dropped, so a host that reads the layout
    // later still gets the current number. It starts at 1, so the first call makes it 2.
    ++revision_;
    signal("LayoutUpdated", {QVariant::fromValue(revision_), QVariant::fromValue(rootId)});
}

QList<QAction*> DBusMenuExporter::actions() const {
    QList<QAction*> list;
    for (const QPointer<QAction>& action : actions_) {
        // An action its owner has deleted leaves a null pointer in the list, which is skipped.
        if (action) {
            list.push_back(action);
        }
    }
    return list;
}

// Calling it again once published does nothing and returns true. After a failure published_ stays
// false, so a later call tries again.
bool DBusMenuExporter::publish() {
    if (published_) {
        return true;
    }
    published_ = connection_.isConnected() && connection_.registerVirtualObject(path_, object_.get());
    return published_;
}

void DBusMenuExporter::unpublish() {
    if (!published_) {
        return;
    }
    connection_.unregisterObject(path_);
    published_ = false;
}

// Maps an id to its action: id 1 is index 0. The result is null for the root, for an id out of
// range and for a deleted action, whose slot stays so that the ids after it do not shift.
QAction* DBusMenuExporter::action(int id) const {
    if (id < 1 || id > actions_.size()) {
        return nullptr;
    }
    return actions_[id - 1].data();
}

QVariantMap DBusMenuExporter::properties(int id) const {
    if (id == rootId) {
        return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
    }
    const QAction* row = action(id);
    if (!row) {
        return {};
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("visible"), row->isVisible());
    if (row->isSeparator()) {
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        // A separator has no label, enabled state or check mark, so only its visibility and type
        // are sent.
        return properties;
    }
    properties.insert(QStringLiteral("label"), protocolLabel(row->text()));
    properties.insert(QStringLiteral("enabled"), row->isEnabled());
    if (row->isCheckable()) {
        // Only membership of an exclusive group makes a radio mark; a checkable action on its own
        // or in a non-exclusive group gets a check mark.
        const bool radio = row->actionGroup() && row->actionGroup()->isExclusive();
        properties.insert(QStringLiteral("toggle-type"), radio ? QStringLiteral("radio") : QStringLiteral("checkmark"));
        properties.insert(QStringLiteral("toggle-state"), row->isChecked() ? 1 : 0);
    }
    // No shortcut: the keys act only inside the program's own windows, never from the host's menu,
    // and some hosts cannot read the property (each such row costs a critical line in their log).
    return properties;
}

DBusMenuLayout DBusMenuExporter::layout(int parentId, int depth, const QStringList& names) const {
    DBusMenuLayout layout{parentId, only(properties(parentId), names), {}};
    // The rows hang below the root only; a depth of 0 asks for the row alone.
    if (parentId == rootId && depth != 0) {
        for (qsizetype i = 0; i < actions_.size(); ++i) {
            // Ids come from the position in actions_, not from the count of live rows: with the
            // second of three actions deleted, the children are 1 and 3, the same ids action()
            // resolves.
            if (actions_[i]) {
                const int id = static_cast<int>(i) + 1;
                layout.children.push_back({id, only(properties(id), names), {}});
            }
        }
    }
    return layout;
}

// True means the id exists, not that something ran: the root and events other than "clicked" are
// accepted and ignored. The enabled state is read from the action itself, since the host's copy
// may lag behind.
bool DBusMenuExporter::event(int id, const QString& eventId) {
    QAction* row = action(id);
    if (!row) {
        return id == rootId;
    }
    if (eventId == QLatin1String("clicked") && row->isEnabled() && !row->isSeparator()) {
        // Queued: the host's call is answered before the action runs.
        QMetaObject::invokeMethod(row, &QAction::trigger, Qt::QueuedConnection);
    }
    return true;
}

// Only notes the id; the values are read in sendChanges, so several changes to one row collapse
// into a single entry with its latest state.
void DBusMenuExporter::actionChanged(QAction* action) {
    const qsizetype index = actions_.indexOf(action);
    if (index < 0) {
        return;
    }
    changed_.insert(static_cast<int>(index) + 1);
    // Several changes in one turn reach the host as one signal.
    if (!changesQueued_) {
        changesQueued_ = true;
        QTimer::singleShot(0, this, &DBusMenuExporter::sendChanges);
    }
}

void DBusMenuExporter::sendChanges() {
    // Cleared before the work, so that a later change starts a new timer.
    changesQueued_ = false;
    DBusMenuItemPropertiesList updated;
    DBusMenuItemKeysList removed;
    for (const int id : std::as_const(changed_)) {
        const QVariantMap now = properties(id);
        updated.push_back({id, now});
        // A row that lost its check mark says so, else the host keeps the old one.
        QStringList gone;
        // The two toggle names are the ones listed as removed: a row 2 that stops being checkable
        // is reported as 2 with both. Rows that never had a mark list them too.
        for (const QString& name : {QStringLiteral("toggle-type"), QStringLiteral("toggle-state")}) {
            if (!now.contains(name)) {
                gone.push_back(name);
            }
        }
        if (!gone.isEmpty()) {
            removed.push_back({id, gone});
        }
    }
    changed_.clear();
    // setActions may have emptied changed_ after the timer was started; then there is nothing to
    // send.
    if (!updated.isEmpty()) {
        signal("ItemsPropertiesUpdated", {QVariant::fromValue(updated), QVariant::fromValue(removed)});
    }
}

// Does nothing while unpublished, so callers need not check. A host that turns up later reads the
// full state through GetLayout.
void DBusMenuExporter::signal(const char* name, const QVariantList& arguments) {
    if (!published_) {
        return;
    }
    QDBusMessage message =
        QDBusMessage::createSignal(path_, QString::fromLatin1(interfaceName), QString::fromLatin1(name));
    message.setArguments(arguments);
    connection_.send(message);
}

} // namespace tw
