// Tells the application when the machine is about to sleep and when it woke up, from logind's
// PrepareForSleep(bool) signal on the system bus (true before sleep, false after wake). Without a
// system bus it never says anything.
#pragma once

#include <QDBusConnection>
#include <QObject>

namespace tw {

class SleepWakeMonitor : public QObject {
    Q_OBJECT

public:
    // The machine's system bus.
    explicit SleepWakeMonitor(QObject* parent = nullptr);
    explicit SleepWakeMonitor(QDBusConnection connection, QObject* parent = nullptr);

    // True when the subscription to logind's signal stands.
    bool isListening() const noexcept { return listening_; }

Q_SIGNALS:
    void willSleep();
    void didWake();

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    QDBusConnection connection_;
    bool listening_ = false;
};

} // namespace tw
