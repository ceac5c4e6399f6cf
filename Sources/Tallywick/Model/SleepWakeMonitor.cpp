// logind's sleep signal turned into two Qt signals.
#include "Model/SleepWakeMonitor.hpp"

#include <QString>

namespace tw {

// Subscribes to logind's PrepareForSleep on the given bus and passes each signal on as willSleep
// or didWake. The subscription is tried once, in the constructor.
SleepWakeMonitor::SleepWakeMonitor(QObject* parent)
    : SleepWakeMonitor(QDBusConnection::systemBus(), parent) {}

SleepWakeMonitor::SleepWakeMonitor(QDBusConnection connection, QObject* parent)
    : QObject(parent)
    , connection_(std::move(connection)) {
    if (connection_.isConnected()) {
        // The slot is matched by its text signature, so its name and bool parameter must stay in
        // step with prepareForSleep. Without a connection listening_ stays false.
        listening_ =
            connection_.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                                this, SLOT(prepareForSleep(bool)));
    }
}

void SleepWakeMonitor::prepareForSleep(bool sleeping) {
    if (sleeping) {
        Q_EMIT willSleep();
    } else {
        Q_EMIT didWake();
    }
}

} // namespace tw
