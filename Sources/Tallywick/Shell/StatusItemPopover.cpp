// The popover the tray items open: toggling, opening on request, sizing to its accounts and to the
// content's own report, placing it at the item, and forgetting its content when it closes.
#include "DesignSystem/GlassSnapshot.hpp"
#include "Features/PopoverView/PopoverView.hpp"
#include "Model/AppModel.hpp"
#include "Shell/StatusItemController.hpp"
#include "Support/Popover/PopoverLayout.hpp"
#include "Support/Popover/PopoverStart.hpp"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <string>

namespace tw {

namespace {

// Tells the controller when the popover's window goes away, however it was closed.
class HideWatcher final : public QObject {
public:
    HideWatcher(QObject* parent, std::function<void()> onHide)
        : QObject(parent)
        , onHide_(std::move(onHide)) {}

protected:
    // Only listens: the base class returns false, so the window still gets its Hide event and
    // nothing is swallowed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            onHide_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onHide_;
};

// Cuts the fraction toward zero for the log line in togglePopover: 812.9 is written as "812".
std::string whole(double value) {
    return std::to_string(static_cast<long long>(std::trunc(value)));
}

// An item without a rectangle yet, or one whose centre lies on no screen, falls back to the
// primary screen. The result is null only when there is no screen at all, so callers still have to
// check it.
QScreen* screenOf(StatusItem* item) {
    if (item) {
        const QRect geometry = item->geometry();
        if (!geometry.isEmpty()) {
            if (QScreen* screen = QGuiApplication::screenAt(geometry.center())) {
                return screen;
            }
        }
    }
    return QGuiApplication::primaryScreen();
}

} // namespace

PopoverView* StatusItemController::popoverView() const {
    return content_;
}

bool StatusItemController::isPopoverShown() const {
    // A visible window alone is not enough: without a tray it stays on screen while dropContent
    // has emptied it, and that counts as not shown.
    return host_ && host_->isVisible() && content_;
}

// Makes the window on the first opening and reuses it afterwards; only the view inside is replaced
// each time.
QWidget* StatusItemController::ensureHost() {
    if (host_) {
        return host_;
    }
    auto* host = new QWidget(nullptr, hasTray() ? Qt::Popup | Qt::FramelessWindowHint : Qt::Window);
    host->setObjectName(QStringLiteral("popover"));
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!hasTray()) {
        // Without a tray this window is the program's face, and closing it ends the program. It has
        // no menu bar: the tray menu's shortcuts work in the window, and its footer opens the menu.
        host->setWindowTitle(QStringLiteral("Tallywick"));
        QMenu* menu = buildMenu(host);
        // togglePopover finds the menu again by this name among the window's direct children. With
        // a tray no such menu is made and the view is given null.
        menu->setObjectName(QStringLiteral("windowMenu"));
        host->addActions(menu->actions());
        host->setAttribute(Qt::WA_QuitOnClose, true);
    }
    // A popup is also dismissed by a click outside it, without closePopover being called, so the
    // cleanup hangs on the Hide event. The watcher is the window's child and goes with it.
    host->installEventFilter(new HideWatcher(host, [this] { popoverDidClose(); }));
    host_ = host;
    return host;
}

void StatusItemController::togglePopover(StatusItem* from, std::optional<UUID> focus) {
    if (isPopoverShown() && hasTray()) {
        closePopover();
        return;
    }
    // Without a tray the shown window takes the new content in place.
    lastContentReport_.reset();
    fittedView_.reset();
    QWidget* host = ensureHost();
    dropContent();

    QPointer<StatusItemController> self(this);
    PopoverView::Callbacks callbacks;
    callbacks.onOpenSettings = [self] {
        if (self) {
            self->closePopover();
            self->onOpenSettings();
        }
    };
    callbacks.onOpenWrapped = [self] {
        if (self) {
            self->closePopover();
            self->onOpenWrapped();
        }
    };
    callbacks.onQuit = [self] {
        if (self) {
            self->onQuit();
        }
    };
    callbacks.onContentHeight = [self](double height, bool showsTagBar, const std::string& view) {
        if (!self) {
            return;
        }
        // Never inside the view's own update.
        self->services_.scheduler->schedule(0, [self, height, showsTagBar, view] {
            // Checked again because the controller may be gone by the time the scheduled call
            // runs.
            if (self) {
                self->fitPopover(height, showsTagBar, view);
            }
        });
    };
    const PopoverStart start =
        popoverStart(GlassSnapshot::isSnapshotting(services_.environment), services_.environment);
    content_ = new PopoverView(model_, focus, std::move(callbacks), start, host);
    content_->setMenu(host->findChild<QMenu*>(QStringLiteral("windowMenu"), Qt::FindDirectChildrenOnly));
    host->layout()->addWidget(content_);

    const double available = availableHeight(from);
    // Kept for fitPopover, which runs later and knows neither the item nor its screen.
    lastAvailableHeight_ = available;
    const auto accounts = static_cast<long>(model_.filtered(model_.menuBarStates()).size());
    const bool showsTagBar = !model_.config().allTags().empty();
    const bool isDetail = focus.has_value();
    // A first height worked out from the number of accounts, since the view has not reported its
    // own yet; fitPopover corrects it afterwards.
    const double height = PopoverLayout::popoverHeight(accounts, showsTagBar, isDetail, available);
    model_.logger().debug("popover", "screen " + whole(available) + "pt, accounts " + std::to_string(accounts) +
                                         ", detail " + (isDetail ? "true" : "false") + ", height " + whole(height) +
                                         "pt");
    // Set before show(), because fitPopover passes the time since the opening to
    // PopoverFit::target; a stale value would give the age of an earlier opening.
    shownAt_ = now();
    place(from, height);
    host->show();
    host->raise();
    host->activateWindow();
    // fitPopover also stores reports that come while the window is hidden. One that came before
    // show() is applied here, now that the popover counts as shown.
    if (lastContentReport_) {
        fitPopover(lastContentReport_->height, lastContentReport_->showsTagBar, lastContentReport_->view);
    }
    model_.refresh(false);
}

