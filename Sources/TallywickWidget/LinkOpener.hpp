// Following a widget's link: the running application receives it through its Open method on the
// session bus; when no application holds the bus name, the desktop opens the tallywick:// link,
// which starts the application on it. Only the widget's own two link forms are passed on.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QUrl>

#include <functional>

namespace tw {

class LinkOpener {
public:
    static constexpr const char* serviceName = "com.orvane.tallywick";
    static constexpr const char* objectPath = "/com/orvane/tallywick";
    static constexpr const char* interfaceName = "com.orvane.tallywick.App";

    // `desktopOpen` hands a link to the desktop (QDesktopServices by default).
    explicit LinkOpener(QDBusConnection bus, std::function<bool(const QUrl&)> desktopOpen = {});

    // True when the link went to the application or to the desktop.
    bool open(const QString& link) const;
    // "tallywick://open" or "tallywick://account/" with a UUID.
    static bool isWidgetLink(const QString& link);

private:
    QDBusConnection bus_;
    std::function<bool(const QUrl&)> desktopOpen_;
};

} // namespace tw
