// Claiming the session-bus name and forwarding links to its holder.
#include "Shell/SingleInstance.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace tw {

SingleInstance::SingleInstance(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus)) {}

SingleInstance::~SingleInstance() {
    if (registered_) {
        bus_.unregisterObject(QString::fromLatin1(objectPath));
        bus_.unregisterService(QString::fromLatin1(serviceName));
    }
}

SingleInstance::Claim SingleInstance::claim(const QString& url) {
    if (!bus_.isConnected() || !bus_.interface()) {
        return Claim::alone;
    }
    const QString service = QString::fromLatin1(serviceName);
    // Register the object first, so a caller who sees the name finds someone to answer.
    if (!bus_.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots)) {
        return Claim::alone;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus_.interface()->registerService(
        service, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        registered_ = true;
        return Claim::first;
    }
    bus_.unregisterObject(QString::fromLatin1(objectPath));
    QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(objectPath),
                                                       QString::fromLatin1(interfaceName), QStringLiteral("Open"));
    call << url;
    const QDBusMessage answer = bus_.call(call, QDBus::BlockWithGui, 5000);
    // The holder did not answer (hung or just gone): run alone rather than not at all.
    return answer.type() == QDBusMessage::ReplyMessage ? Claim::forwarded : Claim::alone;
}

void SingleInstance::Open(const QString& url) {
    if (onOpen) {
        onOpen(url);
    }
}

} // namespace tw
