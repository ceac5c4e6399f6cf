// The advanced pane against a real model over temporary stores, with its desktop services recorded
// instead of run: the shortcuts, the key manager only where it is installed, a backup exported, reset and imported
// again with the guard against overlapping runs, unreadable and oversized files, the support report, the debug log on
// the clipboard, and the footprint sampler that runs only while the pane is shown.
#include "Features/Settings/AdvancedPane.hpp"

#include "DesignSystem/DateRangePicker/DateRangePicker.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "Features/AccountSheets/AddAccountSheet.hpp"
#include "Features/AccountSheets/EditAccountSheet.hpp"
#include "Features/Settings/AccountsPane.hpp"
#include "Features/Settings/AdvancedPaneModel.hpp"
#include "Features/Settings/DisplayPane.hpp"
#include "Features/Settings/ProvidersPane.hpp"
#include "Features/Settings/SettingsGroup.hpp"
#include "Features/Settings/SettingsRow.hpp"
#include "Foundation/FileManager.hpp"
#include "HostAPI/KeychainError.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Support/Model/TallywickVersion.hpp"
#include "Support/TempDirectory.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

// Exercises the advanced pane through two fixtures. AdvancedPaneBench gives it a real model and
// services that record paths, texts and counts, so a click leaves something to compare instead of
// opening a desktop window. SettingsSheets places that pane beside three others and delays the
// deletion of closed dialogs, to check that sheets reopen. Background work passes through the
// bench's dispatch: hold(true) freezes it while a busy state is inspected, then releasing and
// settling finish it. Exports and imports share this passphrase, so a file written by one can be
// opened by the other.
constexpr const char* passphrase = "correct horse battery";

// The services and model callbacks capture this object's address, so it has to stay where it was
// built. The pane is the last member and is therefore destroyed first, while the model and the
// recording fields it may still reach exist.
struct AdvancedPaneBench {
    test::ModelBench bench;
    int keyManagerOpened = 0;
    std::vector<std::filesystem::path> revealed;
    // False: the desktop has no file manager that answers and nothing could be opened.
    bool fileManagerAnswers = true;
    std::vector<std::string> copied;
    // Contains a piece shaped like a key, so the copy test can tell scrubbed text from raw text.
    std::string log = "fetched with sk-ABCDEFGHIJKLMNOP today";
    // Empty plays a file dialog that was dismissed without a choice.
    std::optional<std::filesystem::path> chosenFile;
    int resets = 0;
    int tours = 0;
    // Empty means that no measurement is available; the sampler reads the field anew at each call,
    // so a test can change it while the pane is running.
    std::optional<ProcessMetrics> sample;
    std::unique_ptr<AdvancedPane> pane;

    // Valid once the constructor has called bench.make(), which sets the pointer read here.
    AppModel& model() { return *bench.model; }

    AdvancedPane::Services services() {
        AdvancedPane::Services s;
        s.keyManagerInstalled = true;
        s.openKeyManager = [this] { ++keyManagerOpened; };
        // Answers within the call itself, so a test can read the row's text right after a click.
        // The path is recorded first, which means an unanswered reveal still counts as an attempt.
        s.reveal = [this](const std::filesystem::path& path, std::function<void(bool)> done) {
            revealed.push_back(path);
            // Calling an empty std::function would throw, so a caller that wants no answer has to
            // be allowed for.
            if (done) {
                done(fileManagerAnswers);
            }
        };
        s.copyText = [this](const std::string& text) { copied.push_back(text); };
        s.debugLog = [this] { return log; };
        s.configFile = [this] { return bench.dir / "config" / "config.json"; };
        // Ignores the parent and the mode and returns the prepared path, so no file dialog opens.
        s.chooseBackupFile = [this](QWidget*, BackupSheet::Mode) { return chosenFile; };
        return s;
    }

    explicit AdvancedPaneBench(std::function<void(AdvancedPane::Services&)> adjust = {}) {
        AppModel::Services modelServices = bench.services();
        // Has to be set before the services are moved into make(), because the model is built from
        // them.
        modelServices.sampleMetrics = [this](Date) { return sample; };
        AppModel& m = bench.make(std::move(modelServices));
        m.onReset = [this] { ++resets; };
        m.onShowOnboarding = [this] { ++tours; };
        AdvancedPane::Services s = services();
        // Changes go in after the defaults and before the pane is built, since the pane may decide
        // on its rows while it is being constructed.
        if (adjust) {
            adjust(s);
        }
        pane = std::make_unique<AdvancedPane>(m, std::move(s));
        bench.settle();
    }

