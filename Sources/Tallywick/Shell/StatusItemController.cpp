// The tray items, their clicks and menu, and the popover they open.
#include "Shell/StatusItemController.hpp"

#include "AppKit/SystemColors.hpp"
#include "AppKit/TrayColors.hpp"
#include "DesignSystem/Alert.hpp"
#include "DesignSystem/GlassSnapshot.hpp"
#include "DesignSystem/Menu/Menu.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/PopoverView/PopoverView.hpp"
#include "Model/AppModel.hpp"
#include "OpenExternalURL.hpp"
#include "SFSymbols/SymbolTable.hpp"
#include "Shell/StatusItemRenderer.hpp"
#include "Support/Model/TallywickVersion.hpp"
#include "Support/Popover/PopoverLayout.hpp"
#include "Support/Popover/PopoverStart.hpp"
#include "Support/Popover/StatusItemPresentation.hpp"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace tw {

namespace {

// Dynamic property with the account's UUID text, set in makeItem and read back on a click to
// choose the popover's focus. The merged item does not carry it.
constexpr const char* accountProperty = "tallywickAccount";
// Dynamic property set once the tray has placed the item; the panel colour is not read until the
// current items all have it.
constexpr const char* placedProperty = "tallywickPlaced";

} // namespace

// Builds the real services. The constructor takes them as a value, so another scheduler, clock,
// menu or alert can be put in their place.
StatusItemController::Services StatusItemController::defaultServices(std::shared_ptr<Scheduler> scheduler) {
    Services services;
    services.scheduler = std::move(scheduler);
    services.clock = &Date::now;
    services.statusBar = StatusBar::system();
    services.trayAvailable = services.statusBar->isAvailable();
    // exec returns when the menu closes, and showContextMenu relies on that to know how long its
    // menu is up.
    services.popUpMenu = [](QMenu& menu, QPoint at) { menu.exec(at); };
    services.showAlert = [](const QString& text, const QString& info) {
        Alert box(nullptr, "checkmark.circle.fill");
        box.setText(text);
        box.setInformativeText(info);
        box.setDefaultButton(box.addButton(QStringLiteral("OK"), Alert::Role::default_));
        box.activateWindow();
        box.exec();
    };
    services.openURL = [](const URL& url) { openExternalURL(url); };
    services.environment = processEnvironment();
    return services;
}

StatusItemController::StatusItemController(AppModel& model, Services services, QObject* parent)
    : QObject(parent)
    , model_(model)
    , services_(std::move(services)) {
    onQuit = [] { QCoreApplication::quit(); };
    // Must come before the first makeItem, which hands this action list to the item.
    makeMenuActions();
    // A caller may leave the bar out and set just trayAvailable; a bar of the matching kind is
    // made, so later code can use the pointer unchecked.
    if (!services_.statusBar) {
        services_.statusBar =
            std::make_shared<StatusBar>(services_.trayAvailable ? StatusBar::Kind::trayIcon : StatusBar::Kind::none);
    }
    model_.setHasTray(services_.trayAvailable);
}

StatusItemController::~StatusItemController() {
    clearItems();
    delete host_;
}

// Safe to repeat: the flag keeps a second call from connecting the model's signals twice, which
// would run each redraw twice.
void StatusItemController::start() {
    if (started_) {
        return;
    }
    started_ = true;
    if (services_.statusBar->kind() == StatusBar::Kind::trayIcon) {
        // Read before the first rebuild, because setImage already chooses the ink from it.
        publishedInk_ = TrayColors::published();
    }
    rebuildIfNeeded();
    // Queued: the items are redrawn after the model's current turn, from its settled values.
    const auto follow = [this] {
        rebuildIfNeeded();
        updateTitles();
    };
    connect(&model_, &AppModel::statesChanged, this, follow, Qt::QueuedConnection);
    connect(&model_, &AppModel::configChanged, this, follow, Qt::QueuedConnection);
    if (!hasTray()) {
        model_.logger().warning("statusitem", "no system tray: the popover opens in a window of its own");
        // Opened like any requested opening, so it starts from whatever the launch set up meanwhile
        // (sample data, the first reload).
        openPopover(std::nullopt);
    }
}

std::string StatusItemController::layoutKey() const {
    return StatusItemPresentation::layoutKey(model_.config().display, model_.menuBarStates());
}

