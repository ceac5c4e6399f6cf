// Segment drawing and the shared track. The track and the marker are painted behind the segment
// buttons, so the one marker can glide from segment to segment.
#include "Features/PopoverView/SegmentTrack.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "DesignSystem/SegmentMarker.hpp"
#include "DesignSystem/SegmentSelection.hpp"
#include "DesignSystem/SelectableButton.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/Tokens.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

constexpr double chevronSize = 7;
constexpr double chevronSpacing = 3;
constexpr double horizontalPadding = 4;
constexpr double verticalPadding = 5;
// The track's inset around the segments and the gap between them.
constexpr double padding = 3;
constexpr double spacing = 2;

class Segment final : public detail::SelectableButton {
public:
    explicit Segment(QWidget* parent)
        : SelectableButton(parent) {
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

    void setItem(const SegmentTrack::Item& item) {
        const QString title = QString::fromStdString(item.title);
        isOn_ = item.isOn;
        hasChevron_ = item.hasChevron;
        setText(title);
        setAccessibleName(title);
        setSelectedForAccessibility(item.isOn);
        setFont(isOn_ ? Tokens::Typography::captionStrong() : Tokens::Typography::caption());
        update();
    }

    // Measured in the stronger font, so a segment keeps its width when it turns on.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(Tokens::Typography::captionStrong());
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + chevron() + 2 * horizontalPadding)),
                static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPalette& p = palette();
        const QColor ink = isOn_ ? Tokens::Colors::primary(p) : Tokens::Colors::secondaryText(p);
        const QRectF bounds = QRectF(rect()).adjusted(horizontalPadding, 0, -horizontalPadding, 0);
        const QFontMetricsF metrics(font());
        const double room = std::max(0.0, bounds.width() - chevron());
        const QString shown = metrics.elidedText(text(), Qt::ElideRight, room);
        const double titleWidth = std::min(room, metrics.horizontalAdvance(shown));
        double x = bounds.center().x() - (titleWidth + chevron()) / 2;
        painter.setFont(font());
        painter.setPen(ink);
        painter.drawText(QRectF(x, bounds.top(), titleWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         shown);
        if (hasChevron_) {
            x += titleWidth + chevronSpacing;
            const double side = SymbolTable::boxSize(chevronSize);
            painter.drawImage(
                QRectF(x, bounds.center().y() - side / 2, side, side),
                SymbolTable::image("chevron.down", chevronSize, ink, SymbolWeight::bold, devicePixelRatioF()));
        }
    }

private:
    double chevron() const { return hasChevron_ ? chevronSpacing + SymbolTable::boxSize(chevronSize) : 0; }

    bool isOn_ = false;
    bool hasChevron_ = false;
};

} // namespace

SegmentTrack::SegmentTrack(QWidget* parent)
    : QWidget(parent)
    , marker_(new detail::SegmentMarker(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentTrack::setItems(const std::vector<Item>& items, bool animated) {
    if (items.size() != buttons_.size()) {
        for (auto* button : buttons_) {
            button->hide();
            button->deleteLater();
        }
        buttons_.clear();
        for (size_t i = 0; i < items.size(); ++i) {
            auto* button = new Segment(this);
            button->show();
            connect(button, &QAbstractButton::clicked, this, [this, i] { Q_EMIT segmentClicked(static_cast<int>(i)); });
            buttons_.push_back(button);
        }
        // A new row of segments has nothing to glide from.
        animated = false;
    }
    items_ = items;
    for (size_t i = 0; i < items.size(); ++i) {
        static_cast<Segment*>(buttons_[i])->setItem(items[i]);
    }
    updateGeometry();
    layoutSegments();
    placeMarker(animated && !AccessibilitySettings::reduceMotion());
}

void SegmentTrack::layoutSegments() {
    if (buttons_.empty()) {
        return;
    }
    const double count = static_cast<double>(buttons_.size());
    const double each = std::max(0.0, (width() - 2 * padding - spacing * (count - 1)) / count);
    double x = padding;
    for (auto* button : buttons_) {
        const int left = static_cast<int>(std::lround(x));
        const int right = static_cast<int>(std::lround(x + each));
        button->setGeometry(left, static_cast<int>(padding), right - left,
                            std::max(0, height() - static_cast<int>(2 * padding)));
        x += each + spacing;
    }
}

void SegmentTrack::placeMarker(bool animated) {
    std::optional<QRectF> frame;
    for (size_t i = 0; i < items_.size() && i < buttons_.size(); ++i) {
        if (items_[i].isOn) {
            frame = QRectF(buttons_[i]->geometry());
        }
    }
    marker_->moveTo(frame, animated);
}

QSize SegmentTrack::sizeHint() const {
    double width = 2 * padding;
    int height = 0;
    for (const auto* button : buttons_) {
        width += button->sizeHint().width();
        height = std::max(height, button->sizeHint().height());
    }
    if (height == 0) {
        height = static_cast<int>(
            std::ceil(QFontMetricsF(Tokens::Typography::captionStrong()).height() + 2 * verticalPadding));
    }
    width += spacing * static_cast<double>(std::max<size_t>(buttons_.size(), 1) - 1);
    return {static_cast<int>(std::ceil(width)), height + static_cast<int>(2 * padding)};
}

QSize SegmentTrack::minimumSizeHint() const {
    // Titles are cut short rather than widening the popover.
    return {static_cast<int>(2 * padding + buttons_.size() * 20), sizeHint().height()};
}

void SegmentTrack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds = rect();
    detail::Shapes::fill(painter, bounds, bounds.height() / 2,
                         Tokens::Colors::withOpacity(Tokens::Colors::primary(palette()), 0.06));
    if (const auto frame = marker_->frame()) {
        SegmentSelection::paint(painter, *frame, palette());
    }
}

void SegmentTrack::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSegments();
    placeMarker(false);
}

} // namespace tw
