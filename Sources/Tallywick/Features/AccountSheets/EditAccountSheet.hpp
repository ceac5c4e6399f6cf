// The sheet in which the user changes one configured account: label, client group, tags, the three
// switches, the provider's settings (its own server's address among them), and replacement keys (a blank
// key field keeps the stored key), with a connection test that shows strategy by strategy what came
// back. It writes nothing itself. A save that fails keeps the sheet open with its sentence; a sheet
// closed while its save runs lets every write finish and is not touched again.
#pragma once

#include "Model/AppModel.hpp"

#include <QDialog>
#include <QPointer>

#include <optional>

#include "Features/AccountSheets/SettingsBlock.hpp"
#include "Features/AccountSheets/SheetParts.hpp"

#ifndef Q_MOC_RUN
#include "Features/AccountSheets/EditAccountForm.hpp"
#include "Providers/FetchOutcome.hpp"
#include "Support/Model/AccountState.hpp"
#endif

class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tw {

class ConnectionTestSection;
class RevealableSecretField;
class TagEditor;

namespace detail {
class SymbolLine;
class TokenLabel;
} // namespace detail

class EditAccountSheet : public QDialog {
    Q_OBJECT

public:
    // Window-modal over `parent` when there is one. Loads the account's values, clears the model's
    // last action error and starts reading the stored keys' hints.
    EditAccountSheet(AppModel& model, AccountState state, QWidget* parent = nullptr);

    const detail::EditAccountForm& form() const { return form_; }
    bool isBusy() const { return busy_; }
    bool isTesting() const { return testing_; }
    const std::optional<std::string>& secretHint() const { return secretHint_; }
    const std::optional<std::string>& secondaryHint() const { return secondaryHint_; }

    // The controls, for tests.
    QLineEdit* labelInput() const { return labelInput_; }
    QLineEdit* groupInput() const { return groupInput_; }
    TagEditor* tagEditor() const { return tags_; }
    QLineEdit* secretInput() const;
    // The second field of a key pair (identifier or second key); null when there is none.
    QLineEdit* secondInput() const { return secondInput_; }
    // The input of one of the provider's settings; null when it declares none such.
    QWidget* settingInput(const std::string& key) const;
    SettingsBlock* advancedSettings() const { return advancedSettings_; }
    QCheckBox* countsToggle() const { return countsToggle_; }
    QPushButton* testButton() const { return testButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* connectButton() const { return connectButton_; }
    ConnectionTestSection* testSection() const { return testSection_; }
    // The lines that say why Save or Test connection is held back: under the label, and under the
    // second input where that is the account's own address (the settings' own are in their blocks).
    detail::SymbolLine* labelReason() const { return labelReason_; }
    detail::SymbolLine* secondReason() const { return secondReason_; }
    // The line under the buttons that says why a test cannot succeed (a provider this build only lists).
    detail::SymbolLine* testNote() const { return testNote_; }

    // Shows a test outcome as if a test had just ended (previews).
    void showOutcome(std::optional<FetchOutcome> outcome);

    // Scrolls the body to the first reason that holds a button back (previews).
    void revealFirstReason() { detail::revealFirstReason(frame_.scroll); }

    void test();
    void save();

private:
    void build();
    void buildHeader(QVBoxLayout* body);
    void buildSwitches(QVBoxLayout* body);
    void buildCredentials(QVBoxLayout* body);
    void buildSettings(QVBoxLayout* body, SettingsBlock::Part part);
    void buildSignIn(QVBoxLayout* body);
    void buildButtons(QVBoxLayout* body);
    void loadHints();
    void signIn();
    void refresh();
    void refreshTestSection();
    void revealTestSection();

    AppModel& model_;
    AccountState state_;
    const ProviderDescriptor* descriptor_;
    detail::EditAccountForm form_;
    std::optional<std::string> secretHint_;
    std::optional<std::string> secondaryHint_;
    bool busy_ = false;
    bool testing_ = false;
    std::optional<FetchOutcome> outcome_;
    // What the shown verdict was about.
    detail::TypedValues tested_;

    detail::SheetFrame frame_;
    QLineEdit* labelInput_ = nullptr;
    detail::SymbolLine* labelReason_ = nullptr;
    detail::SymbolLine* secondReason_ = nullptr;
    QLineEdit* groupInput_ = nullptr;
    TagEditor* tags_ = nullptr;
    QCheckBox* countsToggle_ = nullptr;
    RevealableSecretField* secretField_ = nullptr;
    // The first value's input: the masked field's, or a plain one for a value marked not secret.
    QLineEdit* firstInput_ = nullptr;
    RevealableSecretField* secondSecretField_ = nullptr;
    QLineEdit* secondInput_ = nullptr;
    detail::SymbolLine* complaint_ = nullptr;
    SettingsBlock* requiredSettings_ = nullptr;
    SettingsBlock* advancedSettings_ = nullptr;
    QPushButton* connectButton_ = nullptr;
    detail::TokenLabel* actionError_ = nullptr;
    ConnectionTestSection* testSection_ = nullptr;
    QPushButton* testButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    detail::SymbolLine* testNote_ = nullptr;
};

} // namespace tw
