// The segmented form of the spend-window choice: the quick presets as segments on a capsule track,
// and More, which opens the spend-window menu with the remaining presets and the custom range. The
// selection marker glides to a choice at once, before the owner has applied it: the control shows
// its own latest choice until the owner's window changes. It holds no model of the application.
#pragma once

#include <QWidget>

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace tw {

// Forward declared: the moc of this Qt release cannot parse the concepts the model headers use.
class SpendWindow;
class WindowSegmentsModel;
class AnchoredPopover;
class WindowMenu;

namespace detail {
class SegmentMarker;
class SelectableButton;
} // namespace detail

class WindowSegments : public QWidget {
    Q_OBJECT

public:
    WindowSegments(const SpendWindow& current, std::vector<SpendWindow> presets,
                   std::function<void(const SpendWindow&)> onPick, QWidget* parent = nullptr);
    ~WindowSegments() override;

    // The owner's window; a change drops the control's pending choice and moves the marker at once.
    void setCurrent(const SpendWindow& current);
    void setPresets(std::vector<SpendWindow> presets);

    const WindowSegmentsModel& model() const { return *model_; }
    // The segment buttons, More last; the marker; the More menu while it is open.
    const std::vector<detail::SelectableButton*>& segments() const { return buttons_; }
    detail::SegmentMarker& marker() const { return *marker_; }
    bool isShowingMore() const;
    WindowMenu* moreMenu() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pick(const SpendWindow& window);
    void openMore();
    void rebuild();
    void layoutSegments();
    void placeMarker(bool animated);

    std::unique_ptr<WindowSegmentsModel> model_;
    std::function<void(const SpendWindow&)> onPick_;
    detail::SegmentMarker* marker_;
    std::vector<detail::SelectableButton*> buttons_;
    QPointer<AnchoredPopover> popover_;
};

} // namespace tw
