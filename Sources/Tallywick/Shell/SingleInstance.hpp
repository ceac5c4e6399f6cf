// One running program per user session. The first process takes the session-bus name and answers
// `Open(url)` calls; a later one (the desktop starting a link, or the user starting it again) hands
// its link, or the empty text for "reopen", to the running process and ends. Without a bus each
// process runs alone.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

namespace tw {

class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.orvane.tallywick.App")

public:
    static constexpr const char* serviceName = "com.orvane.tallywick";
    static constexpr const char* objectPath = "/com/orvane/tallywick";
    static constexpr const char* interfaceName = "com.orvane.tallywick.App";

    enum class Claim { first, forwarded, alone };

    explicit SingleInstance(QDBusConnection bus, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the name, or hands `url` to the process that holds it.
    Claim claim(const QString& url);

    // Called on the GUI thread for each link another process handed over (empty: reopen).
    std::function<void(const QString&)> onOpen;

public Q_SLOTS:
    Q_SCRIPTABLE void Open(const QString& url);

private:
    QDBusConnection bus_;
    bool registered_ = false;
};

} // namespace tw
