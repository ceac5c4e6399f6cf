// The status bar of this desktop: the tray. Stands in for the status bar and its items on Qt 6: an
// item is either a StatusNotifierItem of our own over QtDBus (where a StatusNotifierWatcher with a host
// runs on the session bus: KDE's panel, GNOME's AppIndicator extension, Ubuntu's panel) or Qt's tray
// icon (XEmbed trays). The host gets the items one after the other, each only once it has the one
// before. Most hosts (XEmbed trays, Xfce's panel) put each new item at the start of the row, so the
// items shown in one turn go to the host last first; to the hosts known to put them at the end
// they go first to last. Either way the row reads in the items' order from left to right, at every
// start and after the host restarts.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class QAction;
class QPainter;
class QRectF;

namespace tw {

class StatusBar;

class StatusItem : public QObject {
    Q_OBJECT

public:
    // Draws the item into `rect` of the painter: the square the host gives, at its pixel density.
    using Picture = std::function<void(QPainter&, const QRectF&)>;

    ~StatusItem() override;

    // `key` names what the picture shows: the same key again changes nothing.
    void setPicture(Picture picture, const QString& key);
    // The first line is the tooltip's title where the host shows one.
    void setToolTip(const QString& text);
    // The text hosts that can show one put beside the icon.
    void setLabel(const QString& text);
    // The item's name, where a host lists its items by name (to choose which to hide, say).
    void setTitle(const QString& text);
    // The rows of the item's menu, for hosts that show an item's menu themselves. The actions stay
    // the caller's; the item follows their changes for as long as they live.
    void setMenu(const QList<QAction*>& actions);
    QString toolTip() const { return toolTip_; }
    QString label() const { return label_; }
    QString title() const { return title_; }

    // Asks the status bar to hand the item to the host, after every item shown before it.
    void show();
    void hide();
    bool isVisible() const noexcept { return visible_; }

    // The item's place on screen; empty where the host does not tell it.
    virtual QRect geometry() const = 0;

Q_SIGNALS:
    // A click as the host reports it; `at` is the point the host gives with it, or a null point.
    void activated(QSystemTrayIcon::ActivationReason reason, QPoint at);
    // The host has taken the item.
    void placed();

protected:
    StatusItem(QString id, uint32_t order, QObject* parent);

    // Hands the item to the host; true when it is placed already (nothing to wait for).
    virtual bool present() = 0;
    virtual void withdraw() = 0;
    virtual void pictureChanged() = 0;
    virtual void toolTipChanged() = 0;
    virtual void labelChanged() {}
    virtual void titleChanged() {}
    virtual void menuChanged(const QList<QAction*>&) {}

    const QString& id() const { return id_; }
    uint32_t order() const { return order_; }
    const Picture& picture() const { return picture_; }

private:
    friend class StatusBar;

    QString id_;
    uint32_t order_;
    Picture picture_;
    QString pictureKey_;
    QString toolTip_;
    QString label_;
    QString title_;
    bool visible_ = false;
    QPointer<StatusBar> bar_;
};

class StatusBar : public QObject {
    Q_OBJECT

public:
    enum class Kind { none, trayIcon, notifier };

    // A new connection to the session bus (or the test's bus) under a name of its own.
    using Connector = std::function<QDBusConnection(const QString& name)>;

    // `connector` is used by notifier items only; without one they use the session bus.
    explicit StatusBar(Kind kind, Connector connector = {}, QObject* parent = nullptr);
    ~StatusBar() override;

    // The desktop's own: a StatusNotifierWatcher with a host on the session bus, else Qt's tray (an
    // XEmbed tray), else none.
    static std::shared_ptr<StatusBar> system();

    Kind kind() const noexcept { return kind_; }
    bool isAvailable() const noexcept { return kind_ != Kind::none; }

    // A new hidden item. `id` stays the same for the same item across starts; `order` is its place
    // among the items (hosts that sort by an index use it).
    StatusItem* makeItem(const QString& id, uint32_t order, QObject* parent);

    // How long the bar waits for a host that never answers before it goes on with the next item.
    void setPatience(int milliseconds) { patience_ = milliseconds; }
    // How long a StatusNotifierItem host's reads of a new item must pause before the next item
    // goes to it.
    void setSettle(int milliseconds) { settle_ = milliseconds; }

private:
    friend class StatusItem;

    void enqueue(StatusItem* item);
    void presentNext();
    // The item the queue waits for is placed, hidden or gone: the next one's turn.
    void settled(const StatusItem* item);
    void hostRestarted();
    // Items shown in one turn reach the host as one batch, in their order.
    void schedulePresent();
    // Puts the waiting items in the order the host is to get them.
    void arrange();

private Q_SLOTS:
    // A host has registered with the running watcher: it knows our items only as the watcher
    // lists them, in no particular order, so it gets them again one by one.
    void hostRegistered();

private:
    Kind kind_;
    Connector connector_;
    QDBusConnection bus_{QString()};
    bool hostAppends_ = false;
    std::deque<QPointer<StatusItem>> queue_;
    std::vector<QPointer<StatusItem>> shown_;
    const StatusItem* waitingFor_ = nullptr;
    QTimer patienceTimer_;
    int patience_ = 3000;
    int settle_ = 250;
    bool presentScheduled_ = false;
};

} // namespace tw
