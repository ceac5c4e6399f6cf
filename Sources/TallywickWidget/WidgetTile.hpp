// One placed widget on the desktop: a frameless tile of its family's size that draws the kind's view
// of its current entry, follows a click to the link the view sets, can be dragged to another place,
// and offers its settings, removal and the gallery from its context menu.
#pragma once

// The snapshot headers reach <concepts>, which this Qt's moc cannot parse.
#ifndef Q_MOC_RUN
#include "Support/Widget/SnapshotEntry.hpp"
#endif
#include "Support/Widget/WidgetKind.hpp"

#include <QImage>
#include <QPalette>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

namespace tw {

class WidgetTile : public QWidget {
    Q_OBJECT

public:
    WidgetTile(WidgetKind::Id kind, WidgetFamily family, SnapshotEntry entry, QWidget* parent = nullptr);

    WidgetKind::Id kind() const { return kind_; }
    WidgetFamily family() const { return family_; }
    const SnapshotEntry& entry() const { return entry_; }
    // A new entry replaces the drawn one in place.
    void setEntry(SnapshotEntry entry);

    // The link a click follows; absent where the view sets none (an empty account tile).
    static std::optional<std::string> link(WidgetKind::Id kind, const SnapshotEntry& entry);
    // Draws the kind's view, background included, into `rect` of `painter`.
    static void draw(QPainter& painter, const QRectF& rect, WidgetKind::Id kind, WidgetFamily family,
                     const SnapshotEntry& entry, const QPalette& palette, double devicePixelRatio);
    // The tile as an image at `scale` device pixels per point, transparent outside its rounded card.
    static QImage render(WidgetKind::Id kind, WidgetFamily family, const SnapshotEntry& entry, const QPalette& palette,
                         double scale);
    // Fixed light and dark palettes, for renders that must not depend on the desktop.
    static QPalette fixedPalette(bool dark);

    // Follows the tile's link as a click would; false when the view sets none.
    bool activate();

Q_SIGNALS:
    void linkActivated(const QString& url);
    void moved(const QPoint& topLeft);
    void editRequested();
    void removeRequested();
    void galleryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    WidgetKind::Id kind_;
    WidgetFamily family_;
    SnapshotEntry entry_;
    std::optional<QPoint> pressedAt_;
    bool dragging_ = false;
};

} // namespace tw
