// The add-account sheet.
#include "Features/AccountSheets/AddAccountSheet.hpp"

#include "AppKit/SystemColors.hpp"
#include "DesignSystem/LabelledField.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/AccountSheets/CredentialBlock.hpp"
#include "Features/AccountSheets/SheetParts.hpp"
#include "Foundation/RawEnum.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Support/Catalogue/ProviderCoverage.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace tw {

using detail::qtText;

AddAccountSheet::AddAccountSheet(AppModel& model, std::optional<ProviderID> initialProvider, QWidget* parent)
    : AddAccountSheet(model, initialProvider, ProviderManifest::all(), parent) {}

AddAccountSheet::AddAccountSheet(AppModel& model, std::optional<ProviderID> initialProvider,
                                 detail::AddAccountForm::Catalogue catalogue, QWidget* parent)
    : QDialog(parent)
    , model_(model)
    , catalogue_(std::move(catalogue))
    , form_(detail::AddAccountForm::start(initialProvider, catalogue_)) {
    setWindowTitle(QStringLiteral("Add an account"));
    if (parent) {
        setWindowModality(Qt::WindowModal);
    }
    build();
    detail::closesOnCtrlW(*this);
    rebuildCredentials();
    connect(&model_, &AppModel::actionErrorChanged, this, &AddAccountSheet::refresh);
    refresh();
}

const ProviderDescriptor* AddAccountSheet::descriptor() const {
    return detail::AddAccountForm::descriptor(form_.providerID, catalogue_);
}

void AddAccountSheet::build() {
    frame_ = detail::scrollingSheetLayout(this, 440, Tokens::Space::xLarge, Tokens::Space::large);
    QVBoxLayout* body = frame_.content;
    body->addWidget(detail::headline(QStringLiteral("Add an account")));

    picker_ = new QComboBox;
    // A hundred-odd providers would otherwise open a list as tall as the screen; the style sheet
    // makes the styles that place the popup over the current item keep to this count as well.
    picker_->setMaxVisibleItems(16);
    picker_->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // The providers that read first; a rule, then those listed by name only, each marked.
    bool reading = true;
    for (const size_t index : detail::AddAccountForm::pickerOrder(catalogue_)) {
        const ProviderDescriptor& entry = catalogue_[index];
        if (reading && !ProviderCoverage::readsService(entry)) {
            reading = false;
            if (picker_->count() > 0) {
                picker_->insertSeparator(picker_->count());
            }
        }
        picker_->addItem(qtText(ProviderCoverage::pickerTitle(entry)), qtText(rawValue(entry.id)));
    }
    if (const int index = picker_->findData(qtText(rawValue(form_.providerID))); index >= 0) {
        picker_->setCurrentIndex(index);
    }
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        if (const std::optional<ProviderID> id =
                fromRaw<ProviderID>(picker_->itemData(index).toString().toStdString())) {
            selectProvider(*id);
        }
    });
    body->addWidget(new LabelledField("Provider", std::nullopt, picker_));
    // Said before any key is typed, so nobody pastes one expecting figures.
    coverage_ = new detail::SymbolLine("exclamationmark.circle", Tokens::Colors::secondaryText(palette()));
    body->addWidget(coverage_);

    labelInput_ = detail::plainInput(QStringLiteral("Acme Corp"));
    labelInput_->setText(qtText(form_.label));
    connect(labelInput_, &QLineEdit::textChanged, this, [this](const QString& text) {
        form_.label = text.toStdString();
        refresh();
    });
    body->addWidget(new LabelledField("Label", std::string(detail::AddAccountForm::labelHelp(model_.hasTray())),
                                      detail::withReasonLine(labelInput_, labelReason_)));

    credentialSlot_ = new QVBoxLayout;
    credentialSlot_->setSpacing(static_cast<int>(Tokens::Space::large));
    body->addLayout(credentialSlot_);
    caveat_ = detail::caption({}, Tokens::Colors::tertiaryText);
    body->addWidget(caveat_);
    actionError_ = detail::caption({}, [](const QPalette&) { return Tokens::Colors::error(); });
    body->addWidget(actionError_);
    complaint_ = new detail::SymbolLine("exclamationmark.triangle.fill", SystemColors::orangeText(palette()));
    body->addWidget(complaint_);
    result_ = new detail::SymbolLine("checkmark.circle.fill", Tokens::Colors::success());
    body->addWidget(result_);
    // Lines that come and go take the room at the end, so the inputs never move apart.
    body->addStretch(1);

    auto* buttons = new QHBoxLayout;
    testButton_ = detail::sheetButton(QStringLiteral("Test connection"));
    testButton_->setToolTip(QStringLiteral("Tries the credentials without saving anything"));
    connect(testButton_, &QPushButton::clicked, this, &AddAccountSheet::test);
    buttons->addWidget(testButton_);
    buttons->addStretch(1);
    auto* cancel = detail::sheetButton(QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    primaryButton_ = detail::sheetButton(QStringLiteral("Add"), true);
    // Return presses the primary button; Escape cancels through the dialog itself.
    primaryButton_->setDefault(true);
    connect(primaryButton_, &QPushButton::clicked, this, &AddAccountSheet::submit);
    buttons->addWidget(primaryButton_);
    // Outside the scroll area: an answer or a reason line scrolls there and the buttons stay put.
    frame_.footer->addLayout(buttons);
}