    std::string help(const std::string& row) const {
        const auto* label = pane->row(row)->helpLabel();
        // isVisibleTo() asks whether the label would be visible if its row were, which works
        // although the pane is not shown in most tests. A missing or hidden label reads as an
        // empty string.
        return label && label->isVisibleTo(pane->row(row)) ? label->text().toStdString() : std::string();
    }
    // Goes straight to the pane's confirmation, skipping the sheet, and settles, so the outcome
    // can be read on return. Tests that need the busy state call confirmBackup() themselves.
    void confirm(BackupSheet::Mode mode, const std::filesystem::path& file, const std::string& phrase = passphrase) {
        pane->confirmBackup(mode, phrase, file);
        bench.settle();
    }
};

TEST(AdvancedPane, shortcutsUseTheirServicesAndNothingElse) {
    AdvancedPaneBench b;
    ASSERT_NE(b.pane->button("Keyring"), nullptr);
    EXPECT_EQ(b.pane->button("Keyring")->text().toStdString(), "Open Passwords and Keys");
    EXPECT_EQ(b.help("Keyring"), "Inspect or revoke Tallywick's items yourself.");
    b.pane->button("Keyring")->click();
    EXPECT_EQ(b.keyManagerOpened, 1);

    const std::filesystem::path config = b.bench.dir / "config" / "config.json";
    EXPECT_EQ(b.help("Config file"), config.string());
    b.pane->button("Config file")->click();
    ASSERT_EQ(b.revealed, std::vector<std::filesystem::path>{config});

    // Without a log file the help says so and Reveal stays inert.
    EXPECT_EQ(b.help("Log file"), "not available");
    b.pane->button("Log file")->click();
    // The count is still one, from the config file, so the click on the log row reached no
    // service.
    EXPECT_EQ(b.revealed.size(), 1u);

    // The pane does not switch panes itself but emits a signal, so the spy's count is the whole
    // effect of the click.
    QSignalSpy providers(b.pane.get(), &AdvancedPane::openProvidersRequested);
    b.pane->button("See every endpoint")->click();
    EXPECT_EQ(providers.count(), 1);

    b.pane->button("Welcome tour")->click();
    EXPECT_EQ(b.tours, 1);
    auto* version = qobject_cast<detail::TokenLabel*>(b.pane->row("Version")->control());
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text().toStdString(), TallywickVersion::display());
}

// Where no file manager answers, a Reveal or Show in Folder click still answers: the row says so
// and where the file is.
TEST(AdvancedPane, aRevealThatShowsNothingSaysWhereTheFileIs) {
    AdvancedPaneBench b([](AdvancedPane::Services& s) { s.logFile = "/home/me/.config/tallywick/tallywick.log"; });
    // The flag is read at the time of each reveal, so it can be changed after the pane has been
    // built.
    b.fileManagerAnswers = false;
    const std::filesystem::path config = b.bench.dir / "config" / "config.json";
    b.pane->button("Config file")->click();
    EXPECT_EQ(b.help("Config file"), "No file manager answered, so nothing opened. It is at " + config.string() + ".");
    b.pane->button("Log file")->click();
    EXPECT_EQ(b.help("Log file"),
              "No file manager answered, so nothing opened. It is at /home/me/.config/tallywick/tallywick.log.");

    // The report's own status already names its place; its Show in Folder says the same as the others.
    b.pane->button("Report for support")->click();
    b.bench.settle();
    // The third path was not asked for by a Reveal click: writing the report reveals it, after the
    // config and log files before it.
    ASSERT_EQ(b.revealed.size(), 3u);
    const std::filesystem::path report = b.revealed.back();
    // That automatic reveal went unanswered too, yet the saved sentence stands; the explicit click
    // below is what replaces it.
    EXPECT_EQ(b.help("Report for support"),
              "Saved to " + report.string() + ". Drag it into your chat or email with Tallywick support.");
    b.pane->button("Show in Folder")->click();
    EXPECT_EQ(b.help("Report for support"),
              "No file manager answered, so nothing opened. It is at " + report.string() + ".");
}

TEST(AdvancedPane, aKnownLogFileIsShownAndRevealed) {
    AdvancedPaneBench b([](AdvancedPane::Services& s) { s.logFile = "/home/me/.config/tallywick/tallywick.log"; });
    EXPECT_EQ(b.help("Log file"), "/home/me/.config/tallywick/tallywick.log");
    b.pane->button("Log file")->click();
    EXPECT_EQ(b.revealed, std::vector<std::filesystem::path>{"/home/me/.config/tallywick/tallywick.log"});
}

TEST(AdvancedPane, withoutTheKeyManagerTheRowSaysHowToInstallItAndOffersNoButton) {
    AdvancedPaneBench b([](AdvancedPane::Services& s) { s.keyManagerInstalled = false; });
    EXPECT_EQ(b.pane->button("Keyring"), nullptr);
    // The row itself remains to carry the help line; just its control is gone.
    EXPECT_EQ(b.pane->row("Keyring")->control(), nullptr);
    EXPECT_EQ(b.help("Keyring"), "Install the seahorse package to browse your keyring.");
    EXPECT_EQ(b.keyManagerOpened, 0);
}

