// The tray items, their clicks and menu, and the popover they open.
#include "Shell/StatusItemController.hpp"

#include "AppKit/SystemColors.hpp"
#include "DesignSystem/Alert.hpp"
#include "DesignSystem/GlassSnapshot.hpp"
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

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <cmath>
#include <string>

namespace tw {

namespace {

constexpr const char* accountProperty = "tallywickAccount";

} // namespace

StatusItemController::Services StatusItemController::defaultServices(std::shared_ptr<Scheduler> scheduler) {
    Services services;
    services.scheduler = std::move(scheduler);
    services.clock = &Date::now;
    services.statusBar = StatusBar::system();
    services.trayAvailable = services.statusBar->isAvailable();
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

void StatusItemController::start() {
    if (started_) {
        return;
    }
    started_ = true;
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

void StatusItemController::rebuildIfNeeded() {
    const std::string key = layoutKey();
    if (key == lastLayoutKey_) {
        return;
    }
    lastLayoutKey_ = key;
    const bool wasShown = isPopoverShown();
    if (wasShown) {
        closePopover();
    }
    clearItems();
    const std::vector<AccountState> states = model_.menuBarStates();
    std::vector<StatusItem*> inOrder;
    if (StatusItemPresentation::isMerged(model_.config().display, states)) {
        mergedItem_ = makeItem(std::nullopt, 0);
        inOrder.push_back(mergedItem_);
    } else {
        uint32_t order = 0;
        for (const AccountState& state : states) {
            StatusItem* item = makeItem(state.id(), order++);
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

StatusItem* StatusItemController::makeItem(const std::optional<UUID>& accountID, uint32_t order) {
    const QString id = accountID ? QStringLiteral("tallywick-") + QString::fromStdString(accountID->uuidString())
                                 : QStringLiteral("tallywick");
    StatusItem* item = services_.statusBar->makeItem(id, order, this);
    if (accountID) {
        item->setProperty(accountProperty, QString::fromStdString(accountID->uuidString()));
    }
    QPointer<StatusItem> guarded(item);
    connect(item, &StatusItem::activated, this, [this, guarded](QSystemTrayIcon::ActivationReason reason, QPoint at) {
        // The host's call may arrive for an item a rebuild has just let go.
        if (guarded && guarded->isVisible()) {
            statusItemClicked(guarded, reason, QGuiApplication::queryKeyboardModifiers(), at);
        }
    });
    return item;
}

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

void StatusItemController::drawMerged() {
    const DisplaySettings& display = model_.config().display;
    const std::vector<AccountState> states = model_.menuBarStates();
    const std::optional<AccountState> leader = model_.mostUrgentState();
    const std::string title = StatusItemPresentation::mergedTitle(leader, states.size(), display);
    const std::string symbol = StatusItemPresentation::mergedSymbol(display.mergedIcon, leader, !title.empty());
    const StatusTint tint = StatusItemPresentation::tintIfEnabled(display, leader);
    const StatusFigure figure =
        leader ? StatusItemPresentation::figure(*leader, display.statusItemStyle, now(), Calendar::tallywick())
               : StatusFigure{};
    setImage(mergedItem_, symbol, title, figure, static_cast<int>(tint),
             StatusItemPresentation::tooltip(states, now()));
}

void StatusItemController::drawAccount(StatusItem* item, const AccountState& state) {
    const DisplaySettings& display = model_.config().display;
    const std::string text = StatusItemPresentation::accountText(state, display, model_.isStale(state));
    const StatusTint tint = StatusItemPresentation::tintIfEnabled(display, state);
    const StatusFigure figure =
        StatusItemPresentation::figure(state, display.statusItemStyle, now(), Calendar::tallywick());
    setImage(item, state.statusSymbolName(), text, figure, static_cast<int>(tint),
             StatusItemPresentation::tooltip(state, now()));
}

void StatusItemController::setImage(StatusItem* item, const std::string& symbol, const std::string& text,
                                    const StatusFigure& figure, int tint, const std::string& tooltip) {
    const QPalette palette = QApplication::palette();
    std::optional<QColor> colour;
    switch (static_cast<StatusTint>(tint)) {
    case StatusTint::none:
        break;
    case StatusTint::orange:
        colour = SystemColors::orange(palette);
        break;
    case StatusTint::red:
        colour = Tokens::Colors::error();
        break;
    }
    // An unknown symbol shows nothing until the next redraw brings a valid one.
    const bool drawable = symbol.empty() ? !figure.empty() : SymbolTable::contains(symbol);
    if (drawable) {
        const TrayIcon icon{symbol, figure, colour, palette.color(QPalette::WindowText)};
        item->setPicture(
            [icon](QPainter& painter, const QRectF& slot) { StatusItemRenderer::drawTrayIcon(painter, slot, icon); },
            icon.key());
    } else {
        item->setPicture(nullptr, QString());
    }
    item->setToolTip(QString::fromStdString(StatusItemPresentation::trayTooltip(text, tooltip)));
    item->setLabel(QString::fromStdString(text));
    item->setProperty("tallywickSymbol", QString::fromStdString(symbol));
    item->setProperty("tallywickText", QString::fromStdString(text));
    item->setProperty("tallywickTint", tint);
    item->setProperty("tallywickFigure", QString::fromStdString(figure.text));
}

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
    if (!PopoverClick::toggles(isPopoverShown(), now().timeIntervalSince(lastClosedAt_))) {
        return;
    }
    togglePopover(item, focus);
}

QMenu* StatusItemController::buildMenu(QWidget* parent) {
    auto* menu = new QMenu(QStringLiteral("Tallywick"), parent);
    menu->addAction(QStringLiteral("Refresh all"), QKeySequence(QStringLiteral("Ctrl+R")), this,
                    &StatusItemController::refreshAll);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Your Wrapped…"), this, &StatusItemController::openWrapped);
    menu->addAction(QStringLiteral("Settings…"), QKeySequence(QStringLiteral("Ctrl+,")), this,
                    &StatusItemController::openSettings);
    menu->addAction(QStringLiteral("Check for Updates…"), this, &StatusItemController::checkForUpdates);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Quit Tallywick"), QKeySequence(QStringLiteral("Ctrl+Q")), this,
                    &StatusItemController::quit);
    return menu;
}

void StatusItemController::showContextMenu(StatusItem* from, QPoint at) {
    if (isShowingContextMenu_) {
        return;
    }
    isShowingContextMenu_ = true;
    QMenu* menu = buildMenu(nullptr);
    const QRect item = from ? from->geometry() : QRect();
    std::optional<ContextMenuRect> icon;
    if (!item.isEmpty()) {
        icon = ContextMenuRect{item.x(), item.y(), item.width(), item.height()};
    }
    const QPoint pointer = !at.isNull() ? at : QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(item.isEmpty() ? pointer : item.center());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QSize size = menu->sizeHint();
    const auto [x, y] = ContextMenuPlacement::origin(icon, pointer.x(), pointer.y(), size.height(),
                                                     ContextMenuRect{area.x(), area.y(), area.width(), area.height()});
    services_.popUpMenu(*menu, QPoint(x, y));
    delete menu;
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
