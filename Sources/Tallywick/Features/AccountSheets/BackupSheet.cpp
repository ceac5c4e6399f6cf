// The backup sheet.
#include "Features/AccountSheets/BackupSheet.hpp"

#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/AccountSheets/BackupForm.hpp"
#include "Features/AccountSheets/SheetParts.hpp"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tw {

using detail::qtText;

namespace {

// Collects a passphrase and a file path in one dialog and passes both to a callback. Each edit
// runs refresh(), which judges the entries through BackupForm and sets the problem line and the
// primary button. Pressing that button runs chooseFile(), which judges them again, asks for a
// path, calls onConfirm_, wipes the inputs and accepts. An import has no second input, so
// confirmation_ stays null there and is checked before use.
QLineEdit* secureInput(const QString& prompt) {
    QLineEdit* input = detail::plainInput(prompt);
    input->setEchoMode(QLineEdit::Password);
    // A bullet of the text's own size, as the key fields show it.
    input->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    return input;
}

// Overwrites the text a string holds before it is released, so the passphrase does not linger.
void wipeString(std::string& text) {
    // The fill has to come first: after clear() the string has size zero and there would be
    // nothing left to overwrite.
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

} // namespace

BackupSheet::BackupSheet(Mode mode, Confirm onConfirm, QWidget* parent)
    : QDialog(parent)
    , mode_(mode)
    , onConfirm_(std::move(onConfirm)) {
    const bool exporting = mode_ == Mode::export_;
    setWindowTitle(exporting ? QStringLiteral("Export a backup") : QStringLiteral("Import a backup"));
    if (parent) {
        setWindowModality(Qt::WindowModal);
    }
    QVBoxLayout* body = detail::sheetLayout(this, 380, Tokens::Space::large, Tokens::Space::medium);
    detail::closesOnCtrlW(*this);
    body->addWidget(detail::headline(windowTitle()));
    body->addWidget(detail::caption(
        exporting ? QStringLiteral("The file holds your keys. Choose a passphrase you will remember: it cannot be "
                                   "recovered.")
                  : QStringLiteral("Accounts already on this computer are kept. New ones are added with their keys."),
        Tokens::Colors::secondaryText));
    passphrase_ = secureInput(QStringLiteral("Passphrase"));
    connect(passphrase_, &QLineEdit::textChanged, this, &BackupSheet::refresh);
    body->addWidget(passphrase_);
    if (exporting) {
        confirmation_ = secureInput(QStringLiteral("Passphrase again"));
        connect(confirmation_, &QLineEdit::textChanged, this, &BackupSheet::refresh);
        body->addWidget(confirmation_);
    }
    problem_ = detail::caption({}, Tokens::Colors::tertiaryText);
    body->addWidget(problem_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = detail::sheetButton(QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    primary_ = detail::sheetButton(exporting ? QStringLiteral("Export…") : QStringLiteral("Choose File…"), true);
    connect(primary_, &QPushButton::clicked, this, &BackupSheet::chooseFile);
    buttons->addWidget(primary_);
    body->addLayout(buttons);
    // Accepting and rejecting both emit finished, so a cancelled sheet empties its inputs too,
    // even if the object lives on.
    connect(this, &QDialog::finished, this, &BackupSheet::wipe);
    // Must follow the building above, because refresh() uses problem_ and primary_, which are null
    // until then.
    refresh();
}

BackupSheet::~BackupSheet() {
    // Covers a sheet destroyed without having finished. The inputs are child widgets that Qt
    // deletes in the base destructor, so they still exist here.
    wipe();
}

void BackupSheet::refresh() {
    std::string passphrase = passphrase_->text().toStdString();
    std::string confirmation = confirmation_ ? confirmation_->text().toStdString() : std::string();
    const std::optional<std::string> problem =
        detail::BackupForm::problem(mode_ == Mode::export_, passphrase, confirmation);
    const bool shows = detail::BackupForm::showsProblem(passphrase, problem);
    // Both copies can go now: problem owns its text and shows is already computed.
    wipeString(passphrase);
    wipeString(confirmation);
    problem_->setText(shows ? qtText(*problem) : QString());
    problem_->setVisible(shows);
    // Follows problem rather than shows, so the button can be disabled while no sentence is
    // visible.
    primary_->setEnabled(!problem);
    detail::fitToContent(this);
}

QString BackupSheet::problemText() const {
    // A child of a window not yet shown counts as invisible, so this is empty until the sheet is
    // on screen.
    return problem_->isVisible() ? problem_->text() : QString();
}

void BackupSheet::chooseFile() {
    std::string passphrase = passphrase_->text().toStdString();
    std::string confirmation = confirmation_ ? confirmation_->text().toStdString() : std::string();
    const bool usable = !detail::BackupForm::problem(mode_ == Mode::export_, passphrase, confirmation);
    wipeString(confirmation);
    if (!usable || confirmed_) {
        wipeString(passphrase);
        return;
    }
    const std::optional<std::filesystem::path> url = choose_(this, mode_);
    if (!url) {
        // A cancelled dialog leaves the sheet as it was, passphrase included.
        wipeString(passphrase);
        return;
    }
    // Set before the callback, so a chooseFile() call made during or after it stops at the check
    // above.
    confirmed_ = true;
    if (onConfirm_) {
        // The callback gets a reference to a local that is overwritten right after it returns;
        // work that outlasts the call needs its own copy.
        onConfirm_(passphrase, *url);
    }
    wipeString(passphrase);
    wipe();
    accept();
}

void BackupSheet::wipe() {
    for (QLineEdit* input : {passphrase_, confirmation_}) {
        if (input) {
            // Clearing an input that held text emits textChanged, so refresh() runs again from
            // here.
            input->clear();
        }
    }
}

std::optional<std::filesystem::path> BackupSheet::platformDialog(QWidget* sheet, Mode mode) {
    // Both start in the home folder, as the recap's files do, never wherever the program was started from.
    const QString home = QDir::homePath();
    // With a home of /home/user, an export starts at "/home/user/" plus the proposed name, while
    // an import starts at the folder alone.
    const QString chosen =
        mode == Mode::export_
            ? QFileDialog::getSaveFileName(sheet, {}, home + "/" + qtText(detail::BackupForm::proposedFileName))
            : QFileDialog::getOpenFileName(sheet, {}, home);
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(chosen.toStdString());
}

} // namespace tw
