// The tray items, their clicks and menu, and the popover they open.
#include "Shell/StatusItemController.hpp"

#include "AppKit/SystemColors.hpp"
#include "DesignSystem/GlassSnapshot.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/PopoverView/PopoverView.hpp"
#include "Model/AppModel.hpp"
#include "OpenExternalURL.hpp"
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
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>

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
    services.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    services.popUpMenu = [](QMenu& menu, QPoint at) { menu.exec(at); };
    services.showAlert = [](const QString& text, const QString& info) {
        QMessageBox box;
        box.setIcon(QMessageBox::Information);
        box.setText(text);
        box.setInformativeText(info);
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
    if (StatusItemPresentation::isMerged(model_.config().display, states)) {
        mergedItem_ = makeItem(std::nullopt);
    } else {
        for (const AccountState& state : states) {
            items_[state.id()] = makeItem(state.id());
        }
    }
    updateTitles();
    // Shown once drawn, so the tray never gets an item without a picture.
    if (hasTray()) {
        for (auto& [id, item] : items_) {
            item->show();
        }
        if (mergedItem_) {
            mergedItem_->show();
        }
    }
    model_.logger().debug("statusitem", "items " + std::to_string(mergedItem_ ? 1 : items_.size()) +
                                            (mergedItem_ ? ", merged" : ", one per account"));
    if (wasShown) {
        openPopover(std::nullopt);
    }
}

QSystemTrayIcon* StatusItemController::makeItem(const std::optional<UUID>& accountID) {
    auto* item = new QSystemTrayIcon(this);
    if (accountID) {
        item->setProperty(accountProperty, QString::fromStdString(accountID->uuidString()));
    }
    connect(item, &QSystemTrayIcon::activated, this, [this, item](QSystemTrayIcon::ActivationReason reason) {
        statusItemClicked(item, reason, QGuiApplication::queryKeyboardModifiers());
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
    setImage(mergedItem_, symbol, title, static_cast<int>(tint), StatusItemPresentation::tooltip(states, now()));
}

void StatusItemController::drawAccount(QSystemTrayIcon* item, const AccountState& state) {
    const DisplaySettings& display = model_.config().display;
    const std::string text = StatusItemPresentation::accountText(state, display, model_.isStale(state));
    const StatusTint tint = StatusItemPresentation::tintIfEnabled(display, state);
    setImage(item, state.statusSymbolName(), text, static_cast<int>(tint),
             StatusItemPresentation::tooltip(state, now()));
}

void StatusItemController::setImage(QSystemTrayIcon* item, const std::string& symbol, const std::string& text, int tint,
                                    const std::string& tooltip) {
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
    const QImage image = StatusItemRenderer::makeImage(symbol, text, colour, palette.color(QPalette::WindowText));
    // An unknown symbol shows nothing until the next redraw brings a valid one.
    item->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    item->setToolTip(QString::fromStdString(tooltip));
    item->setProperty("tallywickSymbol", QString::fromStdString(symbol));
    item->setProperty("tallywickText", QString::fromStdString(text));
    item->setProperty("tallywickTint", tint);
}

void StatusItemController::statusItemClicked(QSystemTrayIcon* item, QSystemTrayIcon::ActivationReason reason,
                                             Qt::KeyboardModifiers modifiers) {
    if (reason == QSystemTrayIcon::Context ||
        (reason == QSystemTrayIcon::Trigger && modifiers.testFlag(Qt::ControlModifier))) {
        showContextMenu(QCursor::pos());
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

void StatusItemController::showContextMenu(QPoint at) {
    if (isShowingContextMenu_) {
        return;
    }
    isShowingContextMenu_ = true;
    QMenu* menu = buildMenu(nullptr);
    services_.popUpMenu(*menu, at);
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
