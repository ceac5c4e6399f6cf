// The popover's tag filter: "All" and the tags in use as segments (from five tags, three and a More
// segment that opens a searchable list of every tag). It keeps no filter of its own: it reads and
// writes the model's active tag, so every bar shows the one filter. A pick from the list runs only
// after the list has closed.
#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace tw {

class AnchoredPopover;
class AppModel;
class SegmentTrack;
class TagMoreList;

class TagFilterBar : public QWidget {
    Q_OBJECT

public:
    explicit TagFilterBar(AppModel& model, QWidget* parent = nullptr);
    ~TagFilterBar() override;

    SegmentTrack& track() const { return *track_; }
    bool isShowingMore() const;
    // The open More list, or null.
    TagMoreList* moreList() const;

private:
    void refresh(bool animated);
    void segmentClicked(int index);
    void pick(const std::optional<std::string>& tag);
    void openMore();

    AppModel& model_;
    SegmentTrack* track_;
    QPointer<AnchoredPopover> popover_;
    bool picking_ = false;
};

} // namespace tw