TEST(AdvancedPane, offersNoPassForAnOwningBuildTheKeyringDoesNotHave) {
    AdvancedPaneBench b;
    EXPECT_EQ(b.pane->row("Take ownership of stored keys"), nullptr);
    // Searches the button texts as well as the row title, so the offer would be found under
    // another row too.
    for (const QPushButton* button : b.pane->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->text().contains(QStringLiteral("ownership"), Qt::CaseInsensitive))
            << button->text().toStdString();
    }
}

TEST(AdvancedPane, backupExportResetAndImportReportUnderMoveToAnotherComputer) {
    AdvancedPaneBench b;
    // The replies have to be in place before the import, since the fetch it leads to runs inside
    // the settle() in confirm().
    b.bench.serveUsage(10); // the refresh after an import fetches the accounts
    b.bench.add(ProviderID::poe, "First", "key-one");
    b.bench.add(ProviderID::poe, "Second", "key-two");
    b.model().reload();
    b.bench.settle();
    const std::filesystem::path file = b.bench.dir / "Tallywick Backup.tallywick";

    EXPECT_EQ(b.help("Move to another computer"), "Export here, import there.");
    b.confirm(BackupSheet::Mode::export_, file);
    EXPECT_EQ(b.help("Move to another computer"),
              "Exported to Tallywick Backup.tallywick in " + file.parent_path().string() + ".");

    // The status is set only after the reload and the shell's reset callback.
    int resetsSeenBeforeStatus = -1;
    // Notes the reset count at each config change. Zero means the reload came before the callback;
    // the initial -1 would remain if no change had been signalled, so the check below also catches
    // a missing reload.
    QObject::connect(&b.model(), &AppModel::configChanged, [&] { resetsSeenBeforeStatus = b.resets; });
    b.pane->reset();
    b.bench.settle();
    EXPECT_EQ(b.resets, 1);
    EXPECT_EQ(resetsSeenBeforeStatus, 0) << "reloaded before the callback";
    EXPECT_TRUE(b.model().config().accounts.empty());
    EXPECT_EQ(b.help("Move to another computer"), "Reset. Everything is cleared.");

    b.confirm(BackupSheet::Mode::import_, file, "not the passphrase");
    // A search that may match only at position 0 tests the beginning of the text: npos means the
    // status does not start with "Imported", whatever else it says.
    EXPECT_EQ(b.pane->backupStatus().value_or("").rfind("Imported", 0), std::string::npos);
    EXPECT_TRUE(b.model().config().accounts.empty());

    b.confirm(BackupSheet::Mode::import_, file);
    EXPECT_EQ(b.help("Move to another computer"), "Imported 2 account(s).");
    EXPECT_EQ(b.model().config().accounts.size(), 2u);
    // The same file again: both accounts are already present, so nothing is added and the count
    // stays at two.
    b.confirm(BackupSheet::Mode::import_, file);
    EXPECT_EQ(b.help("Move to another computer"), "Nothing new: every account in that file is already here.");
    EXPECT_EQ(b.model().config().accounts.size(), 2u);
}

// A reset whose keyring cannot delete the keys is not shown as finished: the pane names the items
// still in the keyring and where to remove them.
TEST(AdvancedPane, aResetWhoseKeyringKeepsTheKeysNamesTheItemsLeft) {
    AdvancedPaneBench b;
    const AccountConfig only = b.bench.add(ProviderID::poe, "Only", "key-one");
    b.model().reload();
    b.bench.settle();
    // Set after the account was added, so its key is in the keyring and the reset meets a failing
    // delete rather than a missing item.
    b.bench.keychain->answerEverywhere(test::KeychainOperation::delete_, test::InMemoryKeychain::notAvailable);
    b.pane->reset();
    b.bench.settle();
    // The account leaves the config even though its key could not be deleted, which is why the
    // status has to name the item left behind.
    EXPECT_TRUE(b.model().config().accounts.empty());
    EXPECT_EQ(b.help("Move to another computer"),
              "Every account was removed, but one key could not be deleted because no keyring is running: the item "
              "“Tallywick: " +
                  only.keychainReference() +
                  "” may still be in your keyring. Remove it with your desktop's keyring manager once the keyring "
                  "works again.");
}

