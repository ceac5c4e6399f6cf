// The widget program's own host: it shows every placed widget as a tile on the desktop, asks each
// one's provider for its timeline, and asks again when the timeline's reload moment comes, when the
// application signals that it wrote a new snapshot, or when the shared folder changes. It keeps the
// placements file up to date as widgets are added, edited, moved or removed.
#pragma once

#include <QDBusConnection>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <QUrl>

#ifndef Q_MOC_RUN
#include "Placement.hpp"
#endif
#include "LinkOpener.hpp"
#include "WidgetTile.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {

class WidgetHost : public QObject {
    Q_OBJECT
    // A later start asks the running host for its gallery through this interface on the session bus.
    Q_CLASSINFO("D-Bus Interface", "com.orvane.tallywick.Widget")

public:
    static constexpr const char* serviceName = "com.orvane.tallywick.Widget";
    static constexpr const char* objectPath = "/com/orvane/tallywick/Widget";
    static constexpr const char* interfaceName = "com.orvane.tallywick.Widget";

    struct Options {
        // The snapshot file the widgets read; absent when there is no shared folder.
        std::optional<std::filesystem::path> snapshotFile;
        // Where the placements are kept; absent keeps them in memory only.
        std::optional<std::filesystem::path> placementsFile;
        QDBusConnection bus = QDBusConnection(QString());
        std::function<bool(const QUrl&)> desktopOpen;
        // Tiles are top-level windows on the desktop; tests keep them hidden.
        bool showTiles = true;
    };

    explicit WidgetHost(Options options, QObject* parent = nullptr);
    ~WidgetHost() override;

    // Reads the placements and shows their tiles.
    void start();
    // Answers ShowGallery calls of later starts; false without a bus or when another host holds the name.
    bool listen();
    // Asks the host that holds the bus name to open its gallery; false when none answers.
    static bool askRunningHostForGallery(QDBusConnection bus);

    std::size_t count() const { return placed_.size(); }
    const Placement& placement(std::size_t index) const { return placed_.at(index).placement; }
    WidgetTile* tile(std::size_t index) const { return placed_.at(index).tile.get(); }
    // When the placement's timeline asks to be made again.
    Date reloadAfter(std::size_t index) const { return placed_.at(index).reloadAfter; }

    // Places a widget; configurable kinds start with their settings' default choice.
    void add(WidgetKind::Id kind, WidgetFamily family);
    void remove(const std::string& uid);
    void setChoice(const std::string& uid, const std::optional<std::string>& choice);

    void showGallery();
    void editPlacement(const std::string& uid);

public Q_SLOTS:
    // Opens the gallery once the bus call has been answered.
    Q_SCRIPTABLE void ShowGallery();
    // The application's request after it wrote a changed snapshot: every timeline anew.
    void reloadAllTimelines();
    // Makes again every timeline whose reload moment has come, and sets the timer for the next one.
    void reloadDue();

private:
    struct Placed {
        Placement placement;
        std::unique_ptr<WidgetTile> tile;
        Date reloadAfter;
    };

    void show(Placement placement);
    void refresh(Placed& placed);
    void schedule();
    void persist() const;
    Placed* find(const std::string& uid);
    QPoint nextPosition() const;

    Options options_;
    LinkOpener opener_;
    std::vector<Placed> placed_;
    QTimer timer_;
    QFileSystemWatcher watcher_;
};

} // namespace tw
