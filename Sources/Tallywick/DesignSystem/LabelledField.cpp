// Labelled field composition.
#include "DesignSystem/LabelledField.hpp"

#include "DesignSystem/TextFlow.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"

#include <QVBoxLayout>

namespace tw {

// Stacks a caption, the given control and an optional help line in one column without margins of
// its own. Adding the control to the layout makes it a child of this widget, so it is deleted with
// the field.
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
    // Only a missing help text leaves the line out; an empty string still adds a label and the
    // spacing before it.
    if (help) {
        // Help is written with line breaks at some width; shown, it wraps at the field's own.
        auto* line = new detail::TokenLabel(detail::TextFlow::flowing(QString::fromStdString(*help)),
                                            Tokens::Typography::caption(), Tokens::Colors::tertiaryText);
        line->setWordWrap(true);
        stack->addWidget(line);
    }
}

} // namespace tw
