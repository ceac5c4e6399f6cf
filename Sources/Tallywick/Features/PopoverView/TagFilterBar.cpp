// Binding the tag filter to the model, and the More popover.
#include "Features/PopoverView/TagFilterBar.hpp"

#include "DesignSystem/SelectableButton.hpp"
#include "DesignSystem/SpendWindow/AnchoredPopover.hpp"
#include "DesignSystem/SpendWindow/PopoverPick.hpp"
#include "Features/PopoverView/SegmentTrack.hpp"
#include "Features/PopoverView/TagFilterModel.hpp"
#include "Features/PopoverView/TagMoreList.hpp"
#include "Model/AppModel.hpp"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tw {

TagFilterBar::TagFilterBar(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , track_(new SegmentTrack) {
    setAccessibleName(QStringLiteral("Filter by tag"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(track_);
    connect(track_, &SegmentTrack::segmentClicked, this, &TagFilterBar::segmentClicked);
    // A pick slides the marker; a new tag list or a filter set elsewhere moves it at once.
    connect(&model_, &AppModel::configChanged, this, [this] { refresh(false); });
    connect(&model_, &AppModel::activeTagChanged, this, [this] {
        if (!picking_) {
            refresh(false);
        }
    });
    refresh(false);
}

TagFilterBar::~TagFilterBar() = default;

bool TagFilterBar::isShowingMore() const {
    return popover_ != nullptr && popover_->isVisible();
}

TagMoreList* TagFilterBar::moreList() const {
    return popover_ != nullptr ? static_cast<TagMoreList*>(popover_->content()) : nullptr;
}

void TagFilterBar::refresh(bool animated) {
    std::vector<SegmentTrack::Item> items;
    for (const auto& segment : TagFilterModel::segments(model_.config().allTags(), model_.activeTag())) {
        items.push_back({segment.title, segment.isOn, segment.hasChevron});
    }
    track_->setItems(items, animated);
}

void TagFilterBar::segmentClicked(int index) {
    // The segments as they stand now: a click decides by the filter in force when it lands.
    const auto segments = TagFilterModel::segments(model_.config().allTags(), model_.activeTag());
    if (index < 0 || static_cast<size_t>(index) >= segments.size()) {
        return;
    }
    const auto& segment = segments[static_cast<size_t>(index)];
    switch (segment.kind) {
    case TagFilterModel::Segment::Kind::all:
        pick(std::nullopt);
        break;
    case TagFilterModel::Segment::Kind::tag:
        pick(segment.tag);
        break;
    case TagFilterModel::Segment::Kind::more:
        openMore();
        break;
    }
}

void TagFilterBar::pick(const std::optional<std::string>& tag) {
    const std::optional<std::string> next = TagFilterModel::picked(model_.activeTag(), tag);
    if (next == model_.activeTag()) {
        return;
    }
    // The marker glides only for a pick made here.
    picking_ = true;
    model_.setActiveTag(next);
    picking_ = false;
    refresh(true);
}

void TagFilterBar::openMore() {
    if (isShowingMore() || track_->segments().empty()) {
        return;
    }
    // Every opening starts with an empty search over every tag.
    auto* list = new TagMoreList(model_.config().allTags(), model_.activeTag(), [this](const std::string& tag) {
        if (popover_ != nullptr) {
            popover_->hide();
        }
        PopoverPick::afterClosing([self = QPointer<TagFilterBar>(this), tag] {
            if (self != nullptr) {
                self->pick(tag);
            }
        });
    });
    popover_ = new AnchoredPopover(list, track_->segments().back());
    connect(popover_, &AnchoredPopover::closed, popover_, &QObject::deleteLater);
    popover_->open();
    list->searchField()->setFocus();
}

} // namespace tw
