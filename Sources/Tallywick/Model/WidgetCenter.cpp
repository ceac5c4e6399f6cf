// The widget reload signal on the session bus.
#include "Model/WidgetCenter.hpp"

#include <QDBusMessage>

namespace tw {

// Broadcasts the widget reload signal on the session bus, or on a connection passed in.
WidgetCenter::WidgetCenter()
    : WidgetCenter(QDBusConnection::sessionBus()) {}

WidgetCenter::WidgetCenter(QDBusConnection connection)
    : connection_(std::move(connection)) {}

bool WidgetCenter::reloadAllTimelines() const {
    if (!connection_.isConnected()) {
        return false;
    }
    const QDBusMessage message = QDBusMessage::createSignal(
        QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName), QString::fromLatin1(signalName));
    // A signal has no reply: true means the message was queued for sending, not that a widget
    // received it.
    return connection_.send(message);
}

} // namespace tw