double StatusItemController::availableHeight(StatusItem* from) const {
    if (QScreen* screen = screenOf(from)) {
        return screen->availableGeometry().height();
    }
    return PopoverLayout::fallbackAvailableHeight;
}

// Needs the window from ensureHost. Without a tray it sets the size only and leaves the position
// alone. Heights round to the nearest pixel, so 412.5 becomes 413.
void StatusItemController::place(StatusItem* from, double height) {
    const int width = static_cast<int>(PopoverLayout::width);
    const int rounded = static_cast<int>(std::lround(height));
    host_->resize(width, rounded);
    if (!hasTray()) {
        return;
    }
    QScreen* screen = screenOf(from);
    if (!screen) {
        return;
    }
    const QRect area = screen->availableGeometry();
    std::optional<PopoverRect> icon;
    // An item with an empty rectangle is passed on as no icon, which leaves the placement the
    // pointer and the screen's area to go by.
    if (from && !from->geometry().isEmpty()) {
        const QRect g = from->geometry();
        icon = PopoverRect{double(g.x()), double(g.y()), double(g.width()), double(g.height())};
    }
    const QPoint pointer = QCursor::pos();
    const PopoverRect at = PopoverPlacement::place(
        icon, pointer.x(), pointer.y(), width, rounded,
        PopoverRect{double(area.x()), double(area.y()), double(area.width()), double(area.height())});
    host_->move(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)));
}

double StatusItemController::currentHeight() const {
    return host_ ? host_->height() : 0;
}

void StatusItemController::fitPopover(double contentHeight, bool showsTagBar, const std::optional<std::string>& view) {
    if (contentHeight > 0) {
        lastContentReport_ = ContentReport{contentHeight, showsTagBar, view};
    }
    const bool shown = isPopoverShown();
    // A missing name on either side counts as the same view, as with the first report after
    // opening. If the height was last fitted to "a" and "b" now reports, this is false.
    const bool sameView = !view || !fittedView_ || *view == *fittedView_;
    const std::optional<double> target =
        PopoverFit::target(contentHeight, showsTagBar, shown, currentHeight(), now().timeIntervalSince(shownAt_),
                           lastAvailableHeight_, sameView);
    // Updated only after sameView is worked out, or a named report would be compared with itself.
    // It is noted even when the target leaves the height as it is.
    if (shown && contentHeight > 0 && view) {
        fittedView_ = view;
    }
    if (target) {
        // Only the size changes, so the top left corner stays where place() put it.
        host_->resize(static_cast<int>(PopoverLayout::width), static_cast<int>(std::lround(*target)));
    }
}

void StatusItemController::openPopover(std::optional<UUID> focus) {
    QPointer<StatusItemController> self(this);
    services_.scheduler->schedule(0.3, [self, focus] {
        if (!self) {
            return;
        }
        StatusItem* item = nullptr;
        if (focus) {
            if (auto it = self->items_.find(*focus); it != self->items_.end()) {
                item = it->second;
            }
        }
        if (!item) {
            item = self->mergedItem_;
        }
        // The map is ordered by account id, so this is the lowest id and not the first account in
        // the configuration.
        if (!item && !self->items_.empty()) {
            item = self->items_.begin()->second;
        }
        // An item the tray has not taken yet has nowhere to open; the window needs no item.
        if (self->hasTray() && (!item || !item->isVisible())) {
            return;
        }
        if (self->isPopoverShown()) {
            if (self->hasTray()) {
                // A shown popover would make togglePopover close it and stop, and the requested
                // account would never appear. Hiding it first lets the call below open a new one.
                self->closePopover();
            } else {
                self->dropContent();
            }
        }
        self->togglePopover(item, focus);
    });
}

void StatusItemController::closePopover() {
    // Without a tray the window stays until the user closes it: it is the program's only face,
    // and closing the last window ends the program.
    if (host_ && hasTray()) {
        // Hiding a visible window sends its Hide event at once, so popoverDidClose has dropped the
        // content by the time this returns.
        host_->hide();
    }
}

void StatusItemController::popoverDidClose() {
    lastClosedAt_ = now();
    dropContent();
}

// Does nothing when there is no content, so togglePopover can call it again after a close has
// already run it.
void StatusItemController::dropContent() {
    if (content_) {
        // A hidden widget takes no room in the layout, so the old view does not share the window
        // with its successor while it waits to be deleted.
        content_->hide();
        // Deferred because a close can start inside the view's own callback, as in onOpenSettings;
        // deleting it at once would destroy the view while its code is still running.
        content_->deleteLater();
        // Cleared now and not when the deletion happens, so isPopoverShown turns false
        // immediately.
        content_ = nullptr;
    }
}

} // namespace tw
