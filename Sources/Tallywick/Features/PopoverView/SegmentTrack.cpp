// The row of equal segments behind the tag bar and the account tabs. The track and the marker are
// painted behind the segment buttons, so the one marker can glide from segment to segment.
#include "Features/PopoverView/SegmentTrack.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "DesignSystem/SegmentButton.hpp"
#include "DesignSystem/SegmentMarker.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tw {
namespace {

using Track = detail::SegmentTrackGeometry;
// The row's height while it has no segments: one line of the segments' font.
constexpr double verticalPadding = 5;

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
            auto* button = new detail::SegmentButton(this);
            button->setCursor(Qt::PointingHandCursor);
            button->show();
            connect(button, &QAbstractButton::clicked, this, [this, i] { Q_EMIT segmentClicked(static_cast<int>(i)); });
            buttons_.push_back(button);
        }
        // A new row of segments has nothing to glide from.
        animated = false;
    }
    items_ = items;
    for (size_t i = 0; i < items.size(); ++i) {
        static_cast<detail::SegmentButton*>(buttons_[i])->set(items[i].title, items[i].isOn, items[i].hasChevron);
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
    const double each = std::max(0.0, (width() - 2 * Track::padding - Track::spacing * (count - 1)) / count);
    Track::place(buttons_, std::vector<double>(buttons_.size(), each), height());
}

void SegmentTrack::placeMarker(bool animated) {
    std::vector<bool> on;
    for (const Item& item : items_) {
        on.push_back(item.isOn);
    }
    marker_->moveTo(Track::markerFrame(buttons_, on), animated);
}

QSize SegmentTrack::sizeHint() const {
    double width = 2 * Track::padding;
    int height = 0;
    for (const auto* button : buttons_) {
        width += button->sizeHint().width();
        height = std::max(height, button->sizeHint().height());
    }
    if (height == 0) {
        height = static_cast<int>(
            std::ceil(QFontMetricsF(Tokens::Typography::captionStrong()).height() + 2 * verticalPadding));
    }
    width += Track::spacing * static_cast<double>(std::max<size_t>(buttons_.size(), 1) - 1);
    return {static_cast<int>(std::ceil(width)), height + static_cast<int>(2 * Track::padding)};
}

QSize SegmentTrack::minimumSizeHint() const {
    // Titles are cut short rather than widening the popover.
    return {static_cast<int>(2 * Track::padding + buttons_.size() * 20), sizeHint().height()};
}

void SegmentTrack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Track::paint(painter, rect(), marker_->frame(), palette());
}

void SegmentTrack::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSegments();
    placeMarker(false);
}

} // namespace tw