// A restore where the keyring keeps some keys and not others says how many came in and why the
// rest did not, never "nothing new"; where it keeps none, the keyring's sentence alone.
TEST(AdvancedPane, anImportWhoseKeysTheKeyringWillNotKeepSaysSo) {
    AdvancedPaneBench b;
    b.bench.serveUsage(10);
    b.bench.add(ProviderID::poe, "First", "key-one");
    // Kept for its keychain reference, which picks out the one write that will fail later.
    const AccountConfig second = b.bench.add(ProviderID::poe, "Second", "key-two");
    b.model().reload();
    b.bench.settle();
    const std::filesystem::path file = b.bench.dir / "Tallywick Backup.tallywick";
    // The backup is taken while both keys are readable and the reset follows; the fault is set
    // after that, so it can affect the import alone.
    b.confirm(BackupSheet::Mode::export_, file);
    b.pane->reset();
    b.bench.settle();
    // The expected sentence comes from the same error and status the fake keyring is told to give,
    // so a change of wording needs no second edit here.
    const std::string noKeyring = KeychainError::unexpectedStatus(test::InMemoryKeychain::notAvailable).what();

    // Applies to writes under Second's reference alone, so First is restored. One added and one
    // not stored make the "1 of 2" in the sentence below.
    b.bench.keychain->answer(test::KeychainOperation::write, second.keychainReference(),
                             test::InMemoryKeychain::notAvailable);
    b.confirm(BackupSheet::Mode::import_, file);
    EXPECT_EQ(b.help("Move to another computer"), "1 of 2 accounts imported. 1 could not store its keys: " + noKeyring);
    ASSERT_EQ(b.model().config().accounts.size(), 1u);
    EXPECT_EQ(b.model().config().accounts[0].label, "First");

    // Only Second is new now, and its key still cannot be stored.
    b.confirm(BackupSheet::Mode::import_, file);
    // First is already present, so this run adds none and fails to store one; with nothing
    // imported there is no count to report, and the keyring's sentence stands alone.
    EXPECT_EQ(b.help("Move to another computer"), noKeyring);
    EXPECT_EQ(b.model().config().accounts.size(), 1u);
}

TEST(AdvancedPane, unreadableAndOversizedBackupFilesAreRefusedWithASentence) {
    AdvancedPaneBench b;
    b.confirm(BackupSheet::Mode::import_, b.bench.dir / "missing.tallywick");
    EXPECT_EQ(b.help("Move to another computer"), "Could not read missing.tallywick: No such file or directory.");

    // A directory exists, unlike the missing file above, so it fails for another reason, and the
    // sentence has to carry that reason.
    b.confirm(BackupSheet::Mode::import_, b.bench.dir.path());
    EXPECT_EQ(b.help("Move to another computer"),
              "Could not read " + b.bench.dir.path().filename().string() + ": Is a directory.");

    const std::filesystem::path huge = b.bench.dir / "huge.tallywick";
    // 16 * 1024 * 1024 + 10 is 16,777,226 bytes. The content is a run of opening braces, so it
    // would be no backup at a smaller size either.
    test::writeFile(huge, std::string(16 * 1024 * 1024 + 10, '{'));
    b.confirm(BackupSheet::Mode::import_, huge);
    EXPECT_EQ(b.help("Move to another computer"), "That file is not a Tallywick backup.");
    EXPECT_TRUE(b.model().config().accounts.empty());
}

TEST(AdvancedPane, oneBackupActionAtATime) {
    AdvancedPaneBench b;
    const std::filesystem::path file = b.bench.dir / "backup.tallywick";
    // Exported with no accounts, which still gives the import a readable file. Importing it adds
    // zero accounts and so ends in the "Nothing new" sentence.
    b.confirm(BackupSheet::Mode::export_, file);
    b.bench.dispatch->hold(true);
    // Called directly because confirm() would settle, and the pane must stay busy for the checks
    // that follow.
    b.pane->confirmBackup(BackupSheet::Mode::import_, passphrase, file);
    EXPECT_TRUE(b.pane->isBackupBusy());
    for (const char* title : {"Export…", "Import…", "Reset Tallywick"}) {
        EXPECT_FALSE(b.pane->button(title)->isEnabled()) << title;
    }
    // A second import and a reset started meanwhile are refused, not queued.
    b.pane->confirmBackup(BackupSheet::Mode::import_, passphrase, file);
    b.pane->reset();
    b.bench.dispatch->hold(false);
    b.bench.dispatch->releaseHeld();
    b.bench.settle();
    // Had the reset been queued rather than refused, settling would have run it and raised the
    // count to one.
    EXPECT_EQ(b.resets, 0);
    EXPECT_FALSE(b.pane->isBackupBusy());
    EXPECT_TRUE(b.pane->button("Import…")->isEnabled());
    // The status is that of the first import; the refused requests left no message over it.
    EXPECT_EQ(b.help("Move to another computer"), "Nothing new: every account in that file is already here.");
}

