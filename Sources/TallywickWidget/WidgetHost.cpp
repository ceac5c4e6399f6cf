// Tiles, timelines and their reloads.
#include "WidgetHost.hpp"

#include "Foundation/Clock.hpp"
#include "Foundation/UUID.hpp"
#include "GalleryDialog.hpp"
#include "Support/Widget/WidgetIntents.hpp"
#include "WidgetSettingsDialog.hpp"

#include <QDBusMessage>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tw {

// Keeps a list of placed widgets, each with its tile and the moment its timeline is due again, and
// one timer armed for the earliest of those moments. Stored and newly added placements both enter
// through show(); the timer, the bus signal and the folder watcher all lead to refresh() and then
// schedule(). Neither show() nor refresh() arms the timer or saves, so their callers must do so.
// Tile callbacks find their entry by uid, because entries move within the vector as it changes.
WidgetHost::WidgetHost(Options options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , opener_(options_.bus, options_.desktopOpen) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &WidgetHost::reloadDue);
    if (options_.bus.isConnected()) {
        options_.bus.connect(QString(), QStringLiteral("/com/orvane/tallywick"),
                             QStringLiteral("com.orvane.tallywick.WidgetCenter"), QStringLiteral("reloadAllTimelines"),
                             this, SLOT(reloadAllTimelines()));
    }
    // The application replaces the file in one step, so the folder is watched, not the file.
    if (options_.snapshotFile && std::filesystem::is_directory(options_.snapshotFile->parent_path())) {
        watcher_.addPath(QString::fromStdString(options_.snapshotFile->parent_path().string()));
        connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &WidgetHost::reloadAllTimelines);
    }
}

WidgetHost::~WidgetHost() = default;

void WidgetHost::start() {
    if (options_.placementsFile) {
        for (Placement& placement : Placement::load(*options_.placementsFile)) {
            show(std::move(placement));
        }
    }
    // Armed once after the whole list is loaded, since the earliest moment is known only then.
    schedule();
}

bool WidgetHost::listen() {
    QDBusConnection& bus = options_.bus;
    // The object is registered before the name, so a caller that finds the name on the bus also
    // finds the object behind it. The chain stops at the first step that fails.
    return bus.isConnected() &&
           bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots) &&
           bus.registerService(QString::fromLatin1(serviceName));
}

bool WidgetHost::askRunningHostForGallery(QDBusConnection bus) {
    if (!bus.isConnected()) {
        return false;
    }
    // This call blocks until the running host answers. An error reply, such as the one for a name
    // nobody holds, counts as no host.
    const QDBusMessage reply =
        bus.call(QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
                                                QString::fromLatin1(interfaceName), QStringLiteral("ShowGallery")));
    return reply.type() == QDBusMessage::ReplyMessage;
}

void WidgetHost::ShowGallery() {
    // The gallery runs modally, so opening it here would hold back the reply and keep the calling
    // process waiting until it closed. A zero timer opens it from the event loop instead.
    QTimer::singleShot(0, this, &WidgetHost::showGallery);
}

void WidgetHost::show(Placement placement) {
    Placed placed{std::move(placement), nullptr, Date{}};
    // The timeline comes before the tile because the tile is built from its first entry; the
    // timeline must therefore hold at least one.
    const Timeline timeline = placed.placement.timeline({false, options_.snapshotFile});
    placed.reloadAfter = timeline.reloadAfter;
    auto tile = std::make_unique<WidgetTile>(placed.placement.kind, placed.placement.family, timeline.entries.front());
    tile->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    tile->setWindowTitle(tile->toolTip());
    // Positioned before the moved signal is connected, so the initial placing cannot trigger a
    // save.
    tile->move(placed.placement.x, placed.placement.y);
    // The callbacks capture a copy of the uid, since this local entry is about to be moved into
    // the vector.
    const std::string uid = placed.placement.uid;
    connect(tile.get(), &WidgetTile::linkActivated, this, [this](const QString& url) { opener_.open(url); });
    connect(tile.get(), &WidgetTile::moved, this, [this, uid](const QPoint& at) {
        if (Placed* moved = find(uid)) {
            moved->placement.x = at.x();
            moved->placement.y = at.y();
            persist();
        }
    });
    connect(tile.get(), &WidgetTile::editRequested, this, [this, uid] { editPlacement(uid); });
    connect(tile.get(), &WidgetTile::removeRequested, this, [this, uid] { remove(uid); });
    connect(tile.get(), &WidgetTile::galleryRequested, this, &WidgetHost::showGallery);
    if (options_.showTiles) {
        tile->show();
    }
    placed.tile = std::move(tile);
    placed_.push_back(std::move(placed));
}

void WidgetHost::refresh(Placed& placed) {
    const Timeline timeline = placed.placement.timeline({false, options_.snapshotFile});
    placed.reloadAfter = timeline.reloadAfter;
    placed.tile->setEntry(timeline.entries.front());
}

void WidgetHost::reloadAllTimelines() {
    for (Placed& placed : placed_) {
        refresh(placed);
    }
    schedule();
}

