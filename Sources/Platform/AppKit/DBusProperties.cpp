// Read-only D-Bus properties answered from a map of the current values.
#include "AppKit/DBusProperties.hpp"

#include <QDBusVariant>

namespace tw {

// The caller has already matched the interface, so only the member is examined here. False is
// returned without a reply, leaving the call to the caller.
bool answerReadOnlyProperties(const QDBusMessage& message, const QDBusConnection& connection,
                              const QVariantMap& properties) {
    const QString member = message.member();
    const QVariantList args = message.arguments();
    if (member == QLatin1String("Get") && args.size() == 2) {
        const auto found = properties.find(args[1].toString());
        if (found == properties.end()) {
            connection.send(message.createErrorReply(QDBusError::UnknownProperty, args[1].toString()));
        } else {
            // Get returns type v, so the value is wrapped; GetAll needs no wrapping, since a
            // QVariantMap is already sent as a{sv}.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(*found))));
        }
        return true;
    }
    if (member == QLatin1String("GetAll")) {
        connection.send(message.createReply(QVariant::fromValue(properties)));
        return true;
    }
    // Refused whatever the property's name, even one the map does not hold.
    if (member == QLatin1String("Set")) {
        connection.send(message.createErrorReply(QDBusError::PropertyReadOnly, QString()));
        return true;
    }
    return false;
}

} // namespace tw
