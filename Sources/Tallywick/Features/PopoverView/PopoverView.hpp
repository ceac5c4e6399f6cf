// The root view of the popover that opens under a tray item: header with the account count and
// refresh, the update banner, the tag bar, the content or an empty state, and the footer. It owns the
// popover's navigation (open account, its tab, the domain board) and reports its content's natural
// height so the host can size the popover. Everything it shows comes from the application model;
// every change goes through a model call.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Foundation/UUID.hpp"
#include "Support/Popover/AccountTab.hpp"
#include "Support/Popover/PopoverStart.hpp"
#endif

#include <functional>
#include <optional>

namespace tw {

class AppModel;

class PopoverView : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onOpenSettings;
        std::function<void()> onOpenWrapped;
        std::function<void()> onQuit;
        // The content's natural height and whether the tag bar shows; never called with a height of
        // 0 or less (nothing is measured while an empty state shows).
        std::function<void(double height, bool showsTagBar)> onContentHeight;
    };

    // Screenshot start values: only the creator sets them, and only while snapshotting.
    // (The screenshot helper's own record, so its result is handed over as it is.)
    using StartValues = PopoverStart;

    PopoverView(AppModel& model, std::optional<UUID> initialSelection, Callbacks callbacks, StartValues start = {},
                QWidget* parent = nullptr);
    ~PopoverView() override;

    const std::optional<UUID>& selection() const noexcept { return selection_; }
    AccountTab tab() const noexcept { return tab_; }
    bool showsDomains() const noexcept { return showsDomains_; }

private:
    AppModel& model_;
    Callbacks callbacks_;
    std::optional<UUID> selection_;
    AccountTab tab_ = AccountTab::overview;
    bool showsDomains_ = false;
};

} // namespace tw
