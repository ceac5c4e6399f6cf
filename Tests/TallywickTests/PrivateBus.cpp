// The private bus and its stand-in services.
#include "TallywickTests/PrivateBus.hpp"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tw::test {

namespace {

// A session bus that only listens on a socket in the test's folder, with no services to start
// on demand and a policy that lets the test's connections own any name.
QString configuration(const QString& folder) {
    // The daemon picks the socket's name inside the folder that replaces %1, so the address is not
    // known in advance and has to be read from the daemon's output.
    return QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                          "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                          "<auth>EXTERNAL</auth>"
                          "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                          "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
        .arg(folder);
}

} // namespace

// On return exactly one of address_ and problem_ is filled. Each failing step sets problem_ and
// leaves address_ empty, which is what isRunning() tests.
PrivateBus::PrivateBus() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        problem_ = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    const QString folder = QString::fromStdString(dir_.path().string());
    dir_.write("bus.conf", configuration(folder).toStdString());
    daemon_.setProgram(program);
    // Without --nofork the daemon would detach, and the destructor's terminate() would no longer
    // reach it. The 1 is standard output, the channel daemon_.readLine() reads from.
    daemon_.setArguments({QStringLiteral("--config-file=") + folder + QStringLiteral("/bus.conf"),
                          QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    daemon_.start();
    // The daemon prints its address once it listens; waiting for that line is waiting for the
    // daemon to start, not for any time to pass.
    if (!daemon_.waitForStarted(10000)) {
        problem_ = QStringLiteral("dbus-daemon did not start");
        return;
    }
    // Output can arrive in pieces, so one readyRead does not promise a whole line. The loop also
    // ends when the daemon exits or stays silent for ten seconds; the limit applies to each wait,
    // not to their sum.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty()) {
        problem_ = QStringLiteral("dbus-daemon printed no address");
    }
}

PrivateBus::~PrivateBus() {
    // Qt keeps a named connection in a registry for the whole process, so dropping the
    // QDBusConnection objects would not close it. This happens while the daemon still runs.
    for (const QString& name : names_) {
        QDBusConnection::disconnectFromBus(name);
    }
    // Skipped when the daemon never started or has already ended. Otherwise it is waited for here,
    // before the members go and the temporary folder with them.
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(10000)) {
            daemon_.kill();
            daemon_.waitForFinished(10000);
        }
    }
}

QDBusConnection PrivateBus::connect(const QString& name) {
    names_.push_back(name);
    return QDBusConnection::connectToBus(address_, name);
}

FakeNotificationService::FakeNotificationService(QDBusConnection connection, QStringList capabilities)
    : connection_(std::move(connection))
    , capabilities_(std::move(capabilities)) {
    // The object is exported before the name is claimed, so whoever finds the name also finds the
    // object. If the export fails, the name is not requested at all.
    registered_ = connection_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                             QDBusConnection::ExportAllSlots) &&
                  connection_.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

FakeNotificationService::~FakeNotificationService() {
    connection_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    connection_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
}

uint FakeNotificationService::Notify(const QString& appName, uint replacesID, const QString&, const QString& summary,
                                     const QString& body, const QStringList&, const QVariantMap& hints, int) {
    shown_.push_back(ShownNotification{appName, replacesID, summary, body, hints});
    // Zero means that nothing is replaced, so new numbers start at 1. Two new calls get 1 and 2; a
    // call replacing 1 then returns 1 and leaves next_ at 2.
    return replacesID != 0 ? replacesID : ++next_;
}

QStringList FakeNotificationService::GetCapabilities() {
    return capabilities_;
}

SignalCounter::SignalCounter(QDBusConnection connection, const QString& path, const QString& interface,
                             const QString& name) {
    // The empty service name matches every sender. The slot takes no arguments, so signals of any
    // signature can be counted.
    connection.connect(QString(), path, interface, name, this, SLOT(received()));
}

void SignalCounter::received() {
    ++count_;
}

bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the clock, so one that already holds returns true without
    // processing an event.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // This marks the test as failed but does not end it; callers that cannot go on must
            // look at the returned value.
            ADD_FAILURE() << "the bus did not answer";
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::yield();
    }
    return true;
}

} // namespace tw::test
