// The walkthrough's compact add-account form: a provider of the chosen side, a client name, at most
// one secret input and one plain input for the second value of a key pair (or, for providers
// without a key, the sentence saying how they connect), a "Where to find this key" link, the error
// line and "Add account". The add runs through the coordinator off the GUI thread; once the model has
// reloaded, `onAdded` runs. Everything typed lives only as long as the form.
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

namespace tw {

class AppModel;
class Dispatch;
class RevealableSecretField;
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
    // How "Where to find this key" opens its page (the desktop's browser unless a test replaces it).
    void setOpener(std::function<bool(const URL&)> opener);

    bool isBusy() const;

    // The parts tests and the gallery reach.
    QComboBox* providerPicker() const { return picker_; }
    QLineEdit* labelField() const { return label_; }
    // The key's input: masked, or plain for a value its provider marks as not secret.
    RevealableSecretField* secretField() const { return secret_; }
    QLineEdit* plainKeyField() const { return plainKey_; }
    // The second value of a pair: plain, or masked for a value that is a secret.
    QLineEdit* plainField() const { return plain_; }
    RevealableSecretField* secretSecondField() const { return secretSecond_; }
    // The sentence for a provider this build cannot read.
    QLabel* coverageLabel() const { return coverage_; }
    QPushButton* linkButton() const { return link_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* errorLabel() const { return error_; }
    QPushButton* addButton() const { return add_; }

private:
    struct State;
    struct Outcome;

    void buildPicker();
    QWidget* buildCredentials();
    void pickProvider(int index);
    void showCredentials();
    void showError();
    void updateButton();
    void submit();
    void openLink();
    void finishAdd(bool added);
    static void afterAdd(const QPointer<AppModel>& model, const QPointer<AddAccountInline>& self, Outcome outcome);

    AppModel& model_;
    std::function<void()> onAdded_;
    std::unique_ptr<State> state_;
    QComboBox* picker_ = nullptr;
    QLineEdit* label_ = nullptr;
    QWidget* credentials_ = nullptr;
    QLabel* coverage_ = nullptr;
    RevealableSecretField* secret_ = nullptr;
    QLineEdit* plainKey_ = nullptr;
    QLineEdit* plain_ = nullptr;
    RevealableSecretField* secretSecond_ = nullptr;
    QPushButton* link_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* add_ = nullptr;
};

} // namespace tw