TEST(AdvancedPane, backupSheetHandsItsFileToTheConfirmation) {
    AdvancedPaneBench b;
    // Set before the sheet opens, so the choice is ready whenever the sheet asks for it.
    b.chosenFile = b.bench.dir / "chosen.tallywick";
    b.pane->button("Export…")->click();
    BackupSheet* sheet = b.pane->backupSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->mode(), BackupSheet::Mode::export_);
    sheet->passphraseInput()->setText(QString::fromUtf8(passphrase));
    // Exporting asks for the phrase twice, and both fields get the same text here.
    sheet->confirmationInput()->setText(QString::fromUtf8(passphrase));
    sheet->primaryButton()->click();
    b.bench.settle();
    EXPECT_EQ(b.help("Move to another computer"),
              "Exported to chosen.tallywick in " + b.chosenFile->parent_path().string() + ".");
    EXPECT_TRUE(std::filesystem::exists(*b.chosenFile));
}

TEST(AdvancedPane, resetAsksFirstAndCancelChangesNothing) {
    AdvancedPaneBench b;
    b.bench.add(ProviderID::poe, "Kept", "key");
    b.model().reload();
    b.bench.settle();
    b.pane->button("Reset Tallywick")->click();
    Alert* box = b.pane->resetConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle().toStdString(), "Reset Tallywick?");
    QPushButton* cancel = nullptr;
    QPushButton* confirm = nullptr;
    // Sorts the buttons by title: "Cancel" goes to one pointer and another title to the other,
    // without relying on their order in the box.
    for (QAbstractButton* button : box->buttons()) {
        (button->text() == QStringLiteral("Cancel") ? cancel : confirm) = qobject_cast<QPushButton*>(button);
    }
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(confirm, nullptr);
    // The destructive role marks the confirming button as the one that loses data.
    EXPECT_EQ(box->buttonRole(confirm), Alert::Role::destructive);
    cancel->click();
    b.bench.settle();
    EXPECT_EQ(b.model().config().accounts.size(), 1u);
    EXPECT_EQ(b.resets, 0);
}

TEST(AdvancedPane, supportReportIsBusyUntilWrittenThenRevealed) {
    AdvancedPaneBench b;
    // isHidden() reads the button's own flag, which is meaningful even though the pane itself has
    // not been shown.
    EXPECT_TRUE(b.pane->button("Show in Folder")->isHidden()) << "nothing to show before a report";
    b.bench.dispatch->hold(true);
    b.pane->button("Report for support")->click();
    // The lookup still succeeds while the button's text reads "Working…", so the row title serves
    // as its name here and not the changing label.
    QPushButton* button = b.pane->button("Report for support");
    EXPECT_EQ(button->text().toStdString(), "Working…");
    EXPECT_FALSE(button->isEnabled());
    b.bench.dispatch->hold(false);
    b.bench.dispatch->releaseHeld();
    b.bench.settle();
    EXPECT_EQ(button->text().toStdString(), "Export");
    // One path already, without a click on Show in Folder: finishing the report reveals it.
    ASSERT_EQ(b.revealed.size(), 1u);
    const std::filesystem::path report = b.revealed[0];
    EXPECT_TRUE(report.is_absolute());
    EXPECT_TRUE(std::filesystem::exists(report));
    EXPECT_EQ(b.help("Report for support"),
              "Saved to " + report.string() + ". Drag it into your chat or email with Tallywick support.");

    // The status offers the report's folder again, for as long as it stands.
    QPushButton* folder = b.pane->button("Show in Folder");
    ASSERT_NE(folder, nullptr);
    EXPECT_FALSE(folder->isHidden());
    folder->click();
    // The same report twice, once from the automatic reveal and once from the click.
    EXPECT_EQ(b.revealed, (std::vector<std::filesystem::path>{report, report}));
}

TEST(AdvancedPane, copyPutsTheScrubbedLogOnTheClipboardEachTime) {
    AdvancedPaneBench b;
    QPushButton* copy = b.pane->button("Debug log");
    EXPECT_EQ(copy->text().toStdString(), "Copy");
    copy->click();
    // The second click comes while the label may already read "Copied"; it must copy again, which
    // the two entries below confirm.
    copy->click();
    EXPECT_EQ(copy->text().toStdString(), "Copied");
    // The log service returned the text with the key in it and the copy service received it
    // redacted, so the scrubbing happens between the two.
    EXPECT_EQ(b.copied, (std::vector<std::string>{"fetched with <redacted> today", "fetched with <redacted> today"}));
}

