// The credential inputs of the add-account sheet.
#include "Features/AccountSheets/CredentialBlock.hpp"

#include "DesignSystem/LabelledField.hpp"
#include "DesignSystem/RevealableSecretField.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/AccountSheets/SettingsBlock.hpp"
#include "Features/AccountSheets/SheetParts.hpp"
#include "Providers/AccountSettings.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tw {

using detail::qtText;

CredentialBlock::CredentialBlock(const ProviderDescriptor& descriptor, QWidget* parent)
    : CredentialBlock(descriptor, Opener(), false, parent) {}

// Builds from top to bottom in the order the widgets are added. secondIsSetting_ is set before the
// body runs because fieldWidget() reads it. Once the constructor is done, required_ and advanced_
// are both non-null, which setReasons(), setSettings() and settingInput() rely on without
// checking.
CredentialBlock::CredentialBlock(const ProviderDescriptor& descriptor, Opener opener, bool compact, QWidget* parent)
    : QWidget(parent)
    , opener_(std::move(opener))
    , compact_(compact)
    , secondIsSetting_(AccountSettings::secondInputKey(descriptor).has_value()) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(compact ? Tokens::Space::medium : Tokens::Space::large));
    for (const detail::AddAccountForm::Field& field : detail::AddAccountForm::fields(descriptor)) {
        stack->addWidget(fieldWidget(field));
    }
    // What the account cannot work without sits with the keys; the rest waits under "Advanced".
    addSettings(descriptor, true);
    addKindLines(descriptor);
    addSettings(descriptor, false);
}

// Runs once for each part. Both blocks get the same field list, and the part passed in decides
// which of the fields a block takes.
void CredentialBlock::addSettings(const ProviderDescriptor& descriptor, bool required) {
    auto* block = new SettingsBlock(AccountSettings::ownFields(descriptor),
                                    required ? SettingsBlock::Part::required : SettingsBlock::Part::advanced, compact_);
    (required ? required_ : advanced_) = block;
    // Signals are connected straight to signals, so an edit in either block reaches the caller as
    // one settingEdited, whichever block holds the input.
    connect(block, &SettingsBlock::settingEdited, this, &CredentialBlock::settingEdited);
    connect(block, &SettingsBlock::expandedChanged, this, &CredentialBlock::resized);
    // The cast holds because the constructor installs a QVBoxLayout before it calls this method.
    static_cast<QVBoxLayout*>(layout())->addWidget(block);
}

// Builds one labelled input and records its line edit, mask flag and reason line in the primary or
// secondary members. There is one slot for each, so a descriptor should give at most one field per
// slot: a later one would replace the recorded pointers.
QWidget* CredentialBlock::fieldWidget(const detail::AddAccountForm::Field& field) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(Tokens::Space::tight));

    QLineEdit* input = nullptr;
    if (field.isSecret) {
        auto* secret = new RevealableSecretField(qtText(field.field.placeholder));
        // The secret field wraps a line edit. Taking that inner edit lets the code below connect
        // and fill both sorts of input alike.
        input = secret->field();
        column->addWidget(secret);
    } else {
        input = detail::plainInput(qtText(field.field.placeholder));
        SettingsBlock::masksKeys(input);
        column->addWidget(input);
    }
    // Any binding other than secondarySecret counts as primary.
    const bool secondary = field.binding == detail::AddAccountForm::Field::Binding::secondarySecret;
    (secondary ? secondary_ : primary_) = input;
    (secondary ? secondaryMasked_ : primaryMasked_) = field.isSecret;
    // textChanged also fires for text set by code, so the caller hears of values it puts in
    // through setValues() as well as of typing.
    connect(input, &QLineEdit::textChanged, this,
            secondary ? &CredentialBlock::secondarySecretEdited : &CredentialBlock::secretEdited);

    if (field.obtainURL || field.setupGuideURL) {
        auto* links = new QHBoxLayout;
        links->setSpacing(static_cast<int>(Tokens::Space::medium));
        if (field.obtainURL) {
            links->addWidget(detail::linkButton(QStringLiteral("Where to find this"), *field.obtainURL, opener_));
        }
        if (field.setupGuideURL) {
            links->addWidget(detail::linkButton(QStringLiteral("Setup guide"), *field.setupGuideURL, opener_));
        }
        // The stretch takes the spare width and keeps the links at the leading edge.
        links->addStretch(1);
        column->addLayout(links);
    }
    // reasonSlot() hands the line it creates back through this pointer, which is then stored so
    // that setReasons() can fill it later.
    detail::SymbolLine* reason = nullptr;
    column->addWidget(detail::reasonSlot(reason));
    (secondary ? secondaryReason_ : primaryReason_) = reason;
    // Empty help becomes no value, so the labelled field is told there is none rather than given a
    // blank text.
    std::optional<std::string> help =
        field.field.help.empty() ? std::nullopt : std::optional<std::string>(field.field.help);
    // A key's how-to is long and waits in the tooltip; the address typed beside it keeps its short help.
    if (compact_ && help && !(secondary && secondIsSetting_)) {
        input->setToolTip(qtText(*help));
        help.reset();
    }
    return new LabelledField(field.title, help, content);
}

