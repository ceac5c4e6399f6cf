// A session bus of the test's own (a dbus-daemon child process), so bus tests never touch the
// desktop's; and a stand-in for the application's Open method that records what it was sent.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QStringList>

#include <optional>

namespace tw::test {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // False when dbus-daemon is missing or did not start.
    bool running() const { return !address_.isEmpty(); }
    // A new connection to the bus under its own name.
    QDBusConnection connect(const QString& name) const;

private:
    QProcess daemon_;
    QString address_;
};

class OpenRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.orvane.tallywick.App")

public:
    QStringList opened;

public Q_SLOTS:
    Q_SCRIPTABLE void Open(const QString& url) { opened.append(url); }
};

} // namespace tw::test