TEST(AdvancedPane, footprintIsSampledOnlyWhileThePaneIsShown) {
    AdvancedPaneBench b;
    // 150 times 1,048,576 bytes is shown as "150 MB", and 12.34 is rounded to one decimal as
    // "12.3%".
    b.sample = ProcessMetrics{150ull * 1048576, 12.34, 9};
    EXPECT_FALSE(b.pane->footprintGroup()->isVisibleTo(b.pane.get())) << "no sample yet: seven groups";

    b.pane->show();
    // Delivers the show event. The clock has not advanced, so the figures that appear come from a
    // sample taken at once and not from a timer.
    QApplication::processEvents();
    EXPECT_TRUE(b.pane->footprintGroup()->isVisibleTo(b.pane.get()));
    // Looks the label up again at each call, so it reads the current text even if the row's
    // control were replaced.
    auto figure = [&](const char* row) {
        return qobject_cast<QLabel*>(b.pane->row(row)->control())->text().toStdString();
    };
    EXPECT_EQ(figure("Memory"), "150 MB");
    EXPECT_EQ(figure("Processor"), "12.3%");
    EXPECT_EQ(figure("Threads"), "9");

    b.sample->threadCount = 10;
    b.bench.advance(2);
    EXPECT_EQ(figure("Threads"), "10");

    b.pane->hide();
    QApplication::processEvents();
    b.sample->threadCount = 11;
    // Advancing by 2 was enough for a new sample above, so a sampler still running would show 11
    // after 10.
    b.bench.advance(10);
    EXPECT_EQ(figure("Threads"), "10") << "no sampling while hidden; the last figures stay";
    // Hiding the pane stops the sampling but does not discard the model's last figures.
    EXPECT_TRUE(b.model().selfMetrics().has_value());

    b.pane->show();
    QApplication::processEvents();
    EXPECT_EQ(figure("Threads"), "11") << "an immediate sample on return";
}

// Every way a sheet or question can be left. "done" and "failed run" are the ones that start work.
enum class WayOut { cancel, escape, closeButton, done, failedRun };

// Gives SCOPED_TRACE a readable label. The switch has no default, so a compiler that checks enum
// switches can point out a new value without a name; the return after it covers values outside the
// enum.
const char* name(WayOut way) {
    switch (way) {
    case WayOut::cancel:
        return "Cancel";
    case WayOut::escape:
        return "Escape";
    case WayOut::closeButton:
        return "the window's close button";
    case WayOut::done:
        return "done";
    case WayOut::failedRun:
        return "a failed run";
    }
    return "";
}

// Searches the whole tree below the sheet, since buttons may sit inside nested containers, and
// returns the first exact match or null.
QPushButton* buttonTitled(const QWidget* sheet, const QString& title) {
    for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

// Leaves `sheet` the way a user does: a click, a key, or the close request the window manager sends.
void leave(QDialog* sheet, WayOut way) {
    switch (way) {
    case WayOut::cancel:
        // An ASSERT in a helper leaves just that helper, not the calling test; here it prevents
        // the click on a null pointer in the next step.
        ASSERT_NE(buttonTitled(sheet, QStringLiteral("Cancel")), nullptr);
        buttonTitled(sheet, QStringLiteral("Cancel"))->click();
        break;
    case WayOut::escape:
        // A real key press goes to the widget with focus and passes up to the dialog if it is not
        // used there. Without a focus widget the dialog gets it directly.
        QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet, Qt::Key_Escape);
        break;
    case WayOut::closeButton: {
        // The native window exists only once the dialog has been shown, and it is where a close
        // request from the window manager arrives.
        ASSERT_NE(sheet->windowHandle(), nullptr);
        QCloseEvent close;
        // sendEvent() delivers before it returns, so an event on the stack is fine here.
        QCoreApplication::sendEvent(sheet->windowHandle(), &close);
        break;
    }
    case WayOut::done:
    case WayOut::failedRun:
        // These two need a filled-in sheet or a confirmed question, which the caller handles;
        // reaching this branch is a mistake in the test.
        FAIL() << "not a way out of this sheet";
    }
}

// A closed dialog is hidden and loses its window at once, but it is deleted only when control gets
// back to the event loop that closed it. This holds every such deletion back for as long as it
// lives, so that each closed sheet lingers the way it does whenever that return is late.
class HeldDeletions final : public QObject {
public:
    // A filter on the application object sees an event before the object it is meant for, so
    // dialogs created later are covered without being registered.
    HeldDeletions() { QCoreApplication::instance()->installEventFilter(this); }
    ~HeldDeletions() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning true swallows the event, and it is not sent again later; the dialog then lives
        // until its parent is destroyed. Other events, and deferred deletions of objects that are
        // not dialogs, pass through.
        return event->type() == QEvent::DeferredDelete && qobject_cast<QDialog*>(watched) != nullptr;
    }
};

// The settings window's panes in one window, as the app shows them one at a time, over a real model.
// Closed sheets are not deleted until the window goes: one that was closed must not count as open.
struct SettingsSheets {
    // Declared first and so destroyed last, which keeps the model alive for the panes in the
    // window.
    AdvancedPaneBench advanced;
    HeldDeletions held;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // These four are borrowed pointers; the window owns the panes and deletes them.
    AccountsPane* accounts = nullptr;
    ProvidersPane* providers = nullptr;
    DisplayPane* display = nullptr;
    AdvancedPane* pane = nullptr;

