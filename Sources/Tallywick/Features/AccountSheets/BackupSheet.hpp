// The small sheet that asks for the passphrase of an encrypted backup and for the file to write or
// read, then hands both to its presenter, which does the work. It reads and writes no file itself.
// The passphrase lives only in the sheet's inputs and in the one call to `onConfirm`; the inputs are
// wiped once it has been handed over and when the sheet goes away.
#pragma once

#include <QDialog>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

class QLineEdit;
class QPushButton;

namespace tw {

namespace detail {
class TokenLabel;
} // namespace detail

class BackupSheet : public QDialog {
    Q_OBJECT

public:
    enum class Mode { export_, import_ };
    static std::string_view rawValue(Mode mode) { return mode == Mode::export_ ? "export" : "import"; }

    using Confirm = std::function<void(const std::string& passphrase, const std::filesystem::path& url)>;
    // Asks for the file with the platform's dialog; absent when the user cancels it. Tests replace it.
    using ChooseFile = std::function<std::optional<std::filesystem::path>(QWidget* sheet, Mode mode)>;

    // Window-modal over `parent` when there is one.
    BackupSheet(Mode mode, Confirm onConfirm, QWidget* parent = nullptr);
    ~BackupSheet() override;

    Mode mode() const { return mode_; }
    void setChooseFile(ChooseFile choose) { choose_ = std::move(choose); }

    QLineEdit* passphraseInput() const { return passphrase_; }
    QLineEdit* confirmationInput() const { return confirmation_; }
    QPushButton* primaryButton() const { return primary_; }
    QString problemText() const;

    void chooseFile();

    // The save or open dialog of the platform, with the proposed name for an export.
    static std::optional<std::filesystem::path> platformDialog(QWidget* sheet, Mode mode);

private:
    void refresh();
    void wipe();

    Mode mode_;
    Confirm onConfirm_;
    ChooseFile choose_ = &BackupSheet::platformDialog;
    bool confirmed_ = false;
    QLineEdit* passphrase_ = nullptr;
    QLineEdit* confirmation_ = nullptr;
    detail::TokenLabel* problem_ = nullptr;
    QPushButton* primary_ = nullptr;
};

} // namespace tw
