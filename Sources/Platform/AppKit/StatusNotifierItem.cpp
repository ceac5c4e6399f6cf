// The StatusNotifierItem protocol over QtDBus: properties, the four click methods, the change
// signals, and the registration with the watcher whose answer tells the status bar the item is placed.
#include "AppKit/StatusNotifierItem.hpp"

#include "AppKit/DBusProperties.hpp"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPainter>
#include <QVariantMap>
#include <QtEndian>

#include <unistd.h>

namespace tw {

namespace {

// What the object tells callers about itself. QtDBus does not check a virtual object against this
// text, so names and types here must be kept in step by hand with properties() and
// handleMessage().
const char* introspection = R"xml(  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="XAyatanaLabel" type="s" access="read"/>
    <property name="XAyatanaLabelGuide" type="s" access="read"/>
    <property name="XAyatanaOrderingIndex" type="u" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
  </interface>
)xml";

} // namespace

// Turns a drawn image into the protocol's form: width, height, and the pixels row by row as four
// bytes each, alpha first, with no gap between rows.
NotifierPixmap NotifierPixmap::from(const QImage& image) {
    // The item's pictures are drawn with premultiplied alpha. This conversion gives straight alpha
    // and one 32-bit value per pixel, which the copy below relies on.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    NotifierPixmap pixmap;
    pixmap.width = argb.width();
    pixmap.height = argb.height();
    const qsizetype width = argb.width();
    pixmap.bytes.resize(width * argb.height() * 4);
    auto* out = reinterpret_cast<uchar*>(pixmap.bytes.data());
    for (int y = 0; y < pixmap.height; ++y) {
        // In memory a pixel is a number in the machine's byte order, while the bus wants the high
        // byte first: 0x80FF2010 must go out as 80, FF, 20, 10 on any machine.
        qToBigEndian<quint32>(argb.constScanLine(y), width, out);
        out += width * 4;
    }
    return pixmap;
}

// The order of the fields is the wire format, (iiay). The reader below must take them in the same
// order.
QDBusArgument& operator<<(QDBusArgument& argument, const NotifierPixmap& pixmap) {
    return writeStructure(argument, pixmap.width, pixmap.height, pixmap.bytes);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, NotifierPixmap& pixmap) {
    return readStructure(argument, pixmap.width, pixmap.height, pixmap.bytes);
}

// Written as (sa(iiay)ss), the type the introspection text gives for ToolTip; the nested pixmaps
// go through the operators above.
QDBusArgument& operator<<(QDBusArgument& argument, const NotifierToolTip& tip) {
    return writeStructure(argument, tip.iconName, tip.pixmaps, tip.title, tip.text);
}

const QDBusArgument& operator>>(const QDBusArgument& argument, NotifierToolTip& tip) {
    return readStructure(argument, tip.iconName, tip.pixmaps, tip.title, tip.text);
}

// The item's object on its connection: answers property reads and clicks.
class StatusNotifierItem::Object final : public QDBusVirtualObject {
public:
    explicit Object(StatusNotifierItem& item)
        : item_(item) {}

    QString introspect(const QString&) const override { return QString::fromLatin1(introspection); }

    // Returning true means the call has been answered here; returning false leaves QtDBus to
    // answer with an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString interface = message.interface();
        const QString member = message.member();
        const QVariantList args = message.arguments();
        if (interface == QLatin1String(dbusPropertiesInterface)) {
            // Whatever the call on the properties interface is, it counts as a sign that the host
            // is still busy with the item and pushes back the moment it is taken as placed.
            item_.propertiesRead();
            return answerReadOnlyProperties(message, connection, properties());
        }
        // D-Bus lets a caller leave the interface out, so an empty one is matched by the method's
        // name alone.
        if (!interface.isEmpty() && interface != QLatin1String(interfaceName)) {
            return false;
        }
        // With fewer than two arguments the point is null, which listeners to activated() take as
        // no position given.
        const auto point = [&args] { return args.size() >= 2 ? QPoint(args[0].toInt(), args[1].toInt()) : QPoint(); };
        if (member == QLatin1String("Activate")) {
            reply(message, connection);
            Q_EMIT item_.activated(QSystemTrayIcon::Trigger, point());
            return true;
        }
        if (member == QLatin1String("ContextMenu")) {
            reply(message, connection);
            Q_EMIT item_.activated(QSystemTrayIcon::Context, point());
            return true;
        }
        if (member == QLatin1String("SecondaryActivate")) {
            reply(message, connection);
            Q_EMIT item_.activated(QSystemTrayIcon::MiddleClick, point());
            return true;
        }
        // Answered but not acted on, so a host that sends them gets no error back.
        if (member == QLatin1String("Scroll") || member == QLatin1String("ProvideXdgActivationToken")) {
            reply(message, connection);
            return true;
        }
        return false;
    }