    SettingsSheets() {
        test::ModelBench& bench = advanced.bench;
        bench.serveUsage(50);
        // Gives the edit sheet and the removal question an account to work on.
        bench.add(ProviderID::poe, "Kept", "key-kept");
        advanced.model().reload();
        bench.settle();
        auto* column = new QVBoxLayout(window.get());
        accounts = new AccountsPane(advanced.model(), window.get());
        providers = new ProvidersPane(
            advanced.model(), ProviderManifest::all(), [](const std::string&) {},
            [](AppModel& model, ProviderID provider, QWidget* parent) -> QDialog* {
                // The parent passed in owns the new sheet, so the provider pane's factory returns
                // a plain pointer.
                return new AddAccountSheet(model, provider, parent);
            },
            window.get());
        display = new DisplayPane(
            advanced.model(), [](bool) {}, window.get());
        // The pane under test keeps the bench's services, so no platform dialog ever opens.
        advanced.pane->setParent(window.get());
        // release() hands ownership to the window after setParent(). Without it the window and the
        // unique_ptr would both delete the pane. From here on advanced.pane is null, so help() and
        // confirm() of the bench cannot be used; tests go through pane.
        pane = advanced.pane.release();
        for (QWidget* each : std::initializer_list<QWidget*>{accounts, providers, display, pane}) {
            column->addWidget(each);
        }
        // Tall enough to give the four stacked panes room at the same time.
        window->resize(780, 2400);
        window->show();
        bench.settle();
    }
    // Takes the window down while the model and the event filter still exist. A direct delete
    // posts no deferred deletion, so the filter does not hold it back.
    ~SettingsSheets() { window.reset(); }

    void settle() { advanced.bench.settle(); }
    // Takes the first account, so it may be called only while the list is not empty.
    AccountState kept() { return advanced.model().states().front(); }
};

// The sheet on screen: shown, and a window of its own.
void expectOnScreen(const QDialog* sheet, const char* what) {
    // Stops here on a null sheet, before the checks below would dereference it; the null test on
    // the window handle does the same for the last line.
    ASSERT_NE(sheet, nullptr) << what << " opened nothing";
    EXPECT_TRUE(sheet->isVisible()) << what;
    EXPECT_TRUE(sheet->isWindow()) << what;
    ASSERT_NE(sheet->windowHandle(), nullptr) << what;
    // The widget's own flag can be set without a window on screen, so the native window is asked
    // separately.
    EXPECT_TRUE(sheet->windowHandle()->isVisible()) << what;
}

