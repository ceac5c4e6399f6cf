// The feature line's layout: the symbol at 18 px in a 22 px column, title over caption.
#include "Features/Onboarding/FeatureLine.hpp"

#include "DesignSystem/GlassButton.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/Onboarding/SymbolMark.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

// Lays out one row, a top-aligned symbol beside a title over a wrapping caption, and joins both
// texts into a single accessible name. The text column is kept in texts_ so that addButton can
// later append a button beneath the caption.
FeatureLine::FeatureLine(const std::string& symbol, std::function<QColor(const QPalette&)> tint,
                         const std::string& title, const std::string& detail, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(Tokens::Space::medium));
    row->addWidget(new SymbolMark(symbol, 18, std::move(tint), 22), 0, Qt::AlignTop);

    auto* texts = texts_ = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    texts->addWidget(
        new detail::TokenLabel(QString::fromStdString(title), Tokens::Typography::title(), Tokens::Colors::primary));
    auto* line = new detail::TokenLabel(QString::fromStdString(detail), Tokens::Typography::caption(),
                                        Tokens::Colors::secondaryText);
    line->setWordWrap(true);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    setAccessibleName(QString::fromStdString(title + ", " + detail));
}

// Holds one button at most: a second call returns the first one and ignores the new title and
// callback.
QPushButton* FeatureLine::addButton(const std::string& title, std::function<void()> pressed) {
    if (button_) {
        return button_;
    }
    button_ = new QPushButton(QString::fromStdString(title), this);
    // Return stays with the page's main button.
    button_->setAutoDefault(false);
    glassButton(*button_, false);
    // Taken after the glass styling, so only the pixel size changes and the rest of the button's
    // current font is kept.
    QFont font = button_->font();
    font.setPixelSize(12);
    button_->setFont(font);
    connect(button_, &QPushButton::clicked, this, [pressed = std::move(pressed)] {
        // Calling an empty std::function would throw, so a button without a callback does nothing
        // when clicked.
        if (pressed) {
            pressed();
        }
    });
    texts_->addSpacing(static_cast<int>(Tokens::Space::tight));
    texts_->addWidget(button_, 0, Qt::AlignLeft);
    return button_;
}

} // namespace tw
