// The status bar: which host the desktop has, the items it makes, and the queue that hands them to
// the host one at a time. Qt's tray icon stands for XEmbed trays; its picture is an icon engine that
// draws at whatever size the tray paints it.
#include "AppKit/StatusBar.hpp"

#include "AppKit/StatusNotifierItem.hpp"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace tw {

namespace {

// Draws the item's picture at the size asked for, so the tray's own rectangle gets a picture made
// for it rather than a scaled one.
class PictureIconEngine final : public QIconEngine {
public:
    explicit PictureIconEngine(StatusItem::Picture picture)
        : picture_(std::move(picture)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        if (picture_ && painter) {
            painter->save();
            picture_(*painter, QRectF(rect));
            painter->restore();
        }
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override {
        QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        if (picture_ && !image.isNull()) {
            QPainter painter(&image);
            picture_(painter, QRectF(0, 0, size.width(), size.height()));
        }
        return QPixmap::fromImage(image);
    }

    QIconEngine* clone() const override { return new PictureIconEngine(picture_); }
    QString key() const override { return QStringLiteral("tallywick.picture"); }

private:
    StatusItem::Picture picture_;
};

// An item of an XEmbed tray through Qt's tray icon. Qt docks its window with the tray as soon as
// it is shown and maps it once the tray has embedded it: the first paint says the tray has it.
class TrayIconStatusItem final : public StatusItem {
public:
    TrayIconStatusItem(QString id, uint32_t order, QObject* parent)
        : StatusItem(std::move(id), order, parent)
        , icon_(new QSystemTrayIcon(this)) {
        connect(icon_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) { Q_EMIT activated(reason, QPoint()); });
    }

    QRect geometry() const override { return icon_->geometry(); }

protected:
    bool present() override {
        const QWidgetList before = QApplication::topLevelWidgets();
        icon_->show();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("QSystemTrayIconSys") && !before.contains(widget)) {
                window_ = widget;
                painted_ = false;
                widget->installEventFilter(this);
                return false;
            }
        }
        // No tray window was made (no tray on this display): nothing to wait for.
        return true;
    }

    void withdraw() override {
        if (window_) {
            window_->removeEventFilter(this);
        }
        window_ = nullptr;
        icon_->hide();
    }

    void pictureChanged() override { icon_->setIcon(picture() ? QIcon(new PictureIconEngine(picture())) : QIcon()); }

    void toolTipChanged() override { icon_->setToolTip(toolTip()); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            Q_EMIT placed();
        }
        return StatusItem::eventFilter(watched, event);
    }

private:
    QSystemTrayIcon* icon_;
    QPointer<QWidget> window_;
    bool painted_ = false;
};

// An item for a desktop without a tray: it keeps what it is given and shows nothing.
class DetachedStatusItem final : public StatusItem {
public:
    using StatusItem::StatusItem;
    QRect geometry() const override { return {}; }

protected:
    bool present() override { return true; }
    void withdraw() override {}
    void pictureChanged() override {}
    void toolTipChanged() override {}
};

bool notifierHostRuns(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(QString::fromLatin1(StatusNotifierItem::watcherService)).value()) {
        return false;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(StatusNotifierItem::watcherService), QString::fromLatin1(StatusNotifierItem::watcherPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments(
        {QString::fromLatin1(StatusNotifierItem::watcherService), QStringLiteral("IsStatusNotifierHostRegistered")});
    const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, 2000);
    return reply.isValid() && reply.value().variant().toBool();
}

// Whether the StatusNotifierItem hosts on the bus put each new item at the end of their row: the
// GTK hosts built on the Haskell tray library do (gtk-sni-tray, taffybar); the others put it first.
bool hostsAppend(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface()) {
        return false;
    }
    const QStringList names = bus.interface()->registeredServiceNames().value();
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1String("org.kde.StatusNotifierHost"))) {
            continue;
        }
        const uint pid = bus.interface()->servicePid(name).value();
        const QString program = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName();
        if (program.startsWith(QLatin1String("gtk-sni-tray")) || program.startsWith(QLatin1String("taffybar"))) {
            return true;
        }
    }
    return false;
}

} // namespace

StatusItem::StatusItem(QString id, uint32_t order, QObject* parent)
    : QObject(parent)
    , id_(std::move(id))
    , order_(order) {}

StatusItem::~StatusItem() = default;

void StatusItem::setPicture(Picture picture, const QString& key) {
    if (picture_ && key == pictureKey_) {
        return;
    }
    picture_ = std::move(picture);
    pictureKey_ = key;
    pictureChanged();
}

void StatusItem::setToolTip(const QString& text) {
    if (text == toolTip_) {
        return;
    }
    toolTip_ = text;
    toolTipChanged();
}

void StatusItem::setLabel(const QString& text) {
    if (text == label_) {
        return;
    }
    label_ = text;
    labelChanged();
}

void StatusItem::setTitle(const QString& text) {
    if (text == title_) {
        return;
    }
    title_ = text;
    titleChanged();
}

void StatusItem::setMenu(const QList<QAction*>& actions) {
    menuChanged(actions);
}

void StatusItem::show() {
    if (visible_) {
        return;
    }
    visible_ = true;
    if (bar_) {
        bar_->enqueue(this);
    } else if (present()) {
        Q_EMIT placed();
    }
}