TEST(AdvancedPane, backupSheetsOpenAfterEveryWayOut) {
    SettingsSheets s;
    const std::filesystem::path file = s.advanced.bench.dir / "Tallywick Backup.tallywick";
    // The folder does not exist, so an export cannot create the file and an import cannot find it;
    // one path makes both modes fail.
    const std::filesystem::path nowhere = s.advanced.bench.dir / "no such folder" / "backup.tallywick";
    const std::vector<WayOut> plainWays = {WayOut::cancel, WayOut::escape, WayOut::closeButton};

    // The account sheets and questions of the other panes.
    for (const WayOut way : plainWays) {
        SCOPED_TRACE(name(way));
        // From the second pass on, the sheets closed earlier still exist as objects, so opening
        // works only if the pane does not mistake a closed sheet for an open one.
        s.accounts->openAdd();
        expectOnScreen(s.accounts->addSheet(), "add account");
        leave(s.accounts->addSheet(), way);
        s.settle();
        s.accounts->openEdit(s.kept());
        expectOnScreen(s.accounts->editSheet(), "edit account");
        leave(s.accounts->editSheet(), way);
        s.settle();
        s.accounts->askToRemove(s.kept());
        expectOnScreen(s.accounts->removalBox(), "remove account");
        leave(s.accounts->removalBox(), way);
        s.settle();
        s.providers->add(ProviderID::poe);
        expectOnScreen(s.providers->addSheet(), "add from the providers");
        leave(s.providers->addSheet(), way);
        s.settle();
        s.display->showRangePicker();
        expectOnScreen(s.display->rangeSheet(), "custom range");
        // The picker supplies its own Cancel button, reached through its accessor; Escape and the
        // close request are handled by the dialog around it and go through leave().
        if (way == WayOut::cancel) {
            s.display->rangeSheet()->findChild<DateRangePicker*>()->cancelButton()->click();
        } else {
            leave(s.display->rangeSheet(), way);
        }
        s.settle();
    }
    EXPECT_EQ(s.advanced.model().config().accounts.size(), 1u) << "no way out removed the account";

    // The backup sheets and the reset question, each by every way out; done and failing runs included.
    const auto openSheet = [&](BackupSheet::Mode mode) {
        s.pane->button(mode == BackupSheet::Mode::export_ ? "Export…" : "Import…")->click();
        return s.pane->backupSheet();
    };
    const auto runSheet = [&](BackupSheet* sheet, const std::filesystem::path& to) {
        // Has to precede the click on the primary button, which starts the run with the chosen
        // file.
        s.advanced.chosenFile = to;
        sheet->passphraseInput()->setText(QString::fromUtf8(passphrase));
        // The field is absent where the phrase is not asked for twice, so the pointer is checked
        // first.
        if (sheet->confirmationInput()) {
            sheet->confirmationInput()->setText(QString::fromUtf8(passphrase));
        }
        sheet->primaryButton()->click();
        s.settle();
    };
    // The "done" pass ends in a completed reset that empties the account list, so kept() must not
    // be called from there on.
    for (const WayOut way : {WayOut::cancel, WayOut::escape, WayOut::closeButton, WayOut::done, WayOut::failedRun}) {
        SCOPED_TRACE(name(way));
        // Export comes first, so that in the "done" pass the import reads the file that was just
        // written.
        for (const BackupSheet::Mode mode : {BackupSheet::Mode::export_, BackupSheet::Mode::import_}) {
            BackupSheet* sheet = openSheet(mode);
            expectOnScreen(sheet, mode == BackupSheet::Mode::export_ ? "Export…" : "Import…");
            if (way == WayOut::done) {
                runSheet(sheet, file);
            } else if (way == WayOut::failedRun) {
                runSheet(sheet, nowhere);
                // Looks for the system's reason inside the status rather than comparing the whole
                // text, because the two modes word the rest in their own way.
                EXPECT_NE(s.pane->backupStatus().value_or("").find("No such file or directory"), std::string::npos)
                    << s.pane->backupStatus().value_or("");
            } else {
                leave(sheet, way);
                s.settle();
            }
            // The closed dialog still exists here, so this has to come from its state and not from
            // whether the object is gone.
            EXPECT_FALSE(s.pane->isBackupSheetOpen());
            EXPECT_FALSE(s.pane->isBackupBusy());
        }

        s.pane->button("Reset Tallywick")->click();
        Alert* question = s.pane->resetConfirmation();
        expectOnScreen(question, "Reset…");
        if (way == WayOut::done || way == WayOut::failedRun) {
            // A reset whose store cannot be written fails at once and says why.
            std::optional<detail::FileFaults::ScopedFailure> failing;
            // Held in an optional so that the fault is in force for this pass alone; it lasts
            // through the click and the settling and ends with the block.
            if (way == WayOut::failedRun) {
                failing.emplace(detail::FileFaults::Stage::open);
            }
            buttonTitled(question, QStringLiteral("Reset"))->click();
            s.settle();
            if (failing) {
                // Proves that the injected fault was reached. Without it, a status that differs
                // for some other reason would pass the next check.
                EXPECT_TRUE(failing->fired());
                EXPECT_NE(s.pane->backupStatus(),
                          std::optional<std::string>(std::string(AdvancedPaneModel::resetDone)));
            } else {
                EXPECT_EQ(s.pane->backupStatus(),
                          std::optional<std::string>(std::string(AdvancedPaneModel::resetDone)));
            }
        } else {
            leave(question, way);
            s.settle();
        }
        EXPECT_FALSE(s.pane->isResetConfirmationOpen());
        EXPECT_FALSE(s.pane->isBackupBusy());
    }

    // After all of that, each of the three still opens a window, and a second click while one is up
    // opens no second one.
    for (const char* title : {"Export…", "Import…"}) {
        SCOPED_TRACE(title);
        ASSERT_TRUE(s.pane->button(title)->isEnabled());
        s.pane->button(title)->click();
        BackupSheet* sheet = s.pane->backupSheet();
        expectOnScreen(sheet, title);
        // Asks for Export even while the Import sheet is up: an open sheet wins whatever its mode,
        // and the same pointer comes back.
        s.pane->showBackupSheet(BackupSheet::Mode::export_);
        EXPECT_EQ(s.pane->backupSheet(), sheet);
        leave(sheet, WayOut::cancel);
        s.settle();
    }
    ASSERT_TRUE(s.pane->button("Reset Tallywick")->isEnabled());
    s.pane->button("Reset Tallywick")->click();
    Alert* question = s.pane->resetConfirmation();
    expectOnScreen(question, "Reset…");
    // Asks again without going through the button; the question already open must be kept rather
    // than replaced.
    s.pane->askToReset();
    EXPECT_EQ(s.pane->resetConfirmation(), question);
    leave(question, WayOut::cancel);
    s.settle();
}

} // namespace
} // namespace tw
