// The edit-account sheet: its fields, key replacement, browser sign-in and save.
#include "Features/AccountSheets/EditAccountSheet.hpp"

#include "AppKit/SystemColors.hpp"
#include "DesignSystem/Divider.hpp"
#include "DesignSystem/LabelledField.hpp"
#include "DesignSystem/ProviderDot.hpp"
#include "DesignSystem/RevealableSecretField.hpp"
#include "DesignSystem/TextFlow.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/AccountSheets/ConnectionTestSection.hpp"
#include "Features/AccountSheets/SettingsBlock.hpp"
#include "Features/AccountSheets/SheetParts.hpp"
#include "Features/AccountSheets/TagEditor.hpp"
#include "Foundation/Clock.hpp"
#include "Providers/AccountSettings.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Support/Engine/ConnectionTestPlan.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

namespace tw {

using detail::qtText;

namespace {

// One save: the account edit, then each key write in turn. It belongs to no widget, so closing the
// sheet never stops a write; only the model's own lifetime ends it. The first failure is kept, since
// a later key write that succeeds clears the model's sentence again.
struct SaveRun : std::enable_shared_from_this<SaveRun> {
    QPointer<AppModel> model;
    UUID accountID;
    std::vector<detail::EditAccountForm::KeyWrite> writes;
    std::size_t next = 0;
    std::optional<std::string> failure;
    std::function<void(const std::optional<std::string>&)> done;

