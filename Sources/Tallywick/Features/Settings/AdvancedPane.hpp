// The advanced section of the settings window: where keys live and what is contacted, the keyring
// and configuration-file shortcuts, the sample-data switch, encrypted backups and the reset, the
// support report and the debug log, the program's own footprint while the pane is on screen, and the
// welcome tour. The core's pass that re-owns stored keys is not offered: keyring items here have no
// owning build. It changes nothing itself: each
// action calls the model, the coordinator it holds or a desktop service, and shows its outcome as
// the help line of the row that started it.
#pragma once

#include "DesignSystem/Alert.hpp"
#include "DesignSystem/SheetSlot.hpp"
#include "Features/AccountSheets/BackupSheet.hpp"

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

class QPushButton;
class QVBoxLayout;

namespace tw {

class AppModel;
class SettingsGroup;
class SettingsRow;
namespace detail {
class TokenLabel;
} // namespace detail

class AdvancedPane : public QWidget {
    Q_OBJECT

public:
    // The desktop services the pane uses; tests replace them so nothing real is opened or copied.
    struct Services {
        // Whether the desktop's key manager (Passwords and Keys) is installed, and what opens it.
        bool keyManagerInstalled = false;
        std::function<void()> openKeyManager;
        // Shows a file in the file manager (or opens the folder that holds it); never opens or runs it.
        // `done` learns whether anything was shown, so a click is never met with silence.
        std::function<void(const std::filesystem::path&, std::function<void(bool shown)> done)> reveal;
        std::function<void(const std::string&)> copyText;
        std::function<std::string()> debugLog;
        std::optional<std::filesystem::path> logFile;
        // Decides the configuration file's place.
        std::function<std::filesystem::path()> configFile;
        // Chooses the backup file; the platform's dialog when empty.
        BackupSheet::ChooseFile chooseBackupFile;
    };
    static Services defaultServices();

    explicit AdvancedPane(AppModel& model, QWidget* parent = nullptr);
    AdvancedPane(AppModel& model, Services services, QWidget* parent = nullptr);
    ~AdvancedPane() override;

    // The state the rows show.
    bool isExporting() const { return exporting_; }
    bool isBackupBusy() const { return backupBusy_; }
    // Whether the backup sheet or the reset question is on screen now. A sheet that was closed by any
    // way (its buttons, Escape, the window's close button) no longer counts, even before it is gone.
    bool isBackupSheetOpen() const { return backupSheet_.shown() != nullptr; }
    bool isResetConfirmationOpen() const { return resetBox_.shown() != nullptr; }
    bool copiedLog() const { return copiedLog_; }
    const std::optional<std::string>& backupStatus() const { return backupStatus_; }
    const std::optional<std::string>& exportStatus() const { return exportStatus_; }

    // The rows by title, and the buttons by the title of their row ("Export…", "Import…" and "Show in
    // Folder" by their own), for tests and the gallery; null when absent.
    SettingsRow* row(const std::string& title) const;
    QPushButton* button(const std::string& title) const;
    SettingsGroup* footprintGroup() const { return footprint_; }
    // The sheet and the question while they are open; null otherwise.
    BackupSheet* backupSheet() const { return backupSheet_.shown(); }
    Alert* resetConfirmation() const { return resetBox_.shown(); }

    // The actions, as the buttons start them.
    void showBackupSheet(BackupSheet::Mode mode);
    void confirmBackup(BackupSheet::Mode mode, const std::string& passphrase, const std::filesystem::path& url);
    void askToReset();
    void reset();
    void exportReport();
    void copyDebugLog();
    // For previews: shows outcomes as if those actions had just reported them (a report written to
    // `report`).
    void showStatuses(std::optional<std::string> backup, std::optional<std::filesystem::path> report);

Q_SIGNALS:
    // "Open Providers": the settings window switches to the providers section.
    void openProvidersRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPushButton* makeButton(const std::string& title, const std::string& otherTitle = {});
    // Reveals `path`; when nothing could be shown, the row titled `row` says where the file is.
    void reveal(const std::filesystem::path& path, const std::string& row);
    SettingsRow* addRow(SettingsGroup* group, const std::string& title, const std::optional<std::string>& help,
                        bool divider, QWidget* control);
    void buildGroups();
    void buildKeyGroups(QVBoxLayout* stack);
    void buildMaintenanceGroups(QVBoxLayout* stack);
    void importBackup(const std::string& passphrase, const std::filesystem::path& url);
    void refresh();
    void refreshFootprint();
    // Ends the backup run in flight with `status` as the row's sentence.
    void finishBackupRun(std::optional<std::string> status);

    AppModel& model_;
    Services services_;

    bool copiedLog_ = false;
    bool exporting_ = false;
    std::optional<std::string> exportStatus_;
    // The report last written, which "Show in Folder" shows.
    std::optional<std::filesystem::path> lastReport_;
    std::optional<BackupSheet::Mode> backupMode_;
    // One export, import or reset at a time: two imports of one file must not both add its accounts.
    bool backupBusy_ = false;
    std::optional<std::string> backupStatus_;

    std::map<std::string, SettingsRow*> rows_;
    std::map<std::string, QPushButton*> buttons_;
    SettingsGroup* footprint_ = nullptr;
    std::vector<detail::TokenLabel*> figures_;
    SheetSlot<BackupSheet> backupSheet_;
    SheetSlot<Alert> resetBox_;
};

} // namespace tw
