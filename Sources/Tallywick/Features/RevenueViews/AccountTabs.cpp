// The tab bar's binding.
#include "Features/RevenueViews/AccountTabs.hpp"

#include "Features/PopoverView/SegmentTrack.hpp"

#include <QVBoxLayout>

#include <string>
#include <utility>

namespace tw {

// Holds the tabs and the selection and shows them through one SegmentTrack, which present()
// refills from both. A press updates the selection and the track, then calls onSelect_; setTabs()
// and setSelection() change the bar without calling it.
AccountTabs::AccountTabs(std::vector<AccountTab> tabs, AccountTab selection, std::function<void(AccountTab)> onSelect,
                         QWidget* parent)
    : QWidget(parent)
    , tabs_(std::move(tabs))
    , selection_(selection)
    , onSelect_(std::move(onSelect))
    , track_(new SegmentTrack) {
    setAccessibleName(QStringLiteral("Account tabs"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(track_);
    connect(track_, &SegmentTrack::segmentClicked, this, [this](int index) {
        if (index < 0 || static_cast<size_t>(index) >= tabs_.size()) {
            return;
        }
        const AccountTab tab = tabs_[static_cast<size_t>(index)];
        // Compared before selection_ is overwritten; afterwards the two would always be equal and
        // nothing would be animated.
        const bool changed = tab != selection_;
        selection_ = tab;
        present(changed);
        // Called last, so an owner that answers with setSelection() for the same tab changes
        // nothing and does not redraw the bar without animation.
        if (onSelect_) {
            onSelect_(tab);
        }
    });
    present(false);
}

void AccountTabs::setTabs(std::vector<AccountTab> tabs) {
    if (tabs != tabs_) {
        tabs_ = std::move(tabs);
        present(false);
    }
}

void AccountTabs::setSelection(AccountTab selection) {
    if (selection != selection_) {
        selection_ = selection;
        present(false);
    }
}

void AccountTabs::present(bool animated) {
    std::vector<SegmentTrack::Item> items;
    for (const AccountTab tab : tabs_) {
        // If the selection is not among the tabs, no segment is marked.
        items.push_back({std::string(title(tab)), tab == selection_, false});
    }
    track_->setItems(items, animated);
}

} // namespace tw
