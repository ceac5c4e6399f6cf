// Labelled field composition.
#include "DesignSystem/LabelledField.hpp"

#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QVBoxLayout>

namespace tw {

LabelledField::LabelledField(const std::string& title, std::optional<std::string> help, QWidget* content,
                             QWidget* parent)
    : QWidget(parent)
    , content_(content) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(Tokens::Space::tight));
    auto* caption = new detail::TokenLabel(QString::fromStdString(title), Tokens::Typography::captionStrong(),
                                           Tokens::Colors::secondaryText);
    stack->addWidget(caption);
    stack->addWidget(content_);
    if (help) {
        auto* line = new detail::TokenLabel(QString::fromStdString(*help), Tokens::Typography::caption(),
                                            Tokens::Colors::tertiaryText);
        line->setWordWrap(true);
        stack->addWidget(line);
    }
}

} // namespace tw
