// The pill-shaped segmented row the popover's filters and tabs share: equal segments on a faint
// capsule track, the chosen one on the raised selection marker that glides to the next choice (at
// once under Reduce Motion). It only shows segments and reports clicks; its owner decides.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

namespace tw {

namespace detail {
class SegmentMarker;
class SelectableButton;
} // namespace detail

class SegmentTrack : public QWidget {
    Q_OBJECT

public:
    struct Item {
        std::string title;
        bool isOn = false;
        bool hasChevron = false;
    };

    explicit SegmentTrack(QWidget* parent = nullptr);

    // Updates the segments in place; the marker glides when `animated` and motion is allowed.
    void setItems(const std::vector<Item>& items, bool animated);
    const std::vector<detail::SelectableButton*>& segments() const { return buttons_; }
    detail::SegmentMarker& marker() const { return *marker_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void segmentClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutSegments();
    void placeMarker(bool animated);

    detail::SegmentMarker* marker_;
    std::vector<detail::SelectableButton*> buttons_;
    std::vector<Item> items_;
};

} // namespace tw
