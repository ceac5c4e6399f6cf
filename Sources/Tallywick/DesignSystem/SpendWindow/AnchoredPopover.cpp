// Popup placement and fitting.
#include "DesignSystem/SpendWindow/AnchoredPopover.hpp"

#include "AppKit/WindowCompositing.hpp"
#include "DesignSystem/GlassSurface.hpp"
#include "DesignSystem/Menu/MenuPlacement.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace tw {
namespace {

// The gap between the control's bottom edge and the popover.
constexpr int gap = 4;

} // namespace

AnchoredPopover::AnchoredPopover(QWidget* content, QWidget* anchor)
    : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , content_(content)
    , anchor_(anchor) {
    // Rounded only where the desktop shows what lies behind the corners; elsewhere they would be black.
    const bool translucent = WindowCompositing::translucentWindows();
    if (translucent) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window follows its content's size, also when the content switches (rows to a calendar).
    layout->setSizeConstraint(QLayout::SetFixedSize);
    surface_ = new GlassSurface(VisualEffectMaterial::popover,
                                WindowCompositing::cornerRadius(Tokens::Radius::popover, translucent), content);
    surface_->setWindowEdge(true);
    layout->addWidget(surface_);
}

QPoint AnchoredPopover::placement(const QRect& anchor, const QSize& size, const QRect& screen, const QRect& window) {
    const QRect wanted(QPoint(anchor.x() + (anchor.width() - size.width()) / 2, anchor.bottom() + 1 + gap), size);
    return MenuPlacement::origin(wanted, window, screen);
}

void AnchoredPopover::open() {
    adjustSize();
    place();
    show();
}

void AnchoredPopover::place() {
    if (anchor_ == nullptr) {
        return;
    }
    const QRect anchorRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
    const QScreen* screen = anchor_->screen() != nullptr ? anchor_->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    const QWidget* owner = anchor_->window();
    move(placement(anchorRect, size(), available, QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size())));
}

void AnchoredPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    Q_EMIT closed();
}

void AnchoredPopover::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

} // namespace tw
