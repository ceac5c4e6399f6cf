// One segment of a segmented control (the spend-window segments, the tag bar, the account tabs): its
// title centred, cut short with an ellipsis when the segment is narrow, and a small chevron after it
// for a segment that opens a menu. Measured in the stronger font, so it keeps its width when it
// turns on. Also the track's geometry shared by those controls: the inset around the segments, the
// gap between them, placing them and painting the track with its marker.
#pragma once

#include "DesignSystem/SelectableButton.hpp"

#include <QPalette>
#include <QRectF>

#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace tw::detail {

class SegmentButton final : public SelectableButton {
public:
    explicit SegmentButton(QWidget* parent = nullptr);

    void set(const std::string& title, bool isOn, bool hasChevron);

    QSize sizeHint() const override;
    // Room for a letter and an ellipsis when the row is very narrow.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double chevron() const;

    bool isOn_ = false;
    bool hasChevron_ = false;
};

struct SegmentTrackGeometry {
    // The track's inset around the segments and the gap between them.
    static constexpr double padding = 3;
    static constexpr double spacing = 2;

    // Places the segments side by side at the given widths, as tall as the track allows.
    static void place(const std::vector<SelectableButton*>& segments, const std::vector<double>& widths,
                      int trackHeight);
    // The track's capsule, and the marker in `frame` when a segment is chosen.
    static void paint(QPainter& painter, const QRectF& bounds, const std::optional<QRectF>& frame,
                      const QPalette& palette);
    // The frame of the last segment that is on, if any.
    static std::optional<QRectF> markerFrame(const std::vector<SelectableButton*>& segments,
                                             const std::vector<bool>& isOn);
};

} // namespace tw::detail
