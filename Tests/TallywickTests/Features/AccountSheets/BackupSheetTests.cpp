// The backup sheet: the primary button follows the passphrase rule, a cancelled file dialog keeps
// the sheet as it was, a confirmed one hands over the passphrase exactly as typed, once, and the
// inputs are wiped afterwards.
#include "Features/AccountSheets/BackupSheet.hpp"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tw {
namespace {

// Each test builds a sheet with a confirm callback that records or counts the hand-over, then
// drives it through its inputs and buttons. The function given to setChooseFile answers for the
// file dialog, so a click on the primary button asks it for a path first and reaches the confirm
// callback only when a path comes back. Handed copies both values, so they can still be compared
// after the sheet has emptied its inputs.
struct Handed {
    std::string passphrase;
    std::filesystem::path url;
};

TEST(BackupSheet, exportHandsOverThePassphraseOnceAndWipesIt) {
    std::vector<Handed> handed;
    BackupSheet sheet(BackupSheet::Mode::export_, [&](const std::string& passphrase, const std::filesystem::path& url) {
        handed.push_back({passphrase, url});
    });
    // Captured by reference and empty at first, which the sheet takes as a cancelled dialog; the
    // assignment further down changes what the next click receives.
    std::optional<std::filesystem::path> answer;
    int asked = 0;
    sheet.setChooseFile([&](QWidget*, BackupSheet::Mode mode) {
        EXPECT_EQ(mode, BackupSheet::Mode::export_);
        ++asked;
        return answer;
    });
    sheet.show();
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    EXPECT_EQ(sheet.problemText(), QString());

    // The confirmation is still empty. With the leading space counted this is eight characters, so
    // only the mismatch is reported; seven characters break both rules, and then the length is
    // what the sheet names.
    sheet.passphraseInput()->setText(QStringLiteral(" 1234567"));
    EXPECT_EQ(sheet.problemText(), QStringLiteral("The two entries differ."));
    sheet.passphraseInput()->setText(QStringLiteral("1234567"));
    EXPECT_EQ(sheet.problemText(), QStringLiteral("At least 8 characters."));
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    sheet.passphraseInput()->setText(QStringLiteral(" pass phrase "));
    sheet.confirmationInput()->setText(QStringLiteral(" pass phrase "));
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());

    // A cancelled dialog changes nothing.
    sheet.primaryButton()->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.passphraseInput()->text(), QStringLiteral(" pass phrase "));

    answer = std::filesystem::path("/tmp/out/Tallywick Backup.tallywick");
    sheet.primaryButton()->click();
    // An assertion that stops the test, because the lines below read handed[0].
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].passphrase, " pass phrase ");
    EXPECT_EQ(handed[0].url, *answer);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(sheet.passphraseInput()->text(), QString());
    EXPECT_EQ(sheet.confirmationInput()->text(), QString());
    // The chooser would still return a path, but the inputs are empty now. Calling the step
    // directly, past the button, must not hand over a second, empty passphrase.
    sheet.chooseFile();
    EXPECT_EQ(handed.size(), 1u);
}

TEST(BackupSheet, importAsksOnceForAPassphraseOfEightCharacters) {
    int confirmed = 0;
    BackupSheet sheet(BackupSheet::Mode::import_,
                      [&](const std::string&, const std::filesystem::path&) { ++confirmed; });
    sheet.setChooseFile([](QWidget*, BackupSheet::Mode) { return std::optional<std::filesystem::path>("/tmp/in"); });
    EXPECT_EQ(sheet.confirmationInput(), nullptr);
    // Length is counted in characters as a reader sees them. Each thumb with its skin tone is two
    // code points and four UTF-16 units, so these seven have a QString size of 28 and are still
    // one short.
    sheet.passphraseInput()->setText(QStringLiteral("👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽"));
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    sheet.passphraseInput()->setText(
        QStringLiteral("👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽"));
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
    EXPECT_EQ(sheet.primaryButton()->text(), QStringLiteral("Choose File…"));
    sheet.primaryButton()->click();
    EXPECT_EQ(confirmed, 1);
}

TEST(BackupSheet, cancelClosesWithoutConfirmingAndWipes) {
    int confirmed = 0;
    BackupSheet sheet(BackupSheet::Mode::export_,
                      [&](const std::string&, const std::filesystem::path&) { ++confirmed; });
    sheet.show();
    sheet.passphraseInput()->setText(QStringLiteral("12345678"));
    // Closing this way takes a different path from confirming, so the wipe has to happen here too.
    sheet.reject();
    EXPECT_EQ(confirmed, 0);
    EXPECT_EQ(sheet.passphraseInput()->text(), QString());
}

} // namespace
} // namespace tw
