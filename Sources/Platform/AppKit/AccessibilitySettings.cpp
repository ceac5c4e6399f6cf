// Reads the desktop's animation setting over the session bus with a short timeout, so a missing or
// slow portal never holds up the first paint.
#include "AppKit/AccessibilitySettings.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include <atomic>

namespace tw {
namespace {

// 0 follows the portal, 1 pins off, 2 pins on.
std::atomic<int> overrideState{0};

std::optional<bool> readPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return AccessibilitySettings::reduceMotionFromReply(reply.arguments().constFirst());
}

} // namespace

bool AccessibilitySettings::reduceMotion() {
    switch (overrideState.load()) {
    case 1:
        return false;
    case 2:
        return true;
    default:
        break;
    }
    static const bool fromPortal = readPortal().value_or(false);
    return fromPortal;
}

bool AccessibilitySettings::reduceTransparency() {
    return false;
}

void AccessibilitySettings::setReduceMotionOverride(std::optional<bool> value) {
    overrideState.store(!value ? 0 : (*value ? 2 : 1));
}

std::optional<bool> AccessibilitySettings::reduceMotionFromReply(const QVariant& reply) {
    QVariant value = reply;
    // The portal wraps the setting in one or two variants, depending on its version.
    for (int depth = 0;
         depth < 4 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth) {
        value = value.value<QDBusVariant>().variant();
    }
    if (value.userType() != QMetaType::Bool) {
        return std::nullopt;
    }
    return !value.toBool();
}

} // namespace tw