private:
    // The answer goes out before the click is acted on: a menu that runs its own loop must not keep
    // the host waiting for it.
    static void reply(const QDBusMessage& message, const QDBusConnection& connection) {
        connection.send(message.createReply());
    }

    // Builds the whole set afresh at each read, so a host that reads after a change signal gets
    // the current values without anything being kept in step here.
    QVariantMap properties() const {
        const QString tip = item_.toolTip();
        // The first line break splits the tooltip: "Today\n3 tasks\n1 late" gives the title
        // "Today" and the text "3 tasks\n1 late". Without a break all of it is the title.
        const qsizetype lineEnd = tip.indexOf(QLatin1Char('\n'));
        NotifierToolTip toolTip;
        toolTip.title = lineEnd < 0 ? tip : tip.left(lineEnd);
        toolTip.text = lineEnd < 0 ? QString() : tip.mid(lineEnd + 1);
        return {
            {QStringLiteral("Category"), QStringLiteral("ApplicationStatus")},
            {QStringLiteral("Id"), item_.id()},
            // Hosts list their items by this name: an item nobody named is the program's.
            {QStringLiteral("Title"), item_.title().isEmpty() ? QStringLiteral("Tallywick") : item_.title()},
            {QStringLiteral("Status"), QStringLiteral("Active")},
            {QStringLiteral("WindowId"), 0},
            {QStringLiteral("IconThemePath"), QString()},
            {QStringLiteral("IconName"), QString()},
            {QStringLiteral("IconPixmap"), QVariant::fromValue(item_.pixmaps())},
            {QStringLiteral("OverlayIconName"), QString()},
            {QStringLiteral("OverlayIconPixmap"), QVariant::fromValue(NotifierPixmaps())},
            {QStringLiteral("AttentionIconName"), QString()},
            {QStringLiteral("AttentionIconPixmap"), QVariant::fromValue(NotifierPixmaps())},
            {QStringLiteral("AttentionMovieName"), QString()},
            {QStringLiteral("ToolTip"), QVariant::fromValue(toolTip)},
            {QStringLiteral("ItemIsMenu"), false},
            // Hosts fetch the menu from here and show it themselves; without rows they call
            // ContextMenu and the item shows its own.
            {QStringLiteral("Menu"),
             QVariant::fromValue(QDBusObjectPath(item_.menu_->actions().isEmpty() ? QStringLiteral("/NO_DBUSMENU")
                                                                                  : QString::fromLatin1(menuPath)))},
            {QStringLiteral("XAyatanaLabel"), item_.label()},
            {QStringLiteral("XAyatanaLabelGuide"), item_.label()},
            {QStringLiteral("XAyatanaOrderingIndex"), QVariant::fromValue(static_cast<uint>(item_.order()))},
        };
    }

    // The item owns this object through object_, so the reference holds for as long as the object
    // lives.
    StatusNotifierItem& item_;
};

// QtDBus can marshal these types only once they are registered. The function-local static does it
// once per process, even if items are made on several threads.
void StatusNotifierItem::registerTypes() {
    static const bool once = [] {
        qDBusRegisterMetaType<NotifierPixmap>();
        qDBusRegisterMetaType<NotifierPixmaps>();
        qDBusRegisterMetaType<NotifierToolTip>();
        return true;
    }();
    (void)once;
}

// Nothing is visible on the bus until present() runs. The process id and serial keep service names
// apart between programs and between items: process 4211 and serial 3 give
// org.kde.StatusNotifierItem-4211-3. menu_ is built from connection_, so connection_ has to stay
// declared before it.
StatusNotifierItem::StatusNotifierItem(QString id, uint32_t order, int serial, QString connectionName,
                                       QDBusConnection connection, QObject* parent)
    : StatusItem(std::move(id), order, parent)
    , serviceName_(QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(serial))
    , connectionName_(std::move(connectionName))
    , connection_(std::move(connection))
    , object_(std::make_unique<Object>(*this))
    , menu_(std::make_unique<DBusMenuExporter>(connection_, QString::fromLatin1(menuPath))) {
    registerTypes();
    settleTimer_.setSingleShot(true);
    // Runs once the host has read no property for the settle time. The status bar hears placed()
    // and hands over the next item.
    connect(&settleTimer_, &QTimer::timeout, this, [this] {
        settling_ = false;
        Q_EMIT placed();
    });
}

// Takes the item off the bus while the connection and the menu still exist, and only then drops
// the connection's name. The name itself is freed when the last copy of the connection goes.
StatusNotifierItem::~StatusNotifierItem() {
    withdraw();
    QDBusConnection::disconnectFromBus(connectionName_);
}