// Replaces the tray items only when the layout key changes. Other changes of the model leave the
// items in place and are drawn by updateTitles, which the model's signals call right after this.
void StatusItemController::rebuildIfNeeded() {
    const std::string key = layoutKey();
    if (key == lastLayoutKey_) {
        return;
    }
    // Stored before the work starts, so a nested call with the same layout returns at once.
    lastLayoutKey_ = key;
    const bool wasShown = isPopoverShown();
    // The popover is closed before the items go and opened again at the end, without a focused
    // account.
    if (wasShown) {
        closePopover();
    }
    clearItems();
    const std::vector<AccountState> states = model_.menuBarStates();
    std::vector<StatusItem*> inOrder;
    if (StatusItemPresentation::isMerged(model_.config().display, states)) {
        // From here on either mergedItem_ is set and items_ is empty, or mergedItem_ is null and
        // items_ has the accounts. Drawing, reading the panel and clearing all depend on this.
        mergedItem_ = makeItem(nullptr, 0);
        inOrder.push_back(mergedItem_);
    } else {
        // Positions follow the order of the states: three accounts get 0, 1 and 2.
        uint32_t order = 0;
        for (const AccountState& state : states) {
            StatusItem* item = makeItem(&state, order++);
            items_[state.id()] = item;
            inOrder.push_back(item);
        }
    }
    updateTitles();
    // Shown once drawn, so the tray never gets an item without a picture; in configuration order,
    // which the status bar keeps by giving the tray one item at a time.
    if (hasTray()) {
        for (StatusItem* item : inOrder) {
            item->show();
        }
    }
    model_.logger().debug("statusitem", "items " + std::to_string(mergedItem_ ? 1 : items_.size()) +
                                            (mergedItem_ ? ", merged" : ", one per account"));
    if (wasShown) {
        openPopover(std::nullopt);
    }
}

// Builds the id from the provider and the first eight characters of the UUID in lower case:
// 3F2A9C10-… ends the id in "-3f2a9c10". The same account thus gets the same id after each
// rebuild.
std::string StatusItemController::itemID(ProviderID provider, const UUID& account) {
    std::string group = account.uuidString().substr(0, 8);
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(group.begin(), group.end(), group.begin(), [](unsigned char c) { return std::tolower(c); });
    return "tallywick-" + std::string(id(provider)) + "-" + group;
}

// Makes an item without showing or drawing it; rebuildIfNeeded does both afterwards. A null
// account means the merged item, whose id is plain "tallywick".
StatusItem* StatusItemController::makeItem(const AccountState* account, uint32_t order) {
    const QString id =
        account ? QString::fromStdString(itemID(account->descriptor.id, account->id())) : QStringLiteral("tallywick");
    StatusItem* item = services_.statusBar->makeItem(id, order, this);
    item->setMenu(menuActions_);
    if (account) {
        item->setProperty(accountProperty, QString::fromStdString(account->id().uuidString()));
    }
    // The lambdas below may run after a rebuild has deleted the item; the guarded pointer is then
    // null.
    QPointer<StatusItem> guarded(item);
    if (services_.statusBar->kind() == StatusBar::Kind::trayIcon) {
        // The tray moves its icons as it takes more and paints its ground in its own time: the
        // panel is read once it has every item, and again a little later. Never before: a redraw
        // would paint an item the tray has not embedded yet, which reads as placed too early.
        connect(item, &StatusItem::placed, this, [this, guarded] {
            if (guarded) {
                guarded->setProperty(placedProperty, true);
            }
            const auto placed = [](const StatusItem* each) { return each->property(placedProperty).toBool(); };
            // Each item's signal ends up here, but only the one that completes the set goes on.
            // With three items, the first two return.
            if ((mergedItem_ && !placed(mergedItem_)) ||
                std::any_of(items_.begin(), items_.end(), [&](const auto& entry) { return !placed(entry.second); })) {
                return;
            }
            // Makes older timers void. If round 1 has set its timers and another placed signal
            // starts round 2 after 100 ms, the timers of round 1 find 1 against 2 and do nothing.
            const int round = ++panelReads_;
            for (const int delay : {250, 1500}) {
                QTimer::singleShot(delay, this, [this, round] {
                    if (round == panelReads_) {
                        readPanel();
                    }
                });
            }
        });
    }
    connect(item, &StatusItem::activated, this, [this, guarded](QSystemTrayIcon::ActivationReason reason, QPoint at) {
        // The host's call may arrive for an item a rebuild has just let go.
        if (guarded && guarded->isVisible()) {
            // The signal brings no modifier keys, so the keyboard is asked at this moment; Ctrl
            // turns a click into a menu request.
            statusItemClicked(guarded, reason, QGuiApplication::queryKeyboardModifiers(), at);
        }
    });
    return item;
}

