// Pill drawing and its menu popover. The look is the plain one: a card-coloured capsule with a
// 1 px separator-coloured edge; 9 px in from the sides, 4 px from top and bottom, 5 px between the
// calendar symbol, the title and the chevron.
#include "DesignSystem/SpendWindow/WindowPill.hpp"

#include "Config/SpendWindow.hpp"
#include "DesignSystem/GlassChip.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/SpendWindow/AnchoredPopover.hpp"
#include "DesignSystem/SpendWindow/PopoverPick.hpp"
#include "DesignSystem/SpendWindow/WindowMenu.hpp"
#include "DesignSystem/Tokens.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tw {
namespace {

// Paints a capsule button and runs its menu: a click opens a popover around a new menu, a choice
// there hides the popover, and the owner's callback runs later through PopoverPick. The window,
// presets and callback sit in State, which the setters change without touching a menu already
// open. The size hint and the painting add up the same constants from left to right, so they have
// to be changed together.
constexpr double sidePadding = 9;
constexpr double verticalPadding = 4;
constexpr double spacing = 5;
constexpr double calendarSize = 9;
constexpr double chevronSize = 7;

} // namespace

// Defined here because the header only forward declares SpendWindow, so it cannot hold one by
// value.
struct WindowPill::State {
    SpendWindow current;
    std::vector<SpendWindow> presets;
    std::function<void(const SpendWindow&)> onPick;
};

WindowPill::WindowPill(const QString& title, const SpendWindow& current, std::vector<SpendWindow> presets,
                       std::function<void(const SpendWindow&)> onPick, QWidget* parent)
    : QAbstractButton(parent)
    , state_(std::make_unique<State>(State{current, std::move(presets), std::move(onPick)})) {
    setFont(Tokens::Typography::captionStrong());
    setToolTip(QStringLiteral("How far back the figures look"));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setTitle(title);
    connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
}

// Defaulted in this file because unique_ptr needs the complete State to delete it.
WindowPill::~WindowPill() = default;

void WindowPill::setTitle(const QString& title) {
    setText(title);
    setAccessibleName(QStringLiteral("Date range, ") + title);
    updateGeometry();
    update();
}

// Changes only what the next menu is built with. The text on the pill stays until setTitle is
// called, so the owner has to set both.
void WindowPill::setCurrent(const SpendWindow& current) {
    state_->current = current;
}

void WindowPill::setPresets(std::vector<SpendWindow> presets) {
    state_->presets = std::move(presets);
}

bool WindowPill::isShowing() const {
    return popover_ != nullptr && popover_->isVisible();
}

// The cast holds because openMenu is the one place that creates the popover, and it passes a
// WindowMenu as the content.
WindowMenu* WindowPill::menu() const {
    return popover_ != nullptr ? static_cast<WindowMenu*>(popover_->content()) : nullptr;
}

void WindowPill::openMenu() {
    if (isShowing()) {
        return;
    }
    // The menu is built afresh at each opening, so it always opens on its rows.
    auto* menu = new WindowMenu(state_->current, state_->presets, [this](const SpendWindow& w) { choose(w); });
    popover_ = new AnchoredPopover(menu, this);
    // Deferred deletion lets the popover finish emitting `closed` before it is destroyed; the
    // QPointer then turns null by itself.
    connect(popover_, &AnchoredPopover::closed, popover_, &QObject::deleteLater);
    popover_->open();
}

void WindowPill::choose(const SpendWindow& window) {
    if (popover_ != nullptr) {
        popover_->hide();
    }
    // The callback runs after this method has returned, so the window is captured by value rather
    // than as the menu's reference, and the QPointer covers a pill destroyed in between.
    PopoverPick::afterClosing([pill = QPointer<WindowPill>(this), window] {
        if (pill != nullptr && pill->state_->onPick) {
            pill->state_->onPick(window);
        }
    });
}

QSize WindowPill::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Two side paddings, two gaps and three items, in the order paintEvent draws them. Rounding up
    // at the end keeps a fractional width from cutting the content: 61.2 becomes 62.
    const double width = 2 * sidePadding + SymbolTable::boxSize(calendarSize) + spacing +
                         metrics.horizontalAdvance(text()) + spacing + SymbolTable::boxSize(chevronSize);
    const double height = std::max(metrics.height(), SymbolTable::boxSize(calendarSize)) + 2 * verticalPadding;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void WindowPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds = rect();
    const QPalette& p = palette();
    glassChip(painter, bounds, false, Tokens::Colors::cardBackground(p), p);
    // A radius of half the height makes the ends full half circles; a pill 20 px high gets a
    // radius of 10.
    detail::Shapes::innerStroke(painter, bounds, bounds.height() / 2, 1, Tokens::Colors::separator(p));

    const QColor secondary = Tokens::Colors::secondaryText(p);
    const double ratio = devicePixelRatioF();
    const double centreY = bounds.center().y();
    // `x` is the left edge of the next item and moves on by that item's width plus one gap after
    // each drawing step.
    double x = sidePadding;

    const double calendarSide = SymbolTable::boxSize(calendarSize);
    painter.drawImage(QRectF(x, centreY - calendarSide / 2, calendarSide, calendarSide),
                      SymbolTable::image("calendar", calendarSize, secondary, SymbolWeight::semibold, ratio));
    x += calendarSide + spacing;

    const QFontMetricsF metrics(font());
    const double textWidth = metrics.horizontalAdvance(text());
    painter.setFont(font());
    painter.setPen(Tokens::Colors::primary(p));
    // The rectangle has one pixel more than the measured text as room for rounding, but `x`
    // advances by the measured width alone, which keeps the chevron where sizeHint counted it.
    painter.drawText(QRectF(x, bounds.top(), textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    x += textWidth + spacing;

    const double chevronSide = SymbolTable::boxSize(chevronSize);
    painter.drawImage(QRectF(x, centreY - chevronSide / 2, chevronSide, chevronSide),
                      SymbolTable::image("chevron.down", chevronSize, secondary, SymbolWeight::bold, ratio));
}

} // namespace tw