    void step() {
        if (!model) {
            return;
        }
        if (!failure && model->actionError()) {
            failure = model->actionError();
        }
        if (next == writes.size()) {
            if (failure) {
                model->setActionError(failure);
            }
            done(failure);
            return;
        }
        const detail::EditAccountForm::KeyWrite write = writes[next++];
        model->updateSecret(accountID, write.secret, write.secondary, [self = shared_from_this()] { self->step(); });
    }
};

// The second input that edits the account's address carries that setting's title, required mark and all.
std::string hostTitle(const ProviderDescriptor& descriptor, const std::string& key, const std::string& fallback) {
    for (const SettingField& setting : descriptor.settings) {
        if (setting.key == key) {
            return AccountSettings::shownTitle(setting);
        }
    }
    return fallback;
}

QCheckBox* toggle(const QString& title, bool on) {
    auto* box = new QCheckBox(title);
    box->setFont(Tokens::Typography::body());
    box->setChecked(on);
    return box;
}

} // namespace

EditAccountSheet::EditAccountSheet(AppModel& model, AccountState state, QWidget* parent)
    : QDialog(parent)
    , model_(model)
    , state_(std::move(state))
    , descriptor_(ProviderManifest::descriptor(state_.account.providerID))
    , form_(detail::EditAccountForm::load(state_.account, descriptor_)) {
    setWindowTitle(qtText("Edit " + state_.account.label));
    if (parent) {
        setWindowModality(Qt::WindowModal);
    }
    build();
    detail::closesOnCtrlW(*this);
    connect(&model_, &AppModel::actionErrorChanged, this, &EditAccountSheet::refresh);
    connect(&model_, &AppModel::configChanged, this, [this] { tags_->refresh(); });
    model_.setActionError(std::nullopt);
    refresh();
    loadHints();
}

void EditAccountSheet::build() {
    frame_ = detail::scrollingSheetLayout(this, 460, Tokens::Space::xLarge, Tokens::Space::large);
    QVBoxLayout* body = frame_.content;
    buildHeader(body);

    labelInput_ = detail::plainInput(QStringLiteral("Acme Corp"));
    labelInput_->setText(qtText(form_.label));
    connect(labelInput_, &QLineEdit::textChanged, this, [this](const QString& text) {
        form_.label = text.toStdString();
        refresh();
    });
    body->addWidget(new LabelledField("Label", std::string(detail::EditAccountForm::labelHelp(model_.hasTray())),
                                      detail::withReasonLine(labelInput_, labelReason_)));

    groupInput_ = detail::plainInput(QStringLiteral("Acme"));
    groupInput_->setText(qtText(form_.clientGroup));
    connect(groupInput_, &QLineEdit::textChanged, this,
            [this](const QString& text) { form_.clientGroup = text.toStdString(); });
    body->addWidget(new LabelledField("Client group (optional)",
                                      std::string("Accounts sharing a group can be totalled together."), groupInput_));

    tags_ = new TagEditor(form_, [this] { return model_.config(); });
    body->addWidget(new LabelledField(
        "Tags", std::string("Used to filter the popover and Settings. An account can carry several."), tags_));

    buildSwitches(body);
    buildCredentials(body);
    // What the account cannot be read without follows the keys; the rest waits under "Advanced".
    buildSettings(body, SettingsBlock::Part::required);
    buildSignIn(body);
    buildSettings(body, SettingsBlock::Part::advanced);

    actionError_ = detail::caption({}, [](const QPalette&) { return Tokens::Colors::error(); });
    body->addWidget(actionError_);
    testSection_ = new ConnectionTestSection;
    body->addWidget(testSection_);
    body->addStretch(1);
    // Outside the scroll area: a test's answer scrolls there and the buttons stay put.
    buildButtons(frame_.footer);
    detail::fitScrollingSheet(this, frame_);
}

void EditAccountSheet::buildHeader(QVBoxLayout* body) {
    auto* header = new QHBoxLayout;
    header->setSpacing(static_cast<int>(Tokens::Space::small));
    header->addWidget(new ProviderDot(state_.descriptor.accentHex, std::string(rawValue(state_.descriptor.id)), 10), 0,
                      Qt::AlignVCenter);
    // A label of any length wraps under itself rather than pushing the provider's name off the sheet.
    auto* title = detail::headline(detail::TextFlow::breakable(qtText("Edit " + state_.account.label)));
    title->setWordWrap(true);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(detail::caption(qtText(state_.descriptor.displayName), Tokens::Colors::tertiaryText, false), 0,
                      Qt::AlignVCenter);
    body->addLayout(header);
}

void EditAccountSheet::buildSwitches(QVBoxLayout* body) {
    auto* shown = toggle(qtText(detail::EditAccountForm::shownToggle(model_.hasTray())), form_.enabled);
    connect(shown, &QCheckBox::toggled, this, [this](bool on) { form_.enabled = on; });
    body->addWidget(shown);
    auto* alerts = toggle(QStringLiteral("Send alerts for this account"), form_.alertsEnabled);
    connect(alerts, &QCheckBox::toggled, this, [this](bool on) { form_.alertsEnabled = on; });
    body->addWidget(alerts);
    if (!detail::EditAccountForm::offersCountsInTotals(state_)) {
        return;
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    countsToggle_ = toggle(QStringLiteral("Count in Money out"), form_.countsInTotals);
    connect(countsToggle_, &QCheckBox::toggled, this, [this](bool on) { form_.countsInTotals = on; });
    column->addWidget(countsToggle_);
    column->addWidget(
        detail::caption(qtText(detail::EditAccountForm::countsNote(descriptor_)), Tokens::Colors::tertiaryText));
    body->addLayout(column);
}

void EditAccountSheet::buildCredentials(QVBoxLayout* body) {
    if (!detail::EditAccountForm::showsCredentialBlock(descriptor_)) {
        return;
    }
    const CredentialKind& kind = descriptor_->credentialKind;
    body->addWidget(new detail::Divider(Qt::Horizontal));
    body->addWidget(new detail::TokenLabel(QStringLiteral("Replace credentials"), Tokens::Typography::captionStrong(),
                                           Tokens::Colors::secondaryText));
    const CredentialField primary = *kind.primaryField();
    const QString hint = qtText(detail::EditAccountForm::hintText(secretHint_));
    QWidget* firstContent = nullptr;
    if (kind.primaryIsPublic()) {
        // "Not a secret" (an account SID): typed in the clear, as in the add sheet.
        firstInput_ = detail::plainInput(hint);
        firstContent = firstInput_;
    } else {
        secretField_ = new RevealableSecretField(hint);
        firstInput_ = secretField_->field();
        firstContent = secretField_;
    }
    connect(firstInput_, &QLineEdit::textChanged, this, [this](const QString& text) {
        form_.secret = text.toStdString();
        refresh();
    });
    body->addWidget(new LabelledField(primary.title, std::nullopt, firstContent));

    const detail::EditAccountForm::SecondField second = detail::EditAccountForm::secondField(descriptor_);
    if (second != detail::EditAccountForm::SecondField::none) {
        const CredentialField field = *kind.secondaryField();
        QWidget* content = nullptr;
        if (second == detail::EditAccountForm::SecondField::secret) {
            secondSecretField_ = new RevealableSecretField(qtText(detail::EditAccountForm::hintText(secondaryHint_)));
            secondInput_ = secondSecretField_->field();
            content = secondSecretField_;
        } else {
            secondInput_ = detail::plainInput(qtText(field.placeholder));
            SettingsBlock::masksKeys(secondInput_);
            content = secondInput_;
        }
        // The second value of such a pair is the account's own address, one of its settings.
        const std::optional<std::string> hostKey = AccountSettings::secondInputKey(*descriptor_);
        if (hostKey) {
            secondInput_->setText(qtText(form_.settings[*hostKey]));
        }
        connect(secondInput_, &QLineEdit::textChanged, this, [this, hostKey](const QString& text) {
            (hostKey ? form_.settings[*hostKey] : form_.secondarySecret) = text.toStdString();
            refresh();
        });
        std::string title = field.title;
        if (hostKey) {
            content = detail::withReasonLine(content, secondReason_);
            title = hostTitle(*descriptor_, *hostKey, field.title);
        }
        body->addWidget(
            new LabelledField(title, hostKey ? std::optional<std::string>(field.help) : std::nullopt, content));
    }
    complaint_ = new detail::SymbolLine("exclamationmark.triangle.fill", SystemColors::orangeText(palette()));
    body->addWidget(complaint_);
}

void EditAccountSheet::buildSettings(QVBoxLayout* body, SettingsBlock::Part part) {
    if (!descriptor_) {
        return;
    }
    auto* block = new SettingsBlock(AccountSettings::ownFields(*descriptor_), part);
    (part == SettingsBlock::Part::required ? requiredSettings_ : advancedSettings_) = block;
    block->setValues(form_.settings);
    connect(block, &SettingsBlock::settingEdited, this, [this](const QString& key, const QString& value) {
        form_.settings[key.toStdString()] = value.toStdString();
        refresh();
    });
    connect(block, &SettingsBlock::expandedChanged, this, [this] { detail::fitScrollingSheet(this, frame_); });
    body->addWidget(block);
}

QWidget* EditAccountSheet::settingInput(const std::string& key) const {
    for (SettingsBlock* block : {requiredSettings_, advancedSettings_}) {
        if (QWidget* found = block ? block->input(key) : nullptr) {
            return found;
        }
    }
    return nullptr;
}

void EditAccountSheet::buildSignIn(QVBoxLayout* body) {
    if (!descriptor_ || !descriptor_->credentialKind.isApiKeyWithOptionalConnect()) {
        return;
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(static_cast<int>(Tokens::Space::small));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new detail::TokenLabel(QStringLiteral("Browser sign-in"), Tokens::Typography::captionStrong(),
                                            Tokens::Colors::primary));
    texts->addWidget(detail::caption(qtText("Adds " + descriptor_->credentialKind.connectAdds().value_or("") + "."),
                                     Tokens::Colors::tertiaryText));
    row->addLayout(texts, 1);
    row->addSpacing(static_cast<int>(Tokens::Space::small));
    connectButton_ = detail::sheetButton(QStringLiteral("Connect…"));
    connectButton_->setFont(Tokens::Typography::caption());
    connect(connectButton_, &QPushButton::clicked, this, &EditAccountSheet::signIn);
    row->addWidget(connectButton_, 0, Qt::AlignTop);
    body->addLayout(row);
}

void EditAccountSheet::buildButtons(QVBoxLayout* footer) {
    auto* buttons = new QHBoxLayout;
    testButton_ = detail::sheetButton(QStringLiteral("Test connection"));
    testButton_->setToolTip(QStringLiteral("Runs the real call and shows what came back"));
    connect(testButton_, &QPushButton::clicked, this, &EditAccountSheet::test);
    buttons->addWidget(testButton_);
    buttons->addStretch(1);
    auto* cancel = detail::sheetButton(QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    saveButton_ = detail::sheetButton(QStringLiteral("Save"), true);
    // Return saves, except in the tag input, which keeps Return for itself.
    saveButton_->setDefault(true);
    connect(saveButton_, &QPushButton::clicked, this, &EditAccountSheet::save);
    buttons->addWidget(saveButton_);
    footer->addLayout(buttons);
    // Why the test cannot succeed for a provider this build only lists, said where the button is
    // rather than only in its tooltip.
    const std::optional<std::string> neverReads = detail::FormReasons::testNeverReads(descriptor_);
    testNote_ = new detail::SymbolLine("exclamationmark.circle", Tokens::Colors::secondaryText(palette()),
                                       neverReads ? qtText(*neverReads) : QString());
    testNote_->setVisible(neverReads.has_value());
    footer->addWidget(testNote_);
    // The item name is longer than the row has room for beside the buttons, so it gets a line of its
    // own under them, whole and selectable.
    auto* keychain =
        detail::caption(qtText("Keyring: " + state_.account.keychainReference()), Tokens::Colors::tertiaryText, false);
    keychain->setTextInteractionFlags(Qt::TextSelectableByMouse);
    footer->addWidget(keychain);
}

QLineEdit* EditAccountSheet::secretInput() const {
    return firstInput_;
}

void EditAccountSheet::refresh() {
    // A verdict is about the values it tested: once one of them changes, it no longer speaks of the form.
    if (outcome_ && form_.typed() != tested_) {
        outcome_.reset();
    }
    saveButton_->setEnabled(form_.canSave(busy_, descriptor_));
    testButton_->setEnabled(form_.canTest(busy_, testing_, descriptor_));
    testButton_->setText(testing_ ? QStringLiteral("Testing…") : QStringLiteral("Test connection"));
    // A provider this build only lists cannot answer a test; the button says so where it is.
    const std::optional<std::string> neverReads = detail::FormReasons::testNeverReads(descriptor_);
    testButton_->setToolTip(neverReads ? qtText(*neverReads)
                                       : QStringLiteral("Runs the real call and shows what came back"));
    // The test's reasons cover every setting the save's do, and the ones only a test needs.
    std::vector<detail::FormReason> reasons = form_.testReasons(descriptor_);
    for (detail::FormReason& reason : form_.saveReasons(descriptor_)) {
        if (reason.place == detail::FormReason::Place::label) {
            reasons.push_back(std::move(reason));
        }
    }
    detail::showReason(*labelReason_, detail::FormReasons::at(reasons, detail::FormReason::Place::label));
    // Also on the buttons themselves, for a reason scrolled out of view.
    const std::vector<detail::FormReason> saveReasons = form_.saveReasons(descriptor_);
    saveButton_->setToolTip(saveReasons.empty() ? QString() : qtText(saveReasons.front().text));
    if (const std::vector<detail::FormReason> testReasons = form_.testReasons(descriptor_);
        !neverReads && !testReasons.empty()) {
        testButton_->setToolTip(qtText(testReasons.front().text));
    }
    for (SettingsBlock* block : {requiredSettings_, advancedSettings_}) {
        if (block) {
            block->setReasons(reasons);
        }
    }
    if (secondReason_) {
        detail::showReason(*secondReason_,
                           detail::FormReasons::at(reasons, detail::FormReason::Place::setting,
                                                   AccountSettings::secondInputKey(*descriptor_).value_or("")));
    }
    if (connectButton_) {
        connectButton_->setEnabled(!busy_);
    }
    if (complaint_) {
        std::optional<std::string> text;
        if (descriptor_->credentialComplaint) {
            text = (*descriptor_->credentialComplaint)(form_.secret);
        }
        complaint_->set("exclamationmark.triangle.fill", SystemColors::orangeText(complaint_->palette()),
                        text ? qtText(*text) : QString());
        complaint_->setVisible(text.has_value());
    }
    if (firstInput_) {
        firstInput_->setPlaceholderText(qtText(detail::EditAccountForm::hintText(secretHint_)));
    }
    if (secondSecretField_) {
        secondSecretField_->field()->setPlaceholderText(qtText(detail::EditAccountForm::hintText(secondaryHint_)));
    }
    const std::optional<std::string>& error = model_.actionError();
    actionError_->setText(error ? qtText(*error) : QString());
    actionError_->setVisible(error.has_value());
    refreshTestSection();
}

void EditAccountSheet::refreshTestSection() {
    testSection_->show(detail::ConnectionTestLines::make(
        testing_, outcome_, descriptor_, state_.descriptor.displayName, form_.hostOverride(descriptor_),
        [this](const UsageSnapshot& snapshot) { return AppModel::describeSnapshot(snapshot, descriptor_); }));
}

void EditAccountSheet::showOutcome(std::optional<FetchOutcome> outcome) {
    outcome_ = std::move(outcome);
    tested_ = form_.typed();
    testing_ = false;
    refresh();
    revealTestSection();
}

void EditAccountSheet::revealTestSection() {
    // The answer is at the end of the scrolling body: it is brought into view, the sheet stays as it is.
    // The body is laid out again first, once the new lines have been measured.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<EditAccountSheet>(this)] {
            if (self && self->testSection_->isVisible()) {
                // Scrolled only once the new lines have made the body as tall as it is about to be,
                // or the end it scrolls to is the old one and the answer's last lines stay cut.
                detail::settleLayouts();
                QScrollBar* bar = self->frame_.scroll->verticalScrollBar();
                bar->setValue(bar->maximum());
            }
        },
        Qt::QueuedConnection);
}

void EditAccountSheet::loadHints() {
    struct Hints {
        std::optional<std::string> primary;
        std::optional<std::string> secondary;
    };
    auto hints = std::make_shared<Hints>();
    const UUID id = state_.account.id;
    const bool identifierPair =
        detail::EditAccountForm::secondField(descriptor_) == detail::EditAccountForm::SecondField::identifier;
    QPointer<AppModel> model(&model_);
    model_.runInBackground(
        [hints, id](UsageCoordinator& coordinator, const KeychainAPI& keychain) {
            hints->primary = coordinator.storedSecretHint(id, false, keychain);
            hints->secondary = coordinator.storedSecretHint(id, true, keychain);
        },
        [self = QPointer<EditAccountSheet>(this), model, hints, id, identifierPair] {
            if (!self) {
                return;
            }
            self->secretHint_ = hints->primary;
            self->secondaryHint_ = hints->secondary;
            self->refresh();
            if (!identifierPair || !model) {
                return;
            }
            // The identifier is shown in the clear, so it arrives filled in; whatever was typed
            // meanwhile is replaced when the read returns.
            model->storedValue(id, true, [self](const std::optional<std::string>& value) {
                if (self && self->secondInput_) {
                    self->form_.secondarySecret = value.value_or("");
                    self->secondInput_->setText(qtText(self->form_.secondarySecret));
                }
            });
        });
}

void EditAccountSheet::test() {
    // Never started with a value the sheet already says will not read.
    if (!form_.canTest(busy_, testing_, descriptor_)) {
        return;
    }
    testing_ = true;
    outcome_.reset();
    refresh();
    const std::optional<detail::ConnectionTestPlan> plan = detail::ConnectionTestPlan::make(
        state_.account, descriptor_, form_.secret, form_.secondarySecret, form_.settings);
    if (!plan) {
        testing_ = false;
        refresh();
        return;
    }
    auto result = std::make_shared<std::optional<FetchOutcome>>();
    model_.runInBackground([plan = *plan, result, id = state_.account.id,
                            now = Clock::now()](UsageCoordinator& coordinator,
                                                const KeychainAPI&) { *result = plan.run(coordinator, id, now); },
                           [self = QPointer<EditAccountSheet>(this), result, tested = form_.typed()] {
                               // A test still running when the sheet closed ends without a trace; one
                               // about values typed over meanwhile speaks of what the form no longer holds.
                               if (self && self->form_.typed() != tested) {
                                   self->testing_ = false;
                                   self->refresh();
                               } else if (self) {
                                   self->showOutcome(std::move(*result));
                               }
                           });
}

void EditAccountSheet::signIn() {
    if (busy_) {
        return;
    }
    busy_ = true;
    refresh();
    model_.connectMagnific(state_.account.id, [self = QPointer<EditAccountSheet>(this)](bool) {
        if (self) {
            self->busy_ = false;
            self->accept();
        }
    });
}

void EditAccountSheet::save() {
    if (!form_.canSave(busy_, descriptor_)) {
        return;
    }
    busy_ = true;
    refresh();
    const detail::EditAccountForm edit = form_;
    const ProviderDescriptor* descriptor = descriptor_;
    auto run = std::make_shared<SaveRun>();
    run->model = &model_;
    run->accountID = state_.account.id;
    run->writes = edit.keyWrites(state_.account, descriptor);
    run->done = [self = QPointer<EditAccountSheet>(this)](const std::optional<std::string>& failure) {
        if (!self) {
            return;
        }
        self->busy_ = false;
        if (failure) {
            // Never shown as success: the sheet stays with everything typed and the sentence.
            self->refresh();
            return;
        }
        self->accept();
    };
    // A failure of this save is told apart from an older sentence by clearing it first.
    model_.setActionError(std::nullopt);
    model_.updateAccount(
        state_.account.id, [edit, descriptor](AccountConfig& account) { edit.apply(account, descriptor); },
        [run] { run->step(); });
}

} // namespace tw