// Hides each item first, so that a late click fails the visibility test in makeItem's handler, and
// leaves deletion to the event loop, since this may run inside a call from the item itself. The
// pointers are dropped at once, so no later redraw reaches an old item.
void StatusItemController::clearItems() {
    for (auto& [id, item] : items_) {
        item->hide();
        item->deleteLater();
    }
    items_.clear();
    if (mergedItem_) {
        mergedItem_->hide();
        mergedItem_->deleteLater();
        mergedItem_ = nullptr;
    }
}

// Redraws the existing items and makes none. A state without an item is passed over until
// rebuildIfNeeded has caught up with the layout.
void StatusItemController::updateTitles() {
    if (mergedItem_) {
        drawMerged();
        return;
    }
    for (const AccountState& state : model_.menuBarStates()) {
        if (auto it = items_.find(state.id()); it != items_.end()) {
            drawAccount(it->second, state);
        }
    }
}

// Draws the one item from the most urgent account. Without such an account the figure is empty,
// the label is the title alone and no provider is passed on.
void StatusItemController::drawMerged() {
    const DisplaySettings& display = model_.config().display;
    const std::vector<AccountState> states = model_.menuBarStates();
    const std::optional<AccountState> leader = model_.mostUrgentState();
    const std::string title = StatusItemPresentation::mergedTitle(leader, states.size(), display);
    // The symbol depends on whether there is a title, so the title has to be worked out first.
    const std::string symbol = StatusItemPresentation::mergedSymbol(display.mergedIcon, leader, !title.empty());
    const StatusTint tint = StatusItemPresentation::tintIfEnabled(display, leader);
    const StatusFigure figure =
        leader ? StatusItemPresentation::figure(*leader, display.statusItemStyle, now(), Calendar::tallywick())
               : StatusFigure{};
    const StatusItemPresentation::TrayTooltip tip = StatusItemPresentation::trayTooltip(states, now());
    // The descriptor pointer leads into the local `leader`, so setImage may use it during the call
    // but must not keep it.
    setImage(mergedItem_, symbol, title, figure, static_cast<int>(tint), tip,
             leader ? StatusItemPresentation::trayLabel(*leader, title) : title,
             leader && display.mergedIcon == DisplaySettings::MergedIcon::leader ? &leader->descriptor : nullptr);
    // The merged item stands for every account: it is the program's.
    mergedItem_->setTitle(QStringLiteral("Tallywick"));
}

// Draws one account's item. Unlike the merged item it passes its provider whatever the display
// settings, and its label is built from the figure's text.
void StatusItemController::drawAccount(StatusItem* item, const AccountState& state) {
    const DisplaySettings& display = model_.config().display;
    const std::string text = StatusItemPresentation::accountText(state, display, model_.isStale(state));
    const StatusTint tint = StatusItemPresentation::tintIfEnabled(display, state);
    const StatusFigure figure =
        StatusItemPresentation::figure(state, display.statusItemStyle, now(), Calendar::tallywick());
    const StatusItemPresentation::TrayTooltip tip = StatusItemPresentation::trayTooltip(state, now());
    setImage(item, state.statusSymbolName(), text, figure, static_cast<int>(tint), tip,
             StatusItemPresentation::trayLabel(state, figure.text), &state.descriptor);
    // Named as its tooltip names it, so a host's list of items reads as the accounts.
    item->setTitle(QString::fromStdString(StatusItemPresentation::accountName(state)));
}

