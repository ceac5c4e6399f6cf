// How the application asks its widget to reload: a session-bus signal `reloadAllTimelines` from
// /com/orvane/tallywick on the interface com.orvane.tallywick.WidgetCenter. It needs no knowledge of
// whether a widget runs; without a bus it does nothing.
#pragma once

#include <QDBusConnection>
#include <QString>

namespace tw {

class WidgetCenter {
public:
    static constexpr const char* objectPath = "/com/orvane/tallywick";
    static constexpr const char* interfaceName = "com.orvane.tallywick.WidgetCenter";
    static constexpr const char* signalName = "reloadAllTimelines";

    // The desktop session's bus.
    WidgetCenter();
    explicit WidgetCenter(QDBusConnection connection);

    // Sends the signal; true when it left for the bus.
    bool reloadAllTimelines() const;

private:
    QDBusConnection connection_;
};

} // namespace tw
