// The bus call, else the desktop.
#include "LinkOpener.hpp"

#include "Foundation/UUID.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>

#include <utility>

namespace tw {

// Sends a link first over the session bus and falls back to the desktop handler when the service
// is not registered or the message cannot be sent. Any link that fails isWidgetLink is refused
// before either route is tried. An empty handler is replaced on construction, so open can call it
// without a check.
LinkOpener::LinkOpener(QDBusConnection bus, std::function<bool(const QUrl&)> desktopOpen)
    : bus_(std::move(bus))
    , desktopOpen_(std::move(desktopOpen)) {
    if (!desktopOpen_) {
        desktopOpen_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }
}

bool LinkOpener::isWidgetLink(const QString& link) {
    if (link == QStringLiteral("tallywick://open")) {
        return true;
    }
    const QString prefix = QStringLiteral("tallywick://account/");
    return link.startsWith(prefix) && UUID::fromString(link.mid(prefix.size()).toStdString()).has_value();
}

bool LinkOpener::open(const QString& link) const {
    if (!isWidgetLink(link)) {
        return false;
    }
    // The order matters: the interface pointer may be null without a connection, so it is tested
    // before it is used.
    if (bus_.isConnected() && bus_.interface() &&
        bus_.interface()->isServiceRegistered(QString::fromLatin1(serviceName))) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                                           QString::fromLatin1(interfaceName), QStringLiteral("Open"));
        call << link;
        // Not waited on: the application answers at once and the widget has nothing to do with the reply.
        if (bus_.send(call)) {
            // A successful send means the message was queued, not that Open has run.
            return true;
        }
    }
    return desktopOpen_(QUrl(link));
}

} // namespace tw