void AddAccountSheet::rebuildCredentials() {
    if (block_) {
        block_->hide();
        block_->deleteLater();
        block_ = nullptr;
    }
    const ProviderDescriptor* found = descriptor();
    if (found) {
        block_ = new CredentialBlock(*found);
        block_->setValues(form_.secret, form_.secondarySecret);
        block_->setSettings(form_.settings);
        connect(block_, &CredentialBlock::secretEdited, this, [this](const QString& text) {
            form_.secret = text.toStdString();
            refresh();
        });
        connect(block_, &CredentialBlock::secondarySecretEdited, this, [this](const QString& text) {
            form_.secondarySecret = text.toStdString();
            refresh();
        });
        connect(block_, &CredentialBlock::settingEdited, this, [this](const QString& key, const QString& value) {
            form_.settings[key.toStdString()] = value.toStdString();
            refresh();
        });
        connect(block_, &CredentialBlock::resized, this, [this] { detail::fitScrollingSheet(this, frame_); });
        credentialSlot_->addWidget(block_);
        // A widget added to a shown layout is shown only on the next pass of the event loop, and a
        // hidden one takes no room: shown now, so the height below counts the new inputs.
        block_->show();
    }
    const std::optional<std::string> coverage = detail::AddAccountForm::coverageNote(found);
    coverage_->set("exclamationmark.circle", Tokens::Colors::secondaryText(palette()),
                   coverage ? qtText(*coverage) : QString());
    coverage_->setVisible(coverage.has_value());
    caveat_->setText(found && found->caveat ? qtText(*found->caveat) : QString());
    caveat_->setVisible(found && found->caveat);
    // Another provider is another set of inputs: the sheet takes its height once, here.
    detail::fitScrollingSheet(this, frame_);
}

void AddAccountSheet::selectProvider(ProviderID id) {
    if (id == form_.providerID) {
        return;
    }
    form_.changeProvider(id, catalogue_);
    // A verdict, or a failed add's sentence, was about the provider just left; a test still running
    // for it is not shown when it ends.
    testResult_.reset();
    testing_ = false;
    ++testGeneration_;
    if (errorIsOurs_) {
        errorIsOurs_ = false;
        model_.setActionError(std::nullopt);
    }
    if (const int index = picker_->findData(qtText(rawValue(id))); index >= 0) {
        picker_->setCurrentIndex(index);
    }
    labelInput_->setText(qtText(form_.label));
    rebuildCredentials();
    refresh();
}