// Adds up to two things between the required settings and "Advanced": a note, if the kind has one,
// and a row on the optional connection. The two checks are independent, and a kind that meets
// neither adds nothing.
void CredentialBlock::addKindLines(const ProviderDescriptor& descriptor) {
    auto* stack = static_cast<QVBoxLayout*>(layout());
    const CredentialKind& kind = descriptor.credentialKind;
    if (const std::optional<std::string> note = detail::AddAccountForm::noteLine(kind)) {
        // A key pair's note is set in the smaller caption type, while for the other kinds it is
        // body text.
        auto* line = new detail::TokenLabel(
            qtText(*note), kind.isApiKeyPair() ? Tokens::Typography::caption() : Tokens::Typography::body(),
            Tokens::Colors::secondaryText);
        line->setWordWrap(true);
        stack->addWidget(line);
    }
    if (kind.isApiKeyWithOptionalConnect()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(static_cast<int>(Tokens::Space::small));
        row->addWidget(detail::symbolIcon("sparkles", Tokens::Typography::caption().pixelSize(),
                                          Tokens::Colors::tertiaryText(palette())),
                       0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(detail::caption(qtText(kind.summary().value_or("")), Tokens::Colors::secondaryText));
        texts->addWidget(
            detail::caption(qtText(detail::AddAccountForm::connectAddsLine(kind.connectAdds().value_or(""))),
                            Tokens::Colors::tertiaryText));
        row->addLayout(texts, 1);
        stack->addLayout(row);
    }
}

// A value whose input is not shown is dropped here. Setting a text that differs from the current
// one emits the matching edited signal, so a caller that answers that signal by calling this again
// must pass the same value.
void CredentialBlock::setValues(const std::string& secret, const std::string& secondarySecret) {
    if (primary_) {
        primary_->setText(qtText(secret));
    }
    if (secondary_) {
        secondary_->setText(qtText(secondarySecret));
    }
}

// Goes over every slot on each call, not just those the list names, so pass the complete current
// list rather than only what changed. Both settings blocks get the whole list too.
void CredentialBlock::setReasons(const std::vector<detail::FormReason>& reasons) {
    using Place = detail::FormReason::Place;
    if (primaryReason_) {
        detail::showReason(*primaryReason_, detail::FormReasons::at(reasons, Place::primary));
    }
    if (secondaryReason_) {
        detail::showReason(*secondaryReason_, detail::FormReasons::at(reasons, Place::secondary));
    }
    required_->setReasons(reasons);
    advanced_->setReasons(reasons);
}

detail::SymbolLine* CredentialBlock::reasonLine(bool secondary) const {
    return secondary ? secondaryReason_ : primaryReason_;
}

QLineEdit* CredentialBlock::input(bool secondary) const {
    return secondary ? secondary_ : primary_;
}

// The flags start as false, so an input that is not shown reports false as well. Use input() to
// tell the two cases apart.
bool CredentialBlock::isMasked(bool secondary) const {
    return secondary ? secondaryMasked_ : primaryMasked_;
}

// Both blocks receive the whole map, so the caller need not know which of them holds a key.
void CredentialBlock::setSettings(const std::map<std::string, std::string>& settings) {
    required_->setValues(settings);
    advanced_->setValues(settings);
}

// The required block is asked first, so its input wins if both had the key.
QWidget* CredentialBlock::settingInput(const std::string& key) const {
    if (QWidget* found = required_->input(key)) {
        return found;
    }
    return advanced_->input(key);
}

} // namespace tw