void StatusItem::hide() {
    if (!visible_) {
        return;
    }
    visible_ = false;
    withdraw();
    if (bar_) {
        bar_->settled(this);
    }
}

StatusBar::StatusBar(Kind kind, Connector connector, QObject* parent)
    : QObject(parent)
    , kind_(kind)
    , connector_(std::move(connector)) {
    patienceTimer_.setSingleShot(true);
    connect(&patienceTimer_, &QTimer::timeout, this, [this] {
        // A host that does not answer holds up no other item.
        waitingFor_ = nullptr;
        presentNext();
    });
    if (kind_ == Kind::notifier) {
        bus_ = connector_ ? connector_(QStringLiteral("tallywick-status-bar")) : QDBusConnection::sessionBus();
        QDBusConnection& bus = bus_;
        auto* watcher = new QDBusServiceWatcher(QString::fromLatin1(StatusNotifierItem::watcherService), bus,
                                                QDBusServiceWatcher::WatchForRegistration, this);
        connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { hostRestarted(); });
        bus.connect(QString::fromLatin1(StatusNotifierItem::watcherService),
                    QString::fromLatin1(StatusNotifierItem::watcherPath),
                    QString::fromLatin1(StatusNotifierItem::watcherService),
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegistered()));
    }
}

StatusBar::~StatusBar() = default;

std::shared_ptr<StatusBar> StatusBar::system() {
    if (notifierHostRuns(QDBusConnection::sessionBus())) {
        return std::make_shared<StatusBar>(Kind::notifier);
    }
    return std::make_shared<StatusBar>(QSystemTrayIcon::isSystemTrayAvailable() ? Kind::trayIcon : Kind::none);
}

StatusItem* StatusBar::makeItem(const QString& id, uint32_t order, QObject* parent) {
    StatusItem* item = nullptr;
    switch (kind_) {
    case Kind::notifier: {
        // Unique in the process: an item let go a moment ago may still hold its connection's name.
        static int serials = 0;
        const int serial = ++serials;
        const QString name = QStringLiteral("tallywick-status-item-%1").arg(serial);
        QDBusConnection connection =
            connector_ ? connector_(name) : QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        auto* notifier = new StatusNotifierItem(id, order, serial, name, connection, parent);
        notifier->setSettle(settle_);
        item = notifier;
        break;
    }
    case Kind::trayIcon:
        item = new TrayIconStatusItem(id, order, parent);
        break;
    case Kind::none:
        item = new DetachedStatusItem(id, order, parent);
        break;
    }
    item->bar_ = this;
    // Identity only: the item may be gone by the time either arrives.
    const StatusItem* raw = item;
    connect(item, &StatusItem::placed, this, [this, raw] { settled(raw); });
    connect(item, &QObject::destroyed, this, [this, raw] { settled(raw); });
    return item;
}

void StatusBar::enqueue(StatusItem* item) {
    queue_.emplace_back(item);
    arrange();
    shown_.erase(std::remove_if(shown_.begin(), shown_.end(), [](const QPointer<StatusItem>& p) { return !p; }),
                 shown_.end());
    if (std::find(shown_.begin(), shown_.end(), item) == shown_.end()) {
        shown_.emplace_back(item);
    }
    if (!waitingFor_) {
        schedulePresent();
    }
}

void StatusBar::schedulePresent() {
    if (presentScheduled_) {
        return;
    }
    presentScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        presentScheduled_ = false;
        if (!waitingFor_) {
            hostAppends_ = kind_ == Kind::notifier && hostsAppend(bus_);
            arrange();
            presentNext();
        }
    });
}

void StatusBar::arrange() {
    const bool ascending = hostAppends_;
    std::stable_sort(queue_.begin(), queue_.end(),
                     [ascending](const QPointer<StatusItem>& a, const QPointer<StatusItem>& b) {
                         if (!a || !b) {
                             return a && !b;
                         }
                         return ascending ? a->order() < b->order() : a->order() > b->order();
                     });
}

void StatusBar::presentNext() {
    while (!queue_.empty()) {
        QPointer<StatusItem> item = queue_.front();
        queue_.pop_front();
        if (!item || !item->isVisible()) {
            continue;
        }
        waitingFor_ = item.data();
        if (item->present()) {
            waitingFor_ = nullptr;
            continue;
        }
        if (waitingFor_) {
            patienceTimer_.start(patience_);
        }
        return;
    }
}

void StatusBar::settled(const StatusItem* item) {
    if (!item || item != waitingFor_) {
        return;
    }
    waitingFor_ = nullptr;
    patienceTimer_.stop();
    presentNext();
}

void StatusBar::hostRestarted() {
    // A new host knows none of the items: give it all of them again, in their order.
    std::vector<QPointer<StatusItem>> again;
    for (const QPointer<StatusItem>& item : shown_) {
        if (item && item->isVisible()) {
            item->withdraw();
            again.push_back(item);
        }
    }
    queue_.clear();
    waitingFor_ = nullptr;
    patienceTimer_.stop();
    for (const QPointer<StatusItem>& item : again) {
        queue_.push_back(item);
    }
    hostAppends_ = kind_ == Kind::notifier && hostsAppend(bus_);
    arrange();
    presentNext();
}

void StatusBar::hostRegistered() {
    hostRestarted();
}

} // namespace tw
