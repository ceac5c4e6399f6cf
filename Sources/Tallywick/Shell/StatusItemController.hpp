// The tray: one item per enabled account or one merged item, each drawn from the model's states,
// and the one popover they open. A left click toggles the popover under its item, a right click (or
// a Control-click where the tray reports it) opens the menu. Where the desktop has no tray, the
// popover's content lives in an ordinary window instead, with the menu as its menu bar.
#pragma once

#include "Model/Scheduler.hpp"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>

#ifndef Q_MOC_RUN
#include "Foundation/Date.hpp"
#include "Foundation/Environment.hpp"
#include "Foundation/URL.hpp"
#include "Foundation/UUID.hpp"
#endif

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QMenu;
class QMenuBar;
#include <QWidget>

namespace tw {

class AppModel;
class PopoverView;
struct AccountState;

class StatusItemController : public QObject {
    Q_OBJECT

public:
    struct Services {
        std::shared_ptr<Scheduler> scheduler;
        std::function<Date()> clock;
        // False: no tray host, so the popover is a window of its own.
        bool trayAvailable = false;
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

    // Builds the items and follows the model's states and configuration from now on.
    void start();
    std::string layoutKey() const;
    void rebuildIfNeeded();
    void updateTitles();

    // A tray item's activation; `modifiers` as held at the click.
    void statusItemClicked(QSystemTrayIcon* item, QSystemTrayIcon::ActivationReason reason,
                           Qt::KeyboardModifiers modifiers);
    void showContextMenu(QPoint at);
    void refreshAll();
    void openWrapped();
    void openSettings();
    void checkForUpdates();
    void quit();

    // Closes a shown popover, else opens it under `from` (the merged or first item when null).
    void togglePopover(QSystemTrayIcon* from, std::optional<UUID> focus);
    // A moment later, under the account's own item, the merged item or any item.
    void openPopover(std::optional<UUID> focus);
    void fitPopover(double contentHeight, bool showsTagBar);
    void closePopover();

    bool isPopoverShown() const;
    bool hasTray() const noexcept { return services_.trayAvailable; }
    // The popover's window (a popup, or the ordinary window without a tray); null before the first opening.
    QWidget* popoverWindow() const { return host_; }
    PopoverView* popoverView() const;
    const std::map<UUID, QSystemTrayIcon*>& items() const noexcept { return items_; }
    QSystemTrayIcon* mergedItem() const noexcept { return mergedItem_; }
    bool isShowingContextMenu() const noexcept { return isShowingContextMenu_; }

private:
    QSystemTrayIcon* makeItem(const std::optional<UUID>& accountID);
    void clearItems();
    void drawMerged();
    void drawAccount(QSystemTrayIcon* item, const AccountState& state);
    void setImage(QSystemTrayIcon* item, const std::string& symbol, const std::string& text, int tint,
                  const std::string& tooltip);
    QMenu* buildMenu(QWidget* parent);
    QWidget* ensureHost();
    void popoverDidClose();
    void dropContent();
    double availableHeight(QSystemTrayIcon* from) const;
    void place(QSystemTrayIcon* from, double height);
    double currentHeight() const;
    Date now() const { return services_.clock(); }

    AppModel& model_;
    Services services_;
    double lastAvailableHeight_ = 800;
    struct ContentReport {
        double height = 0;
        bool showsTagBar = false;
    };
    std::optional<ContentReport> lastContentReport_;
    Date shownAt_ = Date::distantPast();
    Date lastClosedAt_ = Date::distantPast();
    std::map<UUID, QSystemTrayIcon*> items_;
    QSystemTrayIcon* mergedItem_ = nullptr;
    QPointer<QWidget> host_;
    QPointer<PopoverView> content_;
    std::string lastLayoutKey_;
    bool isShowingContextMenu_ = false;
    bool started_ = false;
};

} // namespace tw
