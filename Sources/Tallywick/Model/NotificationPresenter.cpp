// Desktop notifications over D-Bus.
#include "Model/NotificationPresenter.hpp"

#include "Alerts/AlertKind.hpp"

#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>

namespace tw {

namespace {

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QDBusMessage busCall(const char* member) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), QString::fromLatin1(member));
}

// A server that reads the body as markup would otherwise turn an account label such as
// "<a href=…>" into a live link or an image fetch.
QString escapedForMarkup(const QString& body) {
    return body.toHtmlEscaped();
}

} // namespace

NotificationPresenter::NotificationPresenter()
    : NotificationPresenter(QDBusConnection::sessionBus()) {}

NotificationPresenter::NotificationPresenter(QDBusConnection connection)
    : connection_(std::move(connection)) {}

bool NotificationPresenter::authorized() const {
    const std::lock_guard lock(mutex_);
    return authorized_;
}

bool NotificationPresenter::didAsk() const {
    const std::lock_guard lock(mutex_);
    return didAsk_;
}

void NotificationPresenter::requestAuthorizationIfNeeded() {
    const std::lock_guard lock(mutex_);
    if (didAsk_) {
        return;
    }
    didAsk_ = true;
    authorized_ = serviceIsPresent();
}

QVariantMap NotificationPresenter::hints(const PendingAlert& alert) {
    QVariantMap hints;
    if (alert.kind == AlertKind::projectedWaste) {
        hints.insert(QStringLiteral("suppress-sound"), true);
    } else {
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    }
    return hints;
}

void NotificationPresenter::post(const PendingAlert& alert) {
    // One post at a time: the replacement numbers are read and written around the call.
    const std::lock_guard lock(mutex_);
    authorized_ = serviceIsPresent();
    if (!authorized_) {
        return;
    }
    const std::string id = alert.id();
    const auto known = replaces_.find(id);
    const uint32_t replacesID = known == replaces_.end() ? 0 : known->second;
    QString body = text(alert.body);
    if (serverShowsMarkup()) {
        body = escapedForMarkup(body);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                       QString::fromLatin1(interface), QStringLiteral("Notify"));
    call << QStringLiteral("Tallywick") << replacesID << QString() << text(alert.title) << body << QStringList()
         << hints(alert) << int32_t{-1};
    const QDBusReply<uint32_t> reply = connection_.call(call, QDBus::Block, callTimeout);
    if (reply.isValid() && reply.value() != 0) {
        replaces_[id] = reply.value();
    }
}

bool NotificationPresenter::serviceIsPresent() const {
    if (!connection_.isConnected()) {
        return false;
    }
    QDBusMessage owner = busCall("NameHasOwner");
    owner << QString::fromLatin1(service);
    const QDBusReply<bool> hasOwner = connection_.call(owner, QDBus::Block, callTimeout);
    if (hasOwner.isValid() && hasOwner.value()) {
        return true;
    }
    // A service the bus starts on demand counts as present too.
    const QDBusReply<QStringList> activatable =
        connection_.call(busCall("ListActivatableNames"), QDBus::Block, callTimeout);
    return activatable.isValid() && activatable.value().contains(QString::fromLatin1(service));
}

bool NotificationPresenter::serverShowsMarkup() const {
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                       QString::fromLatin1(interface), QStringLiteral("GetCapabilities"));
    const QDBusReply<QStringList> capabilities = connection_.call(call, QDBus::Block, callTimeout);
    // Without an answer the body is escaped anyway: a literal "&amp;" is better than a live tag.
    return !capabilities.isValid() || capabilities.value().contains(QStringLiteral("body-markup"));
}

} // namespace tw