// Exports the item and asks the watcher to list it. It returns before the answer comes; placed()
// follows later, either on a refusal or once the host's reads have paused.
bool StatusNotifierItem::present() {
    // Without a bus there is no answer to wait for, so the item counts as placed and the queue
    // moves on.
    if (!connection_.isConnected()) {
        return true;
    }
    // The object and its menu go up before the service name and before the watcher is told,
    // because a host may start reading as soon as it hears of the item.
    if (!registered_) {
        connection_.registerVirtualObject(QString::fromLatin1(objectPath), object_.get());
        menu_->publish();
        connection_.interface()->registerService(serviceName_);
        registered_ = true;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath), QString::fromLatin1(watcherService),
        QStringLiteral("RegisterStatusNotifierItem"));
    call.setArguments({serviceName_});
    // Tells this request's answer from those of earlier ones. If the first request carries 1 and
    // the item is withdrawn, the count goes to 2; shown again, it sends 3. A late answer to
    // request 1 is then dropped instead of reporting the new one as placed.
    const int generation = ++generation_;
    // The watcher is a child of the item, so an item deleted before the answer takes the pending
    // callback with it.
    auto* watch = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (generation != generation_) {
            return;
        }
        // Refused: the next item need not wait any longer for this one.
        if (done->isError()) {
            Q_EMIT placed();
            return;
        }
        // Set only now, so reads that arrive before the watcher's answer do not start the timer.
        settling_ = true;
        settleTimer_.start(settle_);
    });
    return false;
}

void StatusNotifierItem::setSettle(int milliseconds) {
    settle_ = milliseconds;
}

void StatusNotifierItem::propertiesRead() {
    // The host is still reading: it has the item once it stops.
    if (settling_) {
        // Starting a running timer begins its wait again. With 250 ms, a read 100 ms after the
        // answer moves placed() from 250 to 350 ms.
        settleTimer_.start(settle_);
    }
}

// Also called on items that were never presented, and again by the destructor after hide(); past
// the timer, such calls do nothing. A later present() exports everything anew.
void StatusNotifierItem::withdraw() {
    // Stopped first, so that an item taken back cannot still report itself as placed.
    settling_ = false;
    settleTimer_.stop();
    if (!registered_) {
        return;
    }
    // Makes the answer to a registration still under way out of date.
    ++generation_;
    registered_ = false;
    connection_.unregisterObject(QString::fromLatin1(objectPath));
    menu_->unpublish();
    connection_.interface()->unregisterService(serviceName_);
}

// Drawn at the first read after a change and then kept, since hosts may read the properties many
// times for one picture. With no picture the list is empty, and that is kept too.
NotifierPixmaps StatusNotifierItem::pixmaps() {
    if (pixmapsValid_) {
        return pixmaps_;
    }
    pixmaps_.clear();
    if (picture()) {
        for (const PixmapDrawing& drawing : pixmapDrawings) {
            QImage image(drawing.side, drawing.side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            // Has to be set before the painter starts: the picture then draws in slot units, and
            // the ratio scales them to pixels. At a ratio of 2, a slot of 22 units covers 44
            // pixels.
            image.setDevicePixelRatio(drawing.ratio);
            QPainter painter(&image);
            picture()(painter, QRectF(0, 0, drawing.slot, drawing.slot));
            // Painting must be finished before the image's pixels are read.
            painter.end();
            pixmaps_.push_back(NotifierPixmap::from(image));
        }
    }
    pixmapsValid_ = true;
    return pixmaps_;
}

// Sends nothing while the item is off the bus. No change is lost by that, as the setters have
// stored the value and the host reads it after the next registration.
void StatusNotifierItem::signal(const char* name, const QVariantList& arguments) {
    if (!registered_) {
        return;
    }
    QDBusMessage message = QDBusMessage::createSignal(QString::fromLatin1(objectPath),
                                                      QString::fromLatin1(interfaceName), QString::fromLatin1(name));
    message.setArguments(arguments);
    connection_.send(message);
}

void StatusNotifierItem::pictureChanged() {
    // Cleared before the signal goes out, because a host answers NewIcon by reading IconPixmap and
    // would otherwise get the old drawing.
    pixmapsValid_ = false;
    signal("NewIcon");
}

void StatusNotifierItem::toolTipChanged() {
    // The signal carries no text; the host reads ToolTip again, and setToolTip() has stored the
    // new text by then.
    signal("NewToolTip");
}

void StatusNotifierItem::menuChanged(const QList<QAction*>& actions) {
    // No item signal is sent here. Whether there are rows also decides the path that the Menu
    // property gives at its next read.
    menu_->setActions(actions);
}

void StatusNotifierItem::titleChanged() {
    signal("NewTitle");
}

void StatusNotifierItem::labelChanged() {
    // Unlike the other change signals this one carries its values, the label and its guide, in the
    // order the introspection text declares. Both are the same text, as in the two label
    // properties.
    signal("XAyatanaNewLabel", {label(), label()});
}

} // namespace tw
