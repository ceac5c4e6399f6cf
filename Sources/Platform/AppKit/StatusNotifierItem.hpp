// One tray item as a StatusNotifierItem of our own, on a bus connection of its own: the watcher
// forgets the item when that connection closes. Beside the standard properties it carries the
// Ayatana label (the text hosts show beside the icon) and ordering index, it offers the icon drawn
// natively at each common slot size rather than one picture for the host to scale, and its menu is
// served beside it for hosts that show the menu themselves.
#pragma once

#include "AppKit/DBusMenuExporter.hpp"
#include "AppKit/StatusBar.hpp"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QTimer>

#include <memory>

class QDBusArgument;

namespace tw {

// One picture of an icon as the protocol carries it: ARGB32 in network byte order.
struct NotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;

    static NotifierPixmap from(const QImage& image);
};
using NotifierPixmaps = QList<NotifierPixmap>;

struct NotifierToolTip {
    QString iconName;
    NotifierPixmaps pixmaps;
    QString title;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& argument, const NotifierPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, NotifierPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const NotifierToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, NotifierToolTip& tip);

class StatusNotifierItem final : public StatusItem {
public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* watcherPath = "/StatusNotifierWatcher";
    static constexpr const char* interfaceName = "org.kde.StatusNotifierItem";
    static constexpr const char* objectPath = "/StatusNotifierItem";
    // Where the item's menu is served, on the item's own connection.
    static constexpr const char* menuPath = "/MenuBar";
    // One picture of the item's list: its side in pixels, and the slot it shows at that pixel
    // density. Hosts choose from the list in two ways. Some take the smallest picture at least as
    // large as their slot (gtk-sni-tray) or the nearest: the sizes of the common slots at 1x and 2x,
    // each drawn for its slot. Xfce's panel takes the largest and scales it to its icon size, most
    // often 22 px: so the largest is the 22 px slot at 3x, which that scaling brings back to the
    // 22 px picture, where a large slot's layout would shrink its figure to a few grey pixels.
    struct PixmapDrawing {
        int side;
        double slot;
        double ratio;
    };
    static constexpr PixmapDrawing pixmapDrawings[] = {{16, 16, 1}, {22, 22, 1}, {24, 24, 1}, {32, 32, 1},
                                                       {44, 22, 2}, {48, 24, 2}, {66, 22, 3}};

    // `connection` is this item's own; the item closes it when it goes.
    // `serial` makes the item's bus name unique in the process, also while an earlier item goes.
    StatusNotifierItem(QString id, uint32_t order, int serial, QString connectionName, QDBusConnection connection,
                       QObject* parent);
    ~StatusNotifierItem() override;

    QRect geometry() const override { return {}; }

    // Registers the types the properties use; safe to call more than once.
    static void registerTypes();

    // The pictures the item offers, one per slot size.
    NotifierPixmaps pixmaps();
    // How long the host's reads of the item must pause before the item counts as placed. A host
    // reads a new item's properties, and some (Xfce's) read all items again for each new one;
    // the next item waits until that is over, as a host that gets items in the middle of it loses
    // some of them.
    void setSettle(int milliseconds);

    // The item's menu as hosts fetch it.
    const DBusMenuExporter& menu() const { return *menu_; }

private:
    class Object;

    bool present() override;
    void withdraw() override;
    void pictureChanged() override;
    void toolTipChanged() override;
    void labelChanged() override;
    void titleChanged() override;
    void menuChanged(const QList<QAction*>& actions) override;
    void signal(const char* name, const QVariantList& arguments = {});
    void propertiesRead();

    QString serviceName_;
    QString connectionName_;
    QDBusConnection connection_;
    std::unique_ptr<Object> object_;
    std::unique_ptr<DBusMenuExporter> menu_;
    bool registered_ = false;
    int generation_ = 0;
    NotifierPixmaps pixmaps_;
    bool pixmapsValid_ = false;
    QTimer settleTimer_;
    int settle_ = 250;
    bool settling_ = false;
};

} // namespace tw

Q_DECLARE_METATYPE(tw::NotifierPixmap)
Q_DECLARE_METATYPE(tw::NotifierToolTip)
