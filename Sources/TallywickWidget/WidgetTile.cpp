// Drawing, clicking and dragging of one tile.
#include "WidgetTile.hpp"

#include "AccountView.hpp"
#include "BalancesView.hpp"
#include "LedgerView.hpp"
#include "MetricView.hpp"
#include "Support/Widget/WidgetRules.hpp"
#include "TrendView.hpp"
#include "WidgetCanvas.hpp"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace tw {

// Draws one widget tile and turns mouse input on it into signals. On-screen painting and
// off-screen image rendering both go through the same static draw, so a rendered image and the
// live tile share one layout. A left press records where the tile was grabbed, moves past a small
// threshold turn it into a drag, and the release then either reports the new position or follows
// the link. The context menu changes nothing itself; it emits requests for the owner to act on.
WidgetTile::WidgetTile(WidgetKind::Id kind, WidgetFamily family, SnapshotEntry entry, QWidget* parent)
    : QWidget(parent)
    , kind_(kind)
    , family_(family)
    , entry_(std::move(entry)) {
    const auto [width, height] = WidgetKind::size(family);
    setFixedSize(width, height);
    setAttribute(Qt::WA_TranslucentBackground);
    setToolTip(QString::fromUtf8(WidgetKind::of(kind).displayName.data(),
                                 static_cast<qsizetype>(WidgetKind::of(kind).displayName.size())));
}

// update() only schedules a repaint, so several entries set in quick succession can end in one
// paint of the last.
void WidgetTile::setEntry(SnapshotEntry entry) {
    entry_ = std::move(entry);
    update();
}

std::optional<std::string> WidgetTile::link(WidgetKind::Id kind, const SnapshotEntry& entry) {
    switch (kind) {
    case WidgetKind::Id::ledger:
    case WidgetKind::Id::balances:
        return WidgetRules::deepLink(std::nullopt);
    case WidgetKind::Id::account:
    case WidgetKind::Id::trend:
    case WidgetKind::Id::metric:
        break;
    }
    // These three kinds show a single account, so without a chosen one there is nothing to link
    // to.
    const std::optional<WidgetSnapshot::Account> account = WidgetRules::chosenAccount(entry);
    if (!account) {
        return std::nullopt;
    }
    return WidgetRules::deepLink(account);
}

void WidgetTile::draw(QPainter& painter, const QRectF& rect, WidgetKind::Id kind, WidgetFamily family,
                      const SnapshotEntry& entry, const QPalette& palette, double devicePixelRatio) {
    WidgetCanvas canvas(painter, palette, devicePixelRatio);
    canvas.background(rect);
    // Content is inset further than the clip below: in a rect 100 wide, views get 68 to lay out in
    // but may spill 12 on either side before being cut.
    const QRectF content = rect.adjusted(16, 15, -16, -15);
    // The background is painted before the clip so that it covers the whole rect; save and restore
    // keep the clip from leaking into the caller's painter.
    painter.save();
    painter.setClipRect(rect.adjusted(4, 4, -4, -4));
    switch (kind) {
    case WidgetKind::Id::ledger:
        LedgerView::draw(canvas, content, entry, family);
        break;
    case WidgetKind::Id::account:
        AccountView::draw(canvas, content, entry, family);
        break;
    case WidgetKind::Id::trend:
        TrendView::draw(canvas, content, entry);
        break;
    case WidgetKind::Id::metric:
        MetricView::draw(canvas, content, entry);
        break;
    case WidgetKind::Id::balances:
        BalancesView::draw(canvas, content, entry, family);
        break;
    }
    painter.restore();
}

QImage WidgetTile::render(WidgetKind::Id kind, WidgetFamily family, const SnapshotEntry& entry, const QPalette& palette,
                          double scale) {
    const auto [width, height] = WidgetKind::size(family);
    // The casts truncate, so a width of 155 at scale 1.5 gives 232 pixels, not 233.
    QImage image(static_cast<int>(width * scale), static_cast<int>(height * scale),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, this lets draw work in unscaled tile coordinates.
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised pixels, which would show wherever the background does not
    // paint.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter, QRectF(0, 0, width, height), kind, family, entry, palette, scale);
    // The painter must let go of the image before it is returned.
    painter.end();
    return image;
}

QPalette WidgetTile::fixedPalette(bool dark) {
    QPalette palette;
    const QColor window = dark ? QColor(30, 30, 32) : QColor(236, 236, 238);
    const QColor text = dark ? QColor(245, 245, 247) : QColor(29, 29, 31);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, dark ? QColor(38, 38, 40) : Qt::white);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

bool WidgetTile::activate() {
    const std::optional<std::string> url = link(kind_, entry_);
    if (!url) {
        return false;
    }
    Q_EMIT linkActivated(QString::fromStdString(*url));
    return true;
}

void WidgetTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(painter, QRectF(rect()), kind_, family_, entry_, palette(), devicePixelRatioF());
}

void WidgetTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // With the pointer at (510, 320) and the tile at (500, 300) this stores (10, 20); a move
        // to (530, 330) then places the tile at (520, 310), keeping the grabbed point under the
        // pointer.
        pressedAt_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        dragging_ = false;
    }
}

void WidgetTile::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    const QPoint target = event->globalPosition().toPoint() - *pressedAt_;
    // Moving 2 right and 1 down sums to 3 and still counts as a click; 2 and 2 starts a drag. Once
    // dragging, smaller steps are followed too.
    if (!dragging_ && (target - frameGeometry().topLeft()).manhattanLength() < 4) {
        return;
    }
    dragging_ = true;
    move(target);
}

void WidgetTile::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button leaves a left press in progress untouched.
    if (event->button() != Qt::LeftButton || !pressedAt_) {
        return;
    }
    pressedAt_.reset();
    if (dragging_) {
        dragging_ = false;
        // Sent once per drag, at its end, not for the steps in between.
        Q_EMIT moved(frameGeometry().topLeft());
        return;
    }
    activate();
}

void WidgetTile::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // Kinds without a configuration get no edit entry.
    if (WidgetKind::of(kind_).configuration != WidgetConfiguration::none) {
        menu.addAction(QStringLiteral("Edit Widget\u2026"), this, [this] { Q_EMIT editRequested(); });
    }
    menu.addAction(QStringLiteral("Remove Widget"), this, [this] { Q_EMIT removeRequested(); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Add Widgets\u2026"), this, [this] { Q_EMIT galleryRequested(); });
    menu.exec(event->globalPos());
}

} // namespace tw
