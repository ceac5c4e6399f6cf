// The side card: its own tint colours only the symbol; the chosen look is always the accent colour.
#include "Features/Onboarding/SideChoice.hpp"

#include "AppKit/Appearance.hpp"
#include "DesignSystem/Shapes.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/Onboarding/SymbolMark.hpp"

#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tw {

namespace {

constexpr double radius = 10;

// The constructor and setOn both take the mark from here and from markColor, so a card built
// chosen looks the same as one chosen later.
const char* markSymbol(bool on) {
    return on ? "checkmark.circle.fill" : "circle";
}

// Returns a function of the palette, not a finished colour, so the mark follows a palette change
// at its next paint.
SymbolMark::ColorRole markColor(bool on) {
    if (on) {
        return [](const QPalette& palette) { return Appearance::accentColor(palette); };
    }
    return Tokens::Colors::tertiaryText;
}

} // namespace

SideChoice::SideChoice(const std::string& symbol, std::function<QColor(const QPalette&)> tint, const std::string& title,
                       const std::string& detail, bool isOn, std::function<void()> action, QWidget* parent)
    : SelectableButton(parent)
    , isOn_(isOn) {
    auto* row = new QHBoxLayout(this);
    const int pad = static_cast<int>(Tokens::Space::medium);
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(pad);
    row->addWidget(new SymbolMark(symbol, 22, std::move(tint)), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(static_cast<int>(Tokens::Space::hair));
    auto* heading =
        new detail::TokenLabel(QString::fromStdString(title), Tokens::Typography::title(), Tokens::Colors::primary);
    auto* line = new detail::TokenLabel(QString::fromStdString(detail), Tokens::Typography::caption(),
                                        Tokens::Colors::secondaryText);
    // Wrapping ties the height of the detail to the width it is given, so a narrower card may need
    // to be taller.
    line->setWordWrap(true);
    for (QWidget* label : {static_cast<QWidget*>(heading), static_cast<QWidget*>(line)}) {
        // The card takes every click, wherever it lands.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Inside a button a label would take the button's text role; it keeps its own colour.
        label->setForegroundRole(QPalette::WindowText);
        texts->addWidget(label);
    }
    // The texts take the spare width, which keeps the symbol at the leading edge and the round
    // mark at the trailing one.
    row->addLayout(texts, 1);

    // Kept as a member, unlike the symbol at the start of the row, because setOn swaps it later.
    state_ = new SymbolMark(markSymbol(isOn_), 16, markColor(isOn_));
    row->addWidget(state_, 0, Qt::AlignVCenter);

    setAccessibleName(QString::fromStdString(title));
    setAccessibleDescription(QString::fromStdString(detail));
    setSelectedForAccessibility(isOn_);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A click runs the action and leaves isOn_ alone. Whoever owns the cards decides which one is
    // chosen and calls setOn on them; nothing here turns another card off. An empty action makes
    // the click do nothing.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
}

// Brings the mark, the reported selection and the painted look to the new state together. It does
// not run the action, so the action itself may call it without looping.
void SideChoice::setOn(bool on) {
    if (on == isOn_) {
        return;
    }
    // Set before the repaint is asked for, since paintEvent picks the fill and border from it.
    isOn_ = on;
    state_->setSymbol(markSymbol(on), markColor(on));
    setSelectedForAccessibility(on);
    update();
}

QSize SideChoice::sizeHint() const {
    // Both size hints come from the layout installed in the constructor, so the margins, texts and
    // symbols set the card's size and the button's style has no part in it.
    return layout()->sizeHint();
}

QSize SideChoice::minimumSizeHint() const {
    return layout()->minimumSize();
}

void SideChoice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    const QColor accent = Appearance::accentColor(palette());
    // The chosen fill replaces the card background instead of lying over it: at 10% accent, what
    // is behind the card shows through.
    detail::Shapes::fill(painter, area, radius,
                         isOn_ ? Tokens::Colors::withOpacity(accent, 0.10) : Tokens::Colors::cardBackground(palette()));
    detail::Shapes::innerStroke(painter, area, radius, 1,
                                isOn_ ? Tokens::Colors::withOpacity(accent, 0.60)
                                      : Tokens::Colors::separator(palette()));
    // The card paints itself, so it also has to draw its own focus mark. The ring sits one pixel
    // inside the border, and its radius drops from 10 to 9 to keep the corners concentric.
    if (hasFocus()) {
        detail::Shapes::innerStroke(painter, area.adjusted(1, 1, -1, -1), radius - 1, 1.5,
                                    Tokens::Colors::withOpacity(accent, 0.9));
    }
}

} // namespace tw
