// The tray: one item per enabled account or one merged item, each drawn from the model's states,
// and the one popover they open. Items are handed to the tray in configuration order, each drawn
// for the square slot the tray gives it, with the item's full text in its tooltip and, where the
// host shows one, its label. A left click toggles the popover under its item, a right click (or a
// Control-click where the tray reports it) opens the menu below the item. Where the desktop has no
// tray, the popover's content lives in an ordinary window instead, without a menu bar: the menu
// opens from a button in its footer and its shortcuts work in the window.
#pragma once

#include "AppKit/StatusBar.hpp"
#include "Model/Scheduler.hpp"
#include "Support/Popover/StatusItemPresentation.hpp"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>

#ifndef Q_MOC_RUN
#include "Foundation/Date.hpp"
#include "Foundation/Environment.hpp"
#include "Foundation/URL.hpp"
#include "Foundation/UUID.hpp"
#include "Providers/ProviderID.hpp"
#endif

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QMenu;
#include <QWidget>

namespace tw {

class AppModel;
class PopoverView;
struct AccountState;
struct ProviderDescriptorSummary;

class StatusItemController : public QObject {
    Q_OBJECT

public:
    struct Services {
        std::shared_ptr<Scheduler> scheduler;
        std::function<Date()> clock;
        // False: no tray host, so the popover is a window of its own.
        bool trayAvailable = false;
        // Where the items go; without one, Qt's tray icons (or none without a tray).
        std::shared_ptr<StatusBar> statusBar;
        // Shows the context menu at a point and returns when it closes.
        std::function<void(QMenu&, QPoint)> popUpMenu;
        // Tells that no newer build exists (title, informative text).
        std::function<void(const QString&, const QString&)> showAlert;
        // Opens a newer build's download page.
        std::function<void(const URL&)> openURL;
        // The environment the popover's screenshot start values come from.
        Environment environment;
    };

    // The default services for the running program.
    static Services defaultServices(std::shared_ptr<Scheduler> scheduler);

    StatusItemController(AppModel& model, Services services, QObject* parent = nullptr);
    ~StatusItemController() override;

    std::function<void()> onOpenSettings = [] {};
    std::function<void()> onOpenWrapped = [] {};
    std::function<void()> onQuit;

    // The name a host keeps an account's item under (and lists it by, to choose which to hide): the
    // program, the provider and the first group of the account's id, "tallywick-stripe-6f9619ff".
    // Readable, the same at every start and through a rename; the merged item is "tallywick".
    static std::string itemID(ProviderID provider, const UUID& account);

    // Builds the items and follows the model's states and configuration from now on.
    void start();
    std::string layoutKey() const;
    void rebuildIfNeeded();
    void updateTitles();

    // A tray item's activation; `modifiers` as held at the click, `at` the point the host gave.
    void statusItemClicked(StatusItem* item, QSystemTrayIcon::ActivationReason reason, Qt::KeyboardModifiers modifiers,
                           QPoint at = {});
    // Below `from` where its place is known, else at the host's point, else at the pointer.
    void showContextMenu(StatusItem* from, QPoint at = {});
    void refreshAll();
    void openWrapped();
    void openSettings();
    void checkForUpdates();
    void quit();

    // Closes a shown popover, else opens it under `from` (the merged or first item when null).
    void togglePopover(StatusItem* from, std::optional<UUID> focus);
    // A moment later, under the account's own item, the merged item or any item.
    void openPopover(std::optional<UUID> focus);
    // `view` names the view measured; a report from another view than the last may also shrink.
    void fitPopover(double contentHeight, bool showsTagBar, const std::optional<std::string>& view = std::nullopt);
    void closePopover();

    bool isPopoverShown() const;
    bool hasTray() const noexcept { return services_.trayAvailable; }
    // The popover's window (a popup, or the ordinary window without a tray); null before the first opening.
    QWidget* popoverWindow() const { return host_; }
    PopoverView* popoverView() const;
    const std::map<UUID, StatusItem*>& items() const noexcept { return items_; }
    StatusItem* mergedItem() const noexcept { return mergedItem_; }
    bool isShowingContextMenu() const noexcept { return isShowingContextMenu_; }
    // The menu's rows, made once: every menu (the popup, the window's shortcuts, the menu tray
    // hosts fetch over the bus) shows these same actions, so their state is the same everywhere.
    const QList<QAction*>& menuActions() const noexcept { return menuActions_; }

private:
    // `account` null: the merged item.
    StatusItem* makeItem(const AccountState* account, uint32_t order);
    void clearItems();
    void drawMerged();
    void drawAccount(StatusItem* item, const AccountState& state);
    void setImage(StatusItem* item, const std::string& symbol, const std::string& text, const StatusFigure& figure,
                  int tint, const StatusItemPresentation::TrayTooltip& tip, const std::string& label,
                  const ProviderDescriptorSummary* provider);
    // Reads the panel's colour around the XEmbed items the tray has placed; redraws on a change.
    void readPanel();
    void makeMenuActions();
    QMenu* buildMenu(QWidget* parent);
    QWidget* ensureHost();
    void popoverDidClose();
    void dropContent();
    double availableHeight(StatusItem* from) const;
    void place(StatusItem* from, double height);
    double currentHeight() const;
    Date now() const { return services_.clock(); }

    AppModel& model_;
    Services services_;
    double lastAvailableHeight_ = 800;
    struct ContentReport {
        double height = 0;
        bool showsTagBar = false;
        std::optional<std::string> view;
    };
    std::optional<ContentReport> lastContentReport_;
    // The view the shown popover's height was last fitted to.
    std::optional<std::string> fittedView_;
    Date shownAt_ = Date::distantPast();
    Date lastClosedAt_ = Date::distantPast();
    std::map<UUID, StatusItem*> items_;
    StatusItem* mergedItem_ = nullptr;
    QPointer<QWidget> host_;
    QPointer<PopoverView> content_;
    std::string lastLayoutKey_;
    // What the tray publishes or shows of its colours (XEmbed only; nothing tells them otherwise).
    std::optional<QColor> publishedInk_;
    std::optional<QColor> panel_;
    int panelReads_ = 0;
    QList<QAction*> menuActions_;
    bool isShowingContextMenu_ = false;
    bool started_ = false;
};

} // namespace tw
