// A D-Bus daemon of the test's own, started on a socket in a temporary folder and stopped with the
// object, so no test ever reaches the desktop's buses. It offers no activatable services. Beside it:
// a stand-in notification service that records what it is asked to show, and a listener that counts
// the signals a test waits for.
#pragma once

#include "Support/TempDirectory.hpp"

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tw::test {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon could not be started; tests then skip with `problem()`.
    bool isRunning() const { return !address_.isEmpty(); }
    const QString& problem() const { return problem_; }
    const QString& address() const { return address_; }

    // A new connection of its own (each name gives a separate connection to the daemon).
    QDBusConnection connect(const QString& name);

private:
    test::TempDirectory dir_;
    QProcess daemon_;
    QString address_;
    QString problem_;
    QStringList names_;
};

// What one Notify call carried.
struct ShownNotification {
    QString appName;
    uint32_t replacesID = 0;
    QString summary;
    QString body;
    QVariantMap hints;
};

// org.freedesktop.Notifications on a connection the test owns. Each call gets the next number,
// unless it replaces an earlier one, which keeps that number.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Registers the name and the object; `capabilities` is what GetCapabilities answers.
    FakeNotificationService(QDBusConnection connection, QStringList capabilities);
    ~FakeNotificationService() override;

    bool isRegistered() const { return registered_; }
    const std::vector<ShownNotification>& shown() const { return shown_; }

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesID, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    QStringList GetCapabilities();

private:
    QDBusConnection connection_;
    QStringList capabilities_;
    bool registered_ = false;
    uint next_ = 0;
    std::vector<ShownNotification> shown_;
};

// Counts one signal (any sender) on a connection.
class SignalCounter : public QObject {
    Q_OBJECT

public:
    SignalCounter(QDBusConnection connection, const QString& path, const QString& interface, const QString& name);
    int count() const { return count_; }

public Q_SLOTS:
    void received();

private:
    int count_ = 0;
};

// Processes events until `done` holds or ten seconds of real time pass (then the test fails): only
// for replies that travel through the bus, never to let time-based work run.
bool waitFor(const std::function<bool()>& done);

} // namespace tw::test
