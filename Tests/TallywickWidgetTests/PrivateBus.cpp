// Starting and ending the private bus.
#include "PrivateBus.hpp"

#include <QStandardPaths>

namespace tw::test {

// Runs a dbus-daemon child and takes the first line it prints as the address that later
// connections use. Construction blocks until that line can be read or the child stops.
PrivateBus::PrivateBus() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        return;
    }
    daemon_.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                            QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted(5000)) {
        return;
    }
    // A child that exits without printing ends the loop and leaves the address empty, which
    // running() reports as false.
    while (daemon_.state() == QProcess::Running && !daemon_.canReadLine()) {
        daemon_.waitForReadyRead(5000);
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }
}

QDBusConnection PrivateBus::connect(const QString& name) const {
    return QDBusConnection::connectToBus(address_, name);
}

} // namespace tw::test
