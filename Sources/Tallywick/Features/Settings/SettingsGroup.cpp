// Group layout: title, card of rows, footnote.
#include "Features/Settings/SettingsGroup.hpp"

#include "DesignSystem/GlassCard.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QLocale>
#include <QVBoxLayout>

namespace tw {

// Stacks an upper-cased title, a card and, when one is given, a footnote. Rows added later go into
// the card's own layout, so the title and footnote stay outside it.
SettingsGroup::SettingsGroup(const std::string& title, const std::optional<std::string>& footnote, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    QFont titleFont = Tokens::Typography::caption();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    // The casing follows English rules whatever the system language, so "i" does not become a
    // dotted capital under a Turkish locale.
    const QString upper = QLocale(QLocale::English).toUpper(QString::fromStdString(title));
    title_ = new detail::TokenLabel(upper, titleFont, Tokens::Colors::tertiaryText, this);
    stack->addWidget(title_);

    card_ = new GlassCard(nullptr, this);
    rows_ = new QVBoxLayout(card_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    stack->addWidget(card_);

    if (footnote) {
        footnote_ = new detail::TokenLabel(QString::fromStdString(*footnote), Tokens::Typography::caption(),
                                           Tokens::Colors::tertiaryText, this);
        footnote_->setWordWrap(true);
        stack->addWidget(footnote_);
    }
}

// The card becomes the row's parent, so the row is destroyed with the card and must not be deleted
// separately while still listed.
void SettingsGroup::addRow(QWidget* row) {
    row->setParent(card_);
    rows_->addWidget(row);
}

} // namespace tw
