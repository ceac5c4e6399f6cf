// The walkthrough's add-account form: a provider of the chosen side, the account's label, and the
// add sheet's own credential block (labelled key inputs with their links, required settings, the
// kind's sentence, the rest under "Advanced"), the error line and "Add account". The add runs
// through the coordinator off the GUI thread; once the model has reloaded, `onAdded` runs.
// Everything typed lives only as long as the form.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tw {

class AppModel;
class CredentialBlock;
class Dispatch;
namespace detail {
class SymbolLine;
} // namespace detail
class URL;
// Declared opaque: the moc of this Qt release cannot parse the concepts the provider headers use.
enum class LedgerSide : uint8_t;

class AddAccountInline : public QWidget {
    Q_OBJECT

public:
    // `side` absent offers every provider.
    AddAccountInline(AppModel& model, std::optional<LedgerSide> side, std::function<void()> onAdded,
                     QWidget* parent = nullptr);
    ~AddAccountInline() override;

    // Where the add runs and comes back (the application's pool unless a test hands in its own).
    void setDispatch(std::shared_ptr<Dispatch> dispatch);
    // How the key's links open their pages (the desktop's browser unless a test replaces it).
    void setOpener(std::function<bool(const URL&)> opener);

    bool isBusy() const;

    // The parts tests and the gallery reach.
    QComboBox* providerPicker() const { return picker_; }
    QLineEdit* labelField() const { return label_; }
    // The provider's credential inputs and settings; null for a provider this build does not have.
    CredentialBlock* credentialBlock() const { return block_; }
    // The key's input, or the second value's; null when the provider shows none.
    QLineEdit* keyInput(bool secondary) const;
    // The sentence for a provider this build cannot read.
    QLabel* coverageLabel() const { return coverage_; }
    QLabel* errorLabel() const { return error_; }
    QPushButton* addButton() const { return add_; }
    // The line under the label that says why it holds "Add account" back.
    detail::SymbolLine* labelReason() const { return labelReason_; }
    // Scrolls the form to the first reason that holds "Add account" back (previews).
    void revealFirstReason();

private:
    struct State;
    struct Outcome;

    void buildPicker();
    void rebuildCredentials();
    void pickProvider(int index);
    void showCredentials();
    void showError();
    void updateButton();
    void submit();
    void finishAdd(bool added);
    static void afterAdd(const QPointer<AppModel>& model, const QPointer<AddAccountInline>& self, Outcome outcome);

    AppModel& model_;
    std::function<void()> onAdded_;
    std::unique_ptr<State> state_;
    QComboBox* picker_ = nullptr;
    QLineEdit* label_ = nullptr;
    detail::SymbolLine* labelReason_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* coverage_ = nullptr;
    QVBoxLayout* credentialSlot_ = nullptr;
    CredentialBlock* block_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* add_ = nullptr;
};

} // namespace tw
