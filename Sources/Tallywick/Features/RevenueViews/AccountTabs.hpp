// The segmented bar of an account's tabs: one equal segment per offered tab, the selected one on
// the gliding selection marker. The selection lives with the popover; the bar shows it and hands a
// press back, the selected segment included.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Support/Popover/AccountTab.hpp"
#endif

#include <functional>
#include <vector>

namespace tw {

class SegmentTrack;

class AccountTabs : public QWidget {
    Q_OBJECT

public:
    AccountTabs(std::vector<AccountTab> tabs, AccountTab selection, std::function<void(AccountTab)> onSelect,
                QWidget* parent = nullptr);

    // Shown at once: a new list of tabs, or a selection the owner set.
    void setTabs(std::vector<AccountTab> tabs);
    void setSelection(AccountTab selection);

    const std::vector<AccountTab>& tabs() const { return tabs_; }
    AccountTab selection() const { return selection_; }
    SegmentTrack& track() const { return *track_; }

private:
    void present(bool animated);

    std::vector<AccountTab> tabs_;
    AccountTab selection_;
    std::function<void(AccountTab)> onSelect_;
    SegmentTrack* track_;
};

} // namespace tw