void StatusItemController::readPanel() {
    // Around every item, the colour most of them show: a window over part of the panel outvoted.
    std::vector<StatusItem*> shown;
    if (mergedItem_) {
        shown.push_back(mergedItem_);
    }
    for (const auto& [id, item] : items_) {
        shown.push_back(item);
    }
    std::map<QRgb, int> votes;
    for (StatusItem* item : shown) {
        // A hidden item, or one whose surroundings give no colour, casts no vote.
        if (const std::optional<QColor> colour =
                item->isVisible() ? TrayColors::behind(item->geometry()) : std::nullopt) {
            ++votes[colour->rgb()];
        }
    }
    // With two items on #202020 and one on #ffffff the first wins by 2 to 1. In a tie the lowest
    // colour value wins, because the map is sorted and max_element keeps the first of equals.
    const auto most =
        std::max_element(votes.begin(), votes.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // No votes keep the last known colour, and an unchanged colour needs no redraw.
    if (most == votes.end() || (panel_ && panel_->rgb() == most->first)) {
        return;
    }
    panel_ = QColor::fromRgb(most->first);
    model_.logger().debug("statusitem", "tray panel " + panel_->name().toStdString());
    // The ink is chosen while drawing, so the items must be drawn again to take up the new panel
    // colour.
    updateTitles();
}

// Where both ways of drawing meet: turns symbol, figure and tint into a picture and sets tooltip
// and label. The tint comes in as an int, cast from StatusTint by both callers, and is cast back
// here.
void StatusItemController::setImage(StatusItem* item, const std::string& symbol, const std::string& text,
                                    const StatusFigure& figure, int tint,
                                    const StatusItemPresentation::TrayTooltip& tip, const std::string& label,
                                    const ProviderDescriptorSummary* provider) {
    const TrayIcon icon = TrayIcon::make(symbol, figure, static_cast<StatusTint>(tint), provider,
                                         TrayInk::choose(publishedInk_, panel_), QApplication::palette());
    // An unknown symbol shows nothing until the next redraw brings a valid one.
    const bool drawable = symbol.empty() ? !figure.empty() || !icon.monogram.empty() : SymbolTable::contains(symbol);
    // An empty symbol is still drawn if there is a figure or a monogram to show; a named one must
    // be in the symbol table.
    if (drawable) {
        // The icon is captured by copy, since the painting function may be called long after this
        // one has returned.
        item->setPicture(
            [icon](QPainter& painter, const QRectF& slot) { StatusItemRenderer::drawTrayIcon(painter, slot, icon); },
            icon.key());
    } else {
        item->setPicture(nullptr, QString());
    }
    // Hosts with a tooltip title take the name from the first line; a plain tooltip reads as one
    // line, and the merged one as a line per account.
    const bool titled = services_.statusBar->kind() == StatusBar::Kind::notifier;
    item->setToolTip(QString::fromStdString(titled ? tip.lines() : (mergedItem_ == item ? tip.body : tip.oneLine())));
    item->setLabel(QString::fromStdString(label));
    // What was drawn is also kept on the item as dynamic properties, so it can be read by name
    // without looking at the picture.
    item->setProperty("tallywickSymbol", QString::fromStdString(symbol));
    item->setProperty("tallywickText", QString::fromStdString(text));
    item->setProperty("tallywickTint", tint);
    item->setProperty("tallywickFigure", QString::fromStdString(figure.text));
    item->setProperty("tallywickMark", QString::fromStdString(icon.monogram));
}

// Sorts the clicks: a context request or Ctrl with a plain click opens the menu, a plain click
// goes to the popover, and other reasons such as a double or middle click are ignored.
void StatusItemController::statusItemClicked(StatusItem* item, QSystemTrayIcon::ActivationReason reason,
                                             Qt::KeyboardModifiers modifiers, QPoint at) {
    if (reason == QSystemTrayIcon::Context ||
        (reason == QSystemTrayIcon::Trigger && modifiers.testFlag(Qt::ControlModifier))) {
        showContextMenu(item, at);
        return;
    }
    if (reason != QSystemTrayIcon::Trigger) {
        return;
    }
    std::optional<UUID> focus;
    if (item) {
        focus = UUID::fromString(item->property(accountProperty).toString().toStdString());
    }
    // The time since the last closing counts too, so a click can be dropped because the popover
    // closed a moment before it.
    if (!PopoverClick::toggles(isPopoverShown(), now().timeIntervalSince(lastClosedAt_))) {
        return;
    }
    togglePopover(item, focus);
}

// Makes the one list of actions that the tray items and the context menu share. The controller
// owns them, so they outlive the menus that show them.
void StatusItemController::makeMenuActions() {
    const auto add = [this](const QString& title, const char* shortcut, void (StatusItemController::*run)()) {
        auto* action = new QAction(title, this);
        // A null shortcut means the entry has none.
        if (shortcut) {
            action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        }
        connect(action, &QAction::triggered, this, run);
        menuActions_.push_back(action);
    };
    const auto separator = [this] {
        auto* action = new QAction(this);
        action->setSeparator(true);
        menuActions_.push_back(action);
    };
    add(QStringLiteral("Refresh all"), "Ctrl+R", &StatusItemController::refreshAll);
    separator();
    add(QStringLiteral("Your Wrapped…"), nullptr, &StatusItemController::openWrapped);
    add(QStringLiteral("Settings…"), "Ctrl+,", &StatusItemController::openSettings);
    add(QStringLiteral("Check for Updates…"), nullptr, &StatusItemController::checkForUpdates);
    separator();
    add(QStringLiteral("Quit Tallywick"), "Ctrl+Q", &StatusItemController::quit);
}

// addActions does not take ownership, so deleting this menu leaves the shared actions alive. With
// a null parent the caller must delete the menu.
QMenu* StatusItemController::buildMenu(QWidget* parent) {
    auto* menu = new QMenu(QStringLiteral("Tallywick"), parent);
    menu->addActions(menuActions_);
    return menu;
}

void StatusItemController::showContextMenu(StatusItem* from, QPoint at) {
    // The menu runs its own event loop, in which another click can arrive; the flag keeps that
    // click from opening a second menu.
    if (isShowingContextMenu_) {
        return;
    }
    isShowingContextMenu_ = true;
    // The actions stay those of the tray's one list; only the menu that shows them is the design
    // system's, as every other menu of the program.
    const std::unique_ptr<QMenu> actions(buildMenu(nullptr));
    Menu menu;
    menu.addActions(actions->actions());
    const QRect item = from ? from->geometry() : QRect();
    std::optional<ContextMenuRect> icon;
    // Without a known geometry `icon` stays empty, and the menu is placed from the pointer.
    if (!item.isEmpty()) {
        icon = ContextMenuRect{item.x(), item.y(), item.width(), item.height()};
    }
    // A null point is exactly (0, 0) and counts as no position given, so the cursor's place is
    // used.
    const QPoint pointer = !at.isNull() ? at : QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(item.isEmpty() ? pointer : item.center());
    // screenAt gives null for a point outside the screens. If there is no primary screen either,
    // the area is an empty rectangle.
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // Measured after the actions were added, because the height depends on them and the placement
    // needs it.
    const QSize size = menu.sizeHint();
    const auto [x, y] = ContextMenuPlacement::origin(icon, pointer.x(), pointer.y(), size.height(),
                                                     ContextMenuRect{area.x(), area.y(), area.width(), area.height()});
    services_.popUpMenu(menu, QPoint(x, y));
    // Reached once popUpMenu returns, so a replacement service must also block until its menu is
    // closed, or the guard ends too early.
    isShowingContextMenu_ = false;
}

void StatusItemController::refreshAll() {
    model_.refresh(true);
}

void StatusItemController::openWrapped() {
    onOpenWrapped();
}

void StatusItemController::openSettings() {
    onOpenSettings();
}

void StatusItemController::quit() {
    onQuit();
}

void StatusItemController::checkForUpdates() {
    // The answer may come after the controller has been destroyed; the guarded pointer then ends
    // the callback before any member is used.
    QPointer<StatusItemController> self(this);
    model_.checkForUpdate([self](const std::optional<AvailableUpdate>& update) {
        if (!self) {
            return;
        }
        if (!update) {
            self->services_.showAlert(
                QStringLiteral("No newer version found"),
                QStringLiteral("You have Tallywick %1.").arg(QString::fromStdString(TallywickVersion::display())));
            return;
        }
        // Only an https page opens; anything else the opener refuses.
        if (const std::optional<URL> url = URL::make(update->downloadURL.absoluteString())) {
            self->services_.openURL(*url);
        }
    });
}

} // namespace tw