void WidgetHost::reloadDue() {
    const Date now = Clock::now();
    for (Placed& placed : placed_) {
        // Entries due exactly now count as due. When the timer fires with nothing due, because
        // schedule() capped the wait, this loop changes nothing and the timer is simply armed
        // again.
        if (placed.reloadAfter.timeIntervalSince(now) <= 0) {
            refresh(placed);
        }
    }
    schedule();
}

void WidgetHost::schedule() {
    if (placed_.empty()) {
        timer_.stop();
        return;
    }
    Date next = Date::distantFuture();
    for (const Placed& placed : placed_) {
        if (placed.reloadAfter.timeIntervalSince(next) < 0) {
            next = placed.reloadAfter;
        }
    }
    // A moment already past gives 0 and fires on the next pass of the event loop; a distant one is
    // cut to the reload interval, which also keeps the milliseconds small enough for an int.
    // Rounding up avoids asking for too short a wait: 1.2345 s becomes 1235 ms.
    const double seconds = std::clamp(next.timeIntervalSince(Clock::now()), 0.0, Timelines::reloadInterval);
    timer_.start(static_cast<int>(std::ceil(seconds * 1000)));
}

void WidgetHost::add(WidgetKind::Id kind, WidgetFamily family) {
    Placement placement;
    placement.uid = UUID().uuidString();
    placement.kind = kind;
    placement.family = family;
    switch (WidgetKind::of(kind).configuration) {
    case WidgetConfiguration::account:
        if (const auto chosen = AccountQuery{options_.snapshotFile}.defaultResult()) {
            placement.choice = chosen->id;
        }
        break;
    case WidgetConfiguration::figure:
        if (const auto chosen = FigureQuery{options_.snapshotFile}.defaultResult()) {
            placement.choice = chosen->id;
        }
        break;
    case WidgetConfiguration::tag:
    case WidgetConfiguration::none:
        break;
    }
    // Worked out before show(), so the new tile is not counted among those already taking up room.
    const QPoint at = nextPosition();
    placement.x = at.x();
    placement.y = at.y();
    show(std::move(placement));
    // Saving writes out the list, so it has to follow show(), which appends the new entry.
    persist();
    schedule();
}

void WidgetHost::remove(const std::string& uid) {
    const auto found = std::find_if(placed_.begin(), placed_.end(),
                                    [&uid](const Placed& placed) { return placed.placement.uid == uid; });
    if (found == placed_.end()) {
        return;
    }
    // Removal can be asked from the tile's own menu: the tile goes once that menu has returned.
    found->tile.release()->deleteLater();
    // The tile's pointer has been released by now, so erasing the entry does not delete the tile
    // on the spot.
    placed_.erase(found);
    persist();
    schedule();
}

void WidgetHost::setChoice(const std::string& uid, const std::optional<std::string>& choice) {
    if (Placed* placed = find(uid)) {
        placed->placement.choice = choice;
        refresh(*placed);
        persist();
        schedule();
    }
}

void WidgetHost::showGallery() {
    GalleryDialog gallery;
    connect(&gallery, &GalleryDialog::addRequested, this,
            [this](WidgetKind::Id kind, WidgetFamily family) { add(kind, family); });
    // exec() runs its own event loop: reloads go on while the gallery is open, and each request
    // adds its widget at once.
    gallery.exec();
}

void WidgetHost::editPlacement(const std::string& uid) {
    Placed* placed = find(uid);
    if (!placed) {
        return;
    }
    WidgetSettingsDialog dialog(placed->placement.kind, placed->placement.choice, options_.snapshotFile);
    if (dialog.exec() == QDialog::Accepted) {
        // Goes by uid and not by the pointer found above, since events handled while the dialog
        // was open may have changed the list.
        setChoice(uid, dialog.choice());
    }
}

void WidgetHost::persist() const {
    if (!options_.placementsFile) {
        return;
    }
    // The complete list is written each time, in display order, so a removed widget disappears
    // from the file by being absent here.
    std::vector<Placement> placements;
    for (const Placed& placed : placed_) {
        placements.push_back(placed.placement);
    }
    Placement::save(*options_.placementsFile, placements);
}

WidgetHost::Placed* WidgetHost::find(const std::string& uid) {
    for (Placed& placed : placed_) {
        if (placed.placement.uid == uid) {
            // The pointer is valid only until an entry is added or removed.
            return &placed;
        }
    }
    return nullptr;
}

QPoint WidgetHost::nextPosition() const {
    // New tiles line up below each other along the right edge of the screen, then in the next column.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    int x = area.right() - 16 - 364;
    int y = area.top() + 16;
    for (const Placed& placed : placed_) {
        const QRect taken(placed.placement.x, placed.placement.y, placed.tile->width(), placed.tile->height());
        // QRect::bottom() is the last row inside the tile: one at y 16 with height 170 ends at
        // 185, so the next starts at 201.
        y = std::max(y, taken.bottom() + 16);
    }
    // With an area of 1920 by 1080 at the origin, bottom() is 1079, so a y above 909 moves the
    // tile one column left, from x 1539 to 1159, and back to y 16.
    if (y + 170 > area.bottom()) {
        x -= 364 + 16;
        y = area.top() + 16;
    }
    return {x, y};
}

} // namespace tw