void AddAccountSheet::refresh() {
    const ProviderDescriptor* found = descriptor();
    // A verdict is about the values it tested: once one of them changes, it no longer speaks of the form.
    if (testResult_ && form_.typed() != tested_) {
        testResult_.reset();
    }
    const bool idle = !busy_ && !testing_;
    testButton_->setText(testing_ ? QStringLiteral("Testing…") : QStringLiteral("Test connection"));
    testButton_->setEnabled(idle && form_.canTest(catalogue_));
    // A provider this build only lists cannot answer a test; the button says so where it is.
    const std::optional<std::string> neverReads = detail::FormReasons::testNeverReads(found);
    testButton_->setToolTip(neverReads ? qtText(*neverReads)
                                       : QStringLiteral("Tries the credentials without saving anything"));
    primaryButton_->setText(qtText(detail::AddAccountForm::primaryTitle(found)));
    primaryButton_->setEnabled(idle && form_.canSubmit(catalogue_));

    const std::vector<detail::FormReason> reasons = form_.reasons(catalogue_);
    // Also on the buttons themselves, for a reason scrolled out of view.
    primaryButton_->setToolTip(reasons.empty() ? QString() : qtText(reasons.front().text));
    if (!neverReads && !reasons.empty()) {
        testButton_->setToolTip(qtText(reasons.front().text));
    }
    detail::showReason(*labelReason_, detail::FormReasons::at(reasons, detail::FormReason::Place::label));
    if (block_) {
        block_->setReasons(reasons);
    }

    const std::optional<std::string>& error = model_.actionError();
    actionError_->setText(error ? qtText(*error) : QString());
    actionError_->setVisible(error.has_value());

    const std::optional<std::string> complaint = form_.complaint(catalogue_);
    complaint_->set("exclamationmark.triangle.fill", SystemColors::orangeText(complaint_->palette()),
                    complaint ? qtText(*complaint) : QString());
    complaint_->setVisible(complaint.has_value());

    if (testResult_) {
        const bool success = testResult_->kind == AppModel::ConnectionTest::Kind::success;
        if (success) {
            result_->set("checkmark.circle.fill", Tokens::Colors::success(), qtText(testResult_->text));
        } else if (neverReads) {
            // Not a wrong key: the note in its own quiet style.
            result_->set("exclamationmark.circle", Tokens::Colors::secondaryText(palette()), qtText(*neverReads));
        } else {
            result_->set("xmark.circle.fill", Tokens::Colors::error(), qtText(testResult_->text));
        }
    }
    result_->setVisible(testResult_.has_value());
}

void AddAccountSheet::showTestResult(const AppModel::ConnectionTest& result) {
    testResult_ = result;
    tested_ = form_.typed();
    refresh();
    // The answer is at the end of the scrolling body: it is brought into view once it is laid out.
    detail::revealWidget(frame_.scroll, result_);
}

void AddAccountSheet::test() {
    const std::optional<detail::AddAccountForm::Arguments> arguments = form_.arguments(catalogue_);
    if (!arguments || busy_ || testing_ || !form_.canTest(catalogue_)) {
        return;
    }
    testing_ = true;
    testResult_.reset();
    refresh();
    model_.testConnection(arguments->providerID, arguments->secret.value_or(""),
                          arguments->secondarySecret.value_or(""), arguments->settings,
                          [self = QPointer<AddAccountSheet>(this), generation = testGeneration_,
                           tested = form_.typed()](const AppModel::ConnectionTest& result) {
                              if (!self || generation != self->testGeneration_) {
                                  return;
                              }
                              self->testing_ = false;
                              // An answer about values typed over meanwhile would speak of what the form no longer
                              // holds.
                              if (self->form_.typed() != tested) {
                                  self->refresh();
                                  return;
                              }
                              self->showTestResult(result);
                          });
}

void AddAccountSheet::submit() {
    const std::optional<detail::AddAccountForm::Arguments> arguments = form_.arguments(catalogue_);
    if (!arguments || busy_ || testing_ || !form_.canSubmit(catalogue_)) {
        return;
    }
    if (model_.showsSampleData()) {
        model_.setActionError(std::string(AppModel::sampleDataRefusal));
        return;
    }
    busy_ = true;
    refresh();
    struct Outcome {
        std::optional<AccountConfig> account;
        std::optional<std::string> error;
    };
    auto outcome = std::make_shared<Outcome>();
    QPointer<AppModel> model(&model_);
    QPointer<AddAccountSheet> self(this);
    model_.runInBackground(
        [arguments = *arguments, outcome](UsageCoordinator& coordinator, const KeychainAPI& keychain) {
            try {
                outcome->account = coordinator.addAccount(arguments.providerID, arguments.label, arguments.secret,
                                                          arguments.secondarySecret, arguments.settings, keychain);
            } catch (const std::exception& error) {
                outcome->error = detail::redactedText(error);
            }
        },
        [model, self, outcome] {
            // The model is here whenever this runs; the sheet may have been closed meanwhile.
            if (!outcome->account) {
                model->setActionError(outcome->error.value_or("The account could not be added."));
                if (self) {
                    self->errorIsOurs_ = true;
                    self->busy_ = false;
                    self->refresh();
                }
                return;
            }
            const UUID id = outcome->account->id;
            model->reload([model, self, id] {
                if (!model) {
                    return;
                }
                model->refreshAccount(id);
                model->setActionError(std::nullopt);
                if (self) {
                    self->busy_ = false;
                    self->accept();
                }
            });
        });
}

} // namespace tw
