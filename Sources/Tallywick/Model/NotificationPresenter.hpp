// Posts one desktop notification per alert through org.freedesktop.Notifications on the session bus.
// "Permission" on this desktop means that a notification service is there; it is asked for once per
// run and looked at again before every post, so a service that starts or stops later is noticed.
// Each alert id keeps the number the service gave its last bubble, so a new alert for the same account
// and key replaces the old bubble instead of stacking another. Calls block on the bus and are made
// from worker threads, one at a time.
#pragma once

#include <QDBusConnection>
#include <QVariantMap>

#include "Alerts/PendingAlert.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace tw {

class NotificationPresenter {
public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";
    static constexpr const char* interface = "org.freedesktop.Notifications";
    // The longest a call to the bus may take, in milliseconds.
    static constexpr int callTimeout = 5000;

    // The desktop session's bus.
    NotificationPresenter();
    explicit NotificationPresenter(QDBusConnection connection);

    // The first call of a run looks for the service; later calls do nothing.
    void requestAuthorizationIfNeeded();
    // Shows the alert when the service is there now; otherwise drops it (alerts are not queued).
    // A refusal by the service is ignored. Never fails.
    void post(const PendingAlert& alert);

    bool authorized() const;
    bool didAsk() const;

    // The hints of one alert: the desktop's "new message" sound, or silence for projected waste.
    static QVariantMap hints(const PendingAlert& alert);

private:
    bool serviceIsPresent() const;
    bool serverShowsMarkup() const;

    QDBusConnection connection_;
    mutable std::mutex mutex_;
    bool authorized_ = false;
    bool didAsk_ = false;
    std::map<std::string, uint32_t> replaces_;
};

} // namespace tw
