// The account settings of one provider, required or under "Advanced".
#include "Features/AccountSheets/SettingsBlock.hpp"

#include "DesignSystem/LabelledField.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/AccountSheets/SheetParts.hpp"
#include "HostAPI/Redaction.hpp"
#include "Providers/AccountSettings.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace tw {

using detail::qtText;

// Builds one input with a reason line for each setting of the chosen part and files them by
// setting key in maps that later calls go through. Edits leave as settingEdited; the caller's
// values come back through setValues, which reports nothing, and the block keeps no copy of them
// beyond what the inputs show. setReasons fills the reason lines and may open the disclosure
// through setExpanded, the same path a click on it takes.
SettingsBlock::SettingsBlock(const std::vector<SettingField>& fields, Part part, bool compact, QWidget* parent)
    : QWidget(parent) {
    const std::vector<SettingField> shown =
        part == Part::required ? AccountSettings::required(fields) : AccountSettings::advanced(fields);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    const int spacing = static_cast<int>(compact ? Tokens::Space::medium : Tokens::Space::large);
    stack->setSpacing(spacing);
    // With nothing to show, the maps stay empty and the disclosure null, so later calls to
    // setValues, setReasons and setExpanded do nothing.
    if (shown.empty()) {
        hide();
        return;
    }
    // Where the inputs go: the outer stack for the required part, the collapsible body's own
    // column for the advanced one.
    QVBoxLayout* column = stack;
    if (part == Part::advanced) {
        disclosure_ = new QToolButton;
        disclosure_->setText(qtText(advancedTitle));
        disclosure_->setCheckable(true);
        disclosure_->setAutoRaise(true);
        disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        disclosure_->setArrowType(Qt::RightArrow);
        disclosure_->setFont(Tokens::Typography::captionStrong());
        disclosure_->setAccessibleName(qtText(advancedTitle));
        // A disclosure, not a button: open or closed it reads as a line with its arrow.
        disclosure_->setStyleSheet(
            QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
        disclosure_->setCursor(Qt::PointingHandCursor);
        stack->addWidget(disclosure_, 0, Qt::AlignLeft);
        body_ = new QWidget;
        column = new QVBoxLayout(body_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(spacing);
        // Starts closed, in step with the unchecked button and its right arrow.
        body_->hide();
        stack->addWidget(body_);
        connect(disclosure_, &QToolButton::toggled, this, &SettingsBlock::setExpanded);
    }
    for (const SettingField& field : shown) {
        fields_[field.key] = field;
        QWidget* input = inputFor(field);
        inputs_[field.key] = input;
        std::optional<std::string> help = field.help.empty() ? std::nullopt : std::optional<std::string>(field.help);
        if (compact && help && !field.required) {
            input->setToolTip(qtText(*help));
            help.reset();
        }
        detail::SymbolLine* reason = nullptr;
        // Sets `reason` through its reference parameter, so the pointer stored next is never null.
        QWidget* content = detail::withReasonLine(input, reason);
        reasons_[field.key] = reason;
        column->addWidget(new LabelledField(AccountSettings::shownTitle(field), help, content));
    }
}

QWidget* SettingsBlock::inputFor(const SettingField& field) {
    const QString key = qtText(field.key);
    if (!field.choices.empty()) {
        auto* picker = new QComboBox;
        picker->setFont(Tokens::Typography::body());
        picker->setAccessibleName(qtText(field.title));
        for (const SettingField::Choice& choice : field.choices) {
            picker->addItem(qtText(choice.title), qtText(choice.value));
        }
        // Connected after the items are added, because the first item added to an empty picker
        // changes its index and would count as an edit. `key` is captured by value, since `field`
        // belongs to a list that ends with the constructor.
        connect(picker, &QComboBox::currentIndexChanged, this,
                [this, picker, key](int index) { Q_EMIT settingEdited(key, picker->itemData(index).toString()); });
        return picker;
    }
    QLineEdit* line = detail::plainInput(qtText(field.placeholder));
    line->setAccessibleName(qtText(field.title));
    // Connected ahead of settingEdited, so the echo mode is already right when the caller hears of
    // the text.
    masksKeys(line);
    connect(line, &QLineEdit::textChanged, this, [this, key](const QString& text) { Q_EMIT settingEdited(key, text); });
    return line;
}

// An input whose key is missing from `values` is cleared, and a key without an input here is
// ignored, so both parts can be given the same map.
void SettingsBlock::setValues(const std::map<std::string, std::string>& values) {
    for (const auto& [key, input] : inputs_) {
        const auto found = values.find(key);
        const std::string value = found == values.end() ? std::string() : found->second;
        // Without this, filling the form would come back to the caller as edits.
        const QSignalBlocker quiet(input);
        if (auto* picker = qobject_cast<QComboBox*>(input)) {
            picker->setCurrentIndex(static_cast<int>(AccountSettings::choiceIndex(fields_.at(key), value)));
        } else if (auto* line = qobject_cast<QLineEdit*>(input)) {
            line->setText(qtText(value));
        }
    }
}

void SettingsBlock::masksKeys(QLineEdit* input) {
    const auto follow = [input](const QString& text) {
        const bool key = Redaction::looksLikeKey(text.toStdString());
        input->setEchoMode(key ? QLineEdit::Password : QLineEdit::Normal);
    };
    QObject::connect(input, &QLineEdit::textChanged, input, follow);
    // Text already in the input sends no change signal, so it is checked once here.
    follow(input->text());
}

QWidget* SettingsBlock::input(const std::string& key) const {
    const auto found = inputs_.find(key);
    return found == inputs_.end() ? nullptr : found->second;
}

// Needs the full list each time: a line whose setting has no reason in it is hidden.
void SettingsBlock::setReasons(const std::vector<detail::FormReason>& reasons) {
    bool shown = false;
    for (const auto& [key, line] : reasons_) {
        const detail::FormReason* reason = detail::FormReasons::at(reasons, detail::FormReason::Place::setting, key);
        detail::showReason(*line, reason);
        shown = shown || reason;
    }
    // Only ever opens; reasons that go away leave the disclosure as it is.
    if (shown && disclosure_ && !disclosure_->isChecked()) {
        setExpanded(true);
    }
}

detail::SymbolLine* SettingsBlock::reasonLine(const std::string& key) const {
    const auto found = reasons_.find(key);
    return found == reasons_.end() ? nullptr : found->second;
}

void SettingsBlock::setExpanded(bool expanded) {
    if (!disclosure_) {
        return;
    }
    // A click arrives with the button already in the new state and skips this. A call from code,
    // such as setExpanded(true) while closed, checks the button quietly; otherwise toggled would
    // re-enter here and expandedChanged would go out twice.
    if (disclosure_->isChecked() != expanded) {
        const QSignalBlocker quiet(disclosure_);
        disclosure_->setChecked(expanded);
    }
    disclosure_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    body_->setVisible(expanded);
    // Sent after the body is shown or hidden, so a listener measures the new height.
    Q_EMIT expandedChanged(expanded);
}

} // namespace tw
