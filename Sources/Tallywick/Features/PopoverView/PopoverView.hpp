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

#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <utility>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;
class QTimer;

namespace tw {

class AppModel;
class EmptyStateView;
class PopoverContent;
class TagFilterBar;
class UpdateBanner;

namespace detail {
class Animator;
class CountBadge;
class Spinner;
class SymbolButton;
class TextButton;
} // namespace detail

class PopoverView : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onOpenSettings;
        std::function<void()> onOpenWrapped;
        std::function<void()> onQuit;
        // The content's natural height, whether the tag bar shows, and which view was measured
        // (`viewKey`); never called with a height of 0 or less (nothing is measured while an empty
        // state shows).
        std::function<void(double height, bool showsTagBar, const std::string& view)> onContentHeight;
    };

    // Screenshot start values: only the creator sets them, and only while snapshotting.
    // (The screenshot helper's own record, so its result is handed over as it is.)
    using StartValues = PopoverStart;

    PopoverView(AppModel& model, std::optional<UUID> initialSelection, Callbacks callbacks, StartValues start = {},
                QWidget* parent = nullptr);
    ~PopoverView() override;

    // Names the view shown: "overview", "domains" for the domain board, or the open account's id.
    // An account's tabs are one view.
    static std::string viewKey(const std::optional<UUID>& selection, bool showsDomains);

    const std::optional<UUID>& selection() const noexcept { return selection_; }
    AccountTab tab() const noexcept { return tab_; }
    bool showsDomains() const noexcept { return showsDomains_; }

    // Puts a button for `menu`'s actions in the footer, beside "Settings" and "Quit": where there is
    // no tray, this is how the tray menu's other commands stay within reach. The actions open in the
    // design system's menu; `menu` keeps them. Null until set.
    void setMenu(QMenu* menu);
    QAbstractButton* menuButton() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private Q_SLOTS:
    // The footer clock's tick: the "Updated" line measured from now.
    void tickFooter();

private:
    QWidget* buildHeader();
    QWidget* buildFooter();
    void navigate(std::optional<UUID> to);
    void openDomains();
    void selectTab(AccountTab tab);
    // The content fades in after a navigation, unless the user asked to reduce motion.
    void animateNavigation();
    // Binds every row to the model's values and the navigation.
    void refresh();
    void refreshHeader(long long count);
    void refreshBody(long long count);
    void reportHeight();

    AppModel& model_;
    Callbacks callbacks_;
    std::optional<UUID> selection_;
    AccountTab tab_ = AccountTab::overview;
    bool showsDomains_ = false;

    detail::SymbolButton* back_ = nullptr;
    QLabel* title_ = nullptr;
    detail::CountBadge* badge_ = nullptr;
    detail::Spinner* spinner_ = nullptr;
    detail::SymbolButton* refreshButton_ = nullptr;
    UpdateBanner* banner_ = nullptr;
    QWidget* bannerDivider_ = nullptr;
    TagFilterBar* tagBar_ = nullptr;
    QWidget* tagDivider_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* padded_ = nullptr;
    PopoverContent* content_ = nullptr;
    QPointer<EmptyStateView> empty_;
    std::optional<std::string> emptyKey_;
    QLabel* updated_ = nullptr;
    QHBoxLayout* footerRow_ = nullptr;
    QPointer<detail::SymbolButton> menuButton_;
    QTimer* footerClock_ = nullptr;
    detail::Animator* navigationMotion_ = nullptr;
    struct Report {
        double height = 0;
        bool showsTagBar = false;
        std::string view;
        bool operator==(const Report&) const = default;
    };
    std::optional<Report> lastReport_;
};

} // namespace tw
