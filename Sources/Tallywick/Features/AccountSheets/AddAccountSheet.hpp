// The sheet in which the user adds one account: picks any provider, names the account, types its
// credentials, may try them without saving, and adds the account through the coordinator. It writes
// nothing itself; a sheet closed while its add runs lets the add finish and is not touched again.
#pragma once

#include "Model/AppModel.hpp"

#include <QDialog>
#include <QPointer>

#include <optional>

#include "Features/AccountSheets/SheetParts.hpp"

#ifndef Q_MOC_RUN
#include "Features/AccountSheets/AddAccountForm.hpp"
#endif

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tw {

class CredentialBlock;

namespace detail {
class SymbolLine;
class TokenLabel;
} // namespace detail

class AddAccountSheet : public QDialog {
    Q_OBJECT

public:
    // Window-modal over `parent` when there is one. Lists the provider manifest.
    AddAccountSheet(AppModel& model, std::optional<ProviderID> initialProvider, QWidget* parent = nullptr);
    // For previews and tests: lists `catalogue` instead of the provider manifest.
    AddAccountSheet(AppModel& model, std::optional<ProviderID> initialProvider,
                    detail::AddAccountForm::Catalogue catalogue, QWidget* parent = nullptr);

    const detail::AddAccountForm& form() const { return form_; }
    bool isBusy() const { return busy_; }
    bool isTesting() const { return testing_; }

    // The controls, for tests.
    QComboBox* providerPicker() const { return picker_; }
    QLineEdit* labelInput() const { return labelInput_; }
    CredentialBlock* credentialBlock() const { return block_; }
    // The line under the picker for a provider this build cannot read.
    detail::SymbolLine* coverageLine() const { return coverage_; }
    QPushButton* testButton() const { return testButton_; }
    QPushButton* primaryButton() const { return primaryButton_; }
    // The line under the label that says why it holds the buttons back.
    detail::SymbolLine* labelReason() const { return labelReason_; }
    // The test's answer.
    detail::SymbolLine* resultLine() const { return result_; }

    // Shows a test result as if a test had just ended (previews).
    void showTestResult(const AppModel::ConnectionTest& result);

    // Scrolls the body to the first reason that holds a button back (previews).
    void revealFirstReason() { detail::revealFirstReason(frame_.scroll); }

    void selectProvider(ProviderID id);
    void test();
    void submit();

private:
    void build();
    void rebuildCredentials();
    void refresh();
    const ProviderDescriptor* descriptor() const;

    AppModel& model_;
    detail::AddAccountForm::Catalogue catalogue_;
    detail::AddAccountForm form_;
    bool busy_ = false;
    bool testing_ = false;
    std::optional<AppModel::ConnectionTest> testResult_;
    // What the shown verdict was about.
    detail::TypedValues tested_;
    // Counts provider changes, so a test's answer for an earlier provider is dropped.
    int testGeneration_ = 0;
    // The model's sentence was left by this sheet's own failed add.
    bool errorIsOurs_ = false;

    detail::SheetFrame frame_;
    QComboBox* picker_ = nullptr;
    detail::SymbolLine* labelReason_ = nullptr;
    QLineEdit* labelInput_ = nullptr;
    detail::SymbolLine* coverage_ = nullptr;
    QVBoxLayout* credentialSlot_ = nullptr;
    CredentialBlock* block_ = nullptr;
    detail::TokenLabel* caveat_ = nullptr;
    detail::TokenLabel* actionError_ = nullptr;
    detail::SymbolLine* complaint_ = nullptr;
    detail::SymbolLine* result_ = nullptr;
    QPushButton* testButton_ = nullptr;
    QPushButton* primaryButton_ = nullptr;
};

} // namespace tw
