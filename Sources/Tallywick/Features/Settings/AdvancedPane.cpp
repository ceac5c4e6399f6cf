// The advanced pane's groups, rows and actions.
#include "Features/Settings/AdvancedPane.hpp"

#include "AppKit/Pasteboard.hpp"
#include "AppKit/Workspace.hpp"
#include "Config/ConfigBackup.hpp"
#include "Config/ConfigStore.hpp"
#include "DesignSystem/GlassButton.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/Settings/AdvancedPaneModel.hpp"
#include "Features/Settings/PaneScroll.hpp"
#include "Features/Settings/SampleDataGroup.hpp"
#include "Features/Settings/SettingsGroup.hpp"
#include "Features/Settings/SettingsRow.hpp"
#include "Foundation/Environment.hpp"
#include "Foundation/ProcessLauncher.hpp"
#include "Foundation/SmallFile.hpp"
#include "HostAPI/Redaction.hpp"
#include "MacLogger.hpp"
#include "Model/AppModel.hpp"
#include "Support/Model/TallywickVersion.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <system_error>

namespace tw {

namespace {

using Model = AdvancedPaneModel;

// The footnote is copied into a string of its own, and an absent one stays absent, so the group
// can tell "no footnote" apart from text.
std::optional<std::string> footnoteOf(const Model::Group& group) {
    return group.footnote ? std::optional<std::string>(std::string(*group.footnote)) : std::nullopt;
}

SettingsGroup* makeGroup(const Model::Group& group, QWidget* parent) {
    return new SettingsGroup(std::string(group.title), footnoteOf(group), parent);
}

// The backup file's bytes, read up to one byte past the largest backup, so that a larger file is
// refused by the backup reader without being read whole. Throws with the reason when it cannot.
std::string readBackupFile(const std::filesystem::path& url) {
    // Opening does not throw here; a failure is kept in error() and turned into an exception
    // below, where both failed opens and failed reads are handled.
    detail::SmallFile file = detail::SmallFile::open(url);
    std::optional<std::string> bytes;
    if (file.error() == 0) {
        // If the limit were 1000 bytes, a file of 1500 would give 1001: enough for the reader to
        // see that it is over the limit.
        bytes = file.read(detail::maximumBackupFileBytes + 1);
    }
    if (!bytes) {
        // When the bytes are missing but no error number was recorded, a general input/output
        // error supplies the wording.
        const std::string reason = std::generic_category().message(file.error() != 0 ? file.error() : EIO);
        // The sentence names only the file, not the folders above it, and it ends up as the backup
        // row's status.
        throw UnknownError("Could not read " + url.filename().string() + ": " + reason + ".");
    }
    return std::move(*bytes);
}

} // namespace

// Wires the pane to the real desktop. The other constructor takes any Services, so the pane itself
// never calls these facilities directly for such work and can be run with substitutes.
AdvancedPane::Services AdvancedPane::defaultServices() {
    Services services;
    // The desktop's key manager, Passwords and Keys, started directly and never through a shell. The
    // pane offers it only when it is installed.
    const std::string manager = QStandardPaths::findExecutable(QStringLiteral("seahorse")).toStdString();
    services.keyManagerInstalled = !manager.empty();
    // The path is captured by value because the function outlives this call.
    services.openKeyManager = [manager] {
        if (!manager.empty()) {
            launchDetached(manager, {});
        }
    };
    services.reveal = [](const std::filesystem::path& path, std::function<void(bool)> done) {
        Workspace().activateFileViewerSelecting(path.string(), [done = std::move(done)](Workspace::Outcome outcome) {
            // Callers may pass an empty function when they do not care about the answer, as
            // exportReport() does.
            if (done) {
                done(Workspace::showedSomething(outcome));
            }
        });
    };
    services.copyText = [](const std::string& text) { Pasteboard::setString(text); };
    services.debugLog = [] { return MacLogger::shared().debugLog(); };
    const std::filesystem::path& log = MacLogger::shared().logFilePath();
    // An empty path leaves logFile unset, which is how the rest of the pane knows there is no log
    // file to name or reveal.
    if (!log.empty()) {
        services.logFile = log;
    }
    // A function and not a stored path: the environment is consulted on each call.
    services.configFile = [] { return ConfigStore::defaultFileURL(processEnvironment()); };
    return services;
}

AdvancedPane::AdvancedPane(AppModel& model, QWidget* parent)
    : AdvancedPane(model, defaultServices(), parent) {}

// The order matters: services_ must be in place before buildGroups(), which reads it to decide on
// buttons and help texts, and refresh() needs the rows and buttons that buildGroups() registers.
AdvancedPane::AdvancedPane(AppModel& model, Services services, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , services_(std::move(services)) {
    buildGroups();
    connect(&model_, &AppModel::selfMetricsChanged, this, &AdvancedPane::refreshFootprint);
    refresh();
    refreshFootprint();
}

// The open sheet and alert are children and go with the pane; a task still under way finds the
// pane gone through its guarded pointer and writes nothing.
AdvancedPane::~AdvancedPane() = default;

// Measures the button under both of its labels and fixes the larger width as the minimum, so the
// row does not shift when the label changes. Labels needing 60 and 72 pixels give 84 with the 12
// of extra room.
QPushButton* AdvancedPane::makeButton(const std::string& title, const std::string& otherTitle) {
    auto* button = new QPushButton(QString::fromStdString(otherTitle));
    button->setAutoDefault(false);
    glassButton(*button, false);
    // The font is set before the measuring, since the width depends on it.
    QFont font = button->font();
    font.setPixelSize(12);
    button->setFont(font);
    // Room around the label, and the same width whichever of its two labels it shows.
    const int other = button->sizeHint().width();
    button->setText(QString::fromStdString(title));
    button->setMinimumWidth(std::max(other, button->sizeHint().width()) + 12);
    return button;
}

// Adds the row and registers it under its title, which refresh(), reveal() and the lookups use as
// the key. Titles must therefore be unique across the pane, or the later row replaces the earlier
// one in the map.
SettingsRow* AdvancedPane::addRow(SettingsGroup* group, const std::string& title,
                                  const std::optional<std::string>& help, bool divider, QWidget* control) {
    auto* row = new SettingsRow(title, help, divider, control);
    rows_[title] = row;
    // A lone button is filed under the row's title, not its own label, because several buttons
    // read "Reveal". A control that is a plain widget holding two buttons is not caught here, so
    // its builder registers them itself.
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        buttons_[title] = button;
    }
    group->addRow(row);
    return row;
}

// The order of these calls is the order of the groups from top to bottom.
void AdvancedPane::buildGroups() {
    const detail::PaneScroll scroll = detail::makePaneScroll(this);
    buildKeyGroups(scroll.stack);
    buildMaintenanceGroups(scroll.stack);
    detail::finish(scroll);
}

void AdvancedPane::buildKeyGroups(QVBoxLayout* stack) {
    SettingsGroup* keys = makeGroup(Model::keysGroup, this);
    // Without the key manager the row says how to get it instead of offering a button that does nothing.
    QPushButton* keyManager = nullptr;
    if (services_.keyManagerInstalled) {
        keyManager = makeButton(std::string(Model::keyManagerButton));
        connect(keyManager, &QPushButton::clicked, this, [this] {
            if (services_.openKeyManager) {
                services_.openKeyManager();
            }
        });
    }
    // keyManager is still null when the manager is not installed, and the row is then made without
    // a control.
    addRow(keys, std::string(Model::keyringRow), Model::keyringRowHelp(services_.keyManagerInstalled), true,
           keyManager);
    QPushButton* revealConfig = makeButton("Reveal");
    connect(revealConfig, &QPushButton::clicked, this, [this] {
        if (services_.configFile) {
            // The path is asked for again at the click. The name passed along must equal the row's
            // title, because reveal() uses it to find the row that shows a failure.
            reveal(services_.configFile(), "Config file");
        }
    });
    addRow(keys, "Config file",
           services_.configFile ? std::optional<std::string>(services_.configFile().string()) : std::nullopt, false,
           revealConfig);
    stack->addWidget(keys);

    SettingsGroup* contacted = makeGroup(Model::contactedGroup, this);
    QPushButton* providers = makeButton("Open Providers");
    // The pane does not switch sections itself; it passes the click on as a signal.
    connect(providers, &QPushButton::clicked, this, &AdvancedPane::openProvidersRequested);
    addRow(contacted, "See every endpoint", std::string(Model::endpointsHelp), false, providers);
    stack->addWidget(contacted);

    stack->addWidget(new SampleDataGroup(model_, this));
}

void AdvancedPane::buildMaintenanceGroups(QVBoxLayout* stack) {
    SettingsGroup* backup = makeGroup(Model::backupGroup, this);
    auto* pair = new QWidget;
    auto* pairLayout = new QHBoxLayout(pair);
    pairLayout->setContentsMargins(0, 0, 0, 0);
    pairLayout->setSpacing(8);
    for (const auto& [title, mode] :
         {std::pair{"Export…", BackupSheet::Mode::export_}, std::pair{"Import…", BackupSheet::Mode::import_}}) {
        QPushButton* button = makeButton(title);
        connect(button, &QPushButton::clicked, this, [this, mode] { showBackupSheet(mode); });
        // Registered by hand, since addRow() sees only the surrounding widget; refresh() looks
        // both buttons up and would throw if they were missing.
        buttons_[title] = button;
        pairLayout->addWidget(button);
    }
    addRow(backup, std::string(Model::backupRow), std::string(Model::backupHelp), true, pair);
    QPushButton* reset = makeButton("Reset…");
    connect(reset, &QPushButton::clicked, this, &AdvancedPane::askToReset);
    // refresh() finds this button under "Reset Tallywick", the row's title, and not under the
    // label "Reset…".
    addRow(backup, "Reset Tallywick", std::string(Model::resetHelp), false, reset);
    stack->addWidget(backup);

    SettingsGroup* diagnostics = makeGroup(Model::diagnosticsGroup, this);
    auto* reportPair = new QWidget;
    auto* reportLayout = new QHBoxLayout(reportPair);
    reportLayout->setContentsMargins(0, 0, 0, 0);
    reportLayout->setSpacing(8);
    // Shown once a report was written: opens the folder that holds it.
    QPushButton* showReport = makeButton(std::string(Model::showInFolder));
    connect(showReport, &QPushButton::clicked, this, [this] {
        if (lastReport_) {
            reveal(*lastReport_, std::string(Model::reportRow));
        }
    });
    // Hidden or shown by refresh(), which looks it up under this label.
    buttons_[std::string(Model::showInFolder)] = showReport;
    reportLayout->addWidget(showReport);
    QPushButton* report = makeButton(Model::reportButton(false), Model::reportButton(true));
    connect(report, &QPushButton::clicked, this, &AdvancedPane::exportReport);
    reportLayout->addWidget(report);
    addRow(diagnostics, std::string(Model::reportRow), std::string(Model::reportHelp), true, reportPair);
    // Filed under the row's title because the button's own label changes while a report is being
    // written.
    buttons_[std::string(Model::reportRow)] = report;
    QPushButton* copy = makeButton(Model::copyButton(false), Model::copyButton(true));
    connect(copy, &QPushButton::clicked, this, &AdvancedPane::copyDebugLog);
    addRow(diagnostics, "Debug log", std::nullopt, true, copy);
    QPushButton* revealLog = makeButton("Reveal");
    connect(revealLog, &QPushButton::clicked, this, [this] {
        if (services_.logFile) {
            reveal(*services_.logFile, "Log file");
        }
    });
    // The row is added even without a log file; its help text is then built from an absent path
    // and the button does nothing.
    addRow(
        diagnostics, "Log file",
        Model::logFileHelp(services_.logFile ? std::optional<std::string>(services_.logFile->string()) : std::nullopt),
        true, revealLog);
    auto* version = new detail::TokenLabel(QString::fromStdString(TallywickVersion::display()),
                                           Tokens::Typography::caption(), Tokens::Colors::tertiaryText);
    // Lets the version be selected with the mouse and copied.
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addRow(diagnostics, "Version", std::nullopt, false, version);
    stack->addWidget(diagnostics);

    // Kept as a member because refreshFootprint() hides and shows the group as a whole.
    footprint_ = makeGroup(Model::footprintGroup, this);
    const char* figureTitles[] = {"Memory", "Processor", "Threads"};
    for (size_t i = 0; i < std::size(figureTitles); ++i) {
        auto* figure = new detail::TokenLabel(QString(), Tokens::Typography::metric(), Tokens::Colors::primary);
        // Filled later by position, so these titles must stand in the same order as the figures
        // that Model::footprint() returns.
        figures_.push_back(figure);
        // A divider follows the first two rows and not the last: i + 1 is 1, 2 and then 3, against
        // a size of 3.
        addRow(footprint_, figureTitles[i], std::nullopt, i + 1 < std::size(figureTitles), figure);
    }
    stack->addWidget(footprint_);

    SettingsGroup* start = makeGroup(Model::gettingStartedGroup, this);
    QPushButton* tour = makeButton("Show again");
    connect(tour, &QPushButton::clicked, this, [this] {
        if (model_.onShowOnboarding) {
            model_.onShowOnboarding();
        }
    });
    addRow(start, "Welcome tour", std::string(Model::tourHelp), false, tour);
    stack->addWidget(start);
}

// Gives null for a title that was never added, where refresh() uses at() and throws.
SettingsRow* AdvancedPane::row(const std::string& title) const {
    const auto it = rows_.find(title);
    return it == rows_.end() ? nullptr : it->second;
}

// Asks the desktop to show a path and reports back only on failure, by writing a sentence into the
// named row.
void AdvancedPane::reveal(const std::filesystem::path& path, const std::string& row) {
    if (!services_.reveal) {
        return;
    }
    // The answer may come after the pane is gone, so the callback holds a guarded pointer and its
    // own copies of the path and row name.
    services_.reveal(path, [self = QPointer<AdvancedPane>(this), path, row](bool shown) {
        if (shown || !self) {
            return;
        }
        const std::string sentence = Workspace::unshownSentence(path.string());
        // The report's row is redrawn from its status, so the sentence becomes that status.
        if (row == Model::reportRow) {
            self->exportStatus_ = sentence;
            self->refresh();
            return;
        }
        if (const auto found = self->rows_.find(row); found != self->rows_.end()) {
            // For the other rows the help is written directly: refresh() does not touch their
            // text, so the sentence stays.
            found->second->setHelp(sentence);
        }
    });
}

QPushButton* AdvancedPane::button(const std::string& title) const {
    const auto it = buttons_.find(title);
    return it == buttons_.end() ? nullptr : it->second;
}

// Redraws the buttons and status lines from the state fields alone. Methods that start or finish
// work change those fields and then call this. The lookups use at(), so a title changed in the
// builders but not here throws at construction instead of going unnoticed.
void AdvancedPane::refresh() {
    rows_.at(std::string(Model::backupRow))->setHelp(Model::help(backupStatus_, Model::backupHelp));
    // Export, import and reset share one busy flag, so none of them can start while another is
    // running.
    for (const char* title : {"Export…", "Import…", "Reset Tallywick"}) {
        buttons_.at(title)->setEnabled(!backupBusy_);
    }
    QPushButton* report = buttons_.at(std::string(Model::reportRow));
    report->setText(QString::fromStdString(Model::reportButton(exporting_)));
    report->setEnabled(!exporting_);
    // Offered only when there is a finished report to show and no new one is being written.
    buttons_.at(std::string(Model::showInFolder))->setVisible(lastReport_.has_value() && !exporting_);
    rows_.at(std::string(Model::reportRow))->setHelp(Model::help(exportStatus_, Model::reportHelp));
    buttons_.at("Debug log")->setText(QString::fromStdString(Model::copyButton(copiedLog_)));
}

// Without measurements the whole group is hidden, so no empty or outdated figures are on show.
void AdvancedPane::refreshFootprint() {
    const std::optional<ProcessMetrics>& metrics = model_.selfMetrics();
    footprint_->setVisible(metrics.has_value());
    if (!metrics) {
        return;
    }
    const std::vector<Model::Figure> figures = Model::footprint(*metrics);
    // Bounded by both lists, so a different number of figures cannot run past the labels.
    for (size_t i = 0; i < figures.size() && i < figures_.size(); ++i) {
        figures_[i]->setText(QString::fromStdString(figures[i].value));
    }
}

void AdvancedPane::showBackupSheet(BackupSheet::Mode mode) {
    // The buttons are disabled while a run is in flight; this guards the other ways in.
    if (backupBusy_) {
        return;
    }
    // If a sheet is already open it is brought forward, whichever mode was asked for, and no
    // second one is made.
    if (backupSheet_.raiseOpen()) {
        return;
    }
    backupMode_ = mode;
    // The sheet's answer carries its own copy of mode: backupMode_ describes the open sheet and is
    // reset when that sheet finishes.
    auto* sheet = new BackupSheet(
        mode,
        [self = QPointer<AdvancedPane>(this), mode](const std::string& passphrase, const std::filesystem::path& url) {
            if (self) {
                self->confirmBackup(mode, passphrase, url);
            }
        },
        this);
    if (services_.chooseBackupFile) {
        sheet->setChooseFile(services_.chooseBackupFile);
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] { backupMode_.reset(); });
    // Handing the sheet over is what lets the next raiseOpen() find it.
    backupSheet_.hold(sheet);
    sheet->open();
}

// Marks the pane busy and starts the run the sheet asked for. Export and import go different ways,
// but both end in finishBackupRun(), which releases the buttons.
void AdvancedPane::confirmBackup(BackupSheet::Mode mode, const std::string& passphrase,
                                 const std::filesystem::path& url) {
    // Checked again, because another run may have begun between opening the sheet and confirming
    // it.
    if (backupBusy_) {
        return;
    }
    // Set before the work starts: if the completion ran at once, setting it afterwards would leave
    // the buttons disabled for good.
    backupBusy_ = true;
    refresh();
    if (mode == BackupSheet::Mode::import_) {
        importBackup(passphrase, url);
        return;
    }
    model_.exportBackup(passphrase, url, [self = QPointer<AdvancedPane>(this)](const std::string& status) {
        if (self) {
            self->finishBackupRun(status);
        }
    });
}

// Runs in stages: the file is read and imported in the background, then the model reloads so that
// it knows the new accounts, then their usage is fetched and the result is shown. An error skips
// the later stages.
void AdvancedPane::importBackup(const std::string& passphrase, const std::filesystem::path& url) {
    struct Outcome {
        UsageCoordinator::ImportedBackup imported;
        std::optional<std::string> error;
    };
    // Shared between the work and its completion, so it outlives this call and, if need be, the
    // pane. The work fills it, and the completion reads it afterwards.
    auto outcome = std::make_shared<Outcome>();
    model_.runInBackground(
        [outcome, passphrase, url](UsageCoordinator& coordinator, const KeychainAPI& keychain) {
            try {
                const std::string data = readBackupFile(url);
                outcome->imported = coordinator.importBackup(data, passphrase, keychain);
            } catch (const std::exception& error) {
                // Exceptions are turned into text here so that the completion still runs and
                // clears the busy flag; the text passes through redaction before it can be shown.
                outcome->error = detail::redactedText(error);
            }
        },
        [self = QPointer<AdvancedPane>(this), outcome] {
            if (!self) {
                return;
            }
            if (outcome->error) {
                self->finishBackupRun(outcome->error);
                return;
            }
            self->model_.reload([self, outcome] {
                // Checked once more, since the pane may have been destroyed during the reload.
                if (!self) {
                    return;
                }
                self->model_.refresh(true);
                const UsageCoordinator::ImportedBackup& imported = outcome->imported;
                // A successful import can still have left keys unstored, so the status is built
                // from the counts and the key failure, not from a fixed sentence.
                self->finishBackupRun(Model::importStatus(imported.added, imported.keysNotStored, imported.keyFailure));
            });
        });
}

// Only asks; nothing is deleted until the "Reset" button calls reset().
void AdvancedPane::askToReset() {
    if (backupBusy_) {
        return;
    }
    if (resetBox_.raiseOpen()) {
        return;
    }
    auto* box = new Alert(this);
    box->setText(QString::fromUtf8(Model::resetTitle));
    box->setInformativeText(QString::fromUtf8(Model::resetMessage));
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), Alert::Role::cancel);
    QPushButton* confirm = box->addButton(QStringLiteral("Reset"), Alert::Role::destructive);
    // Enter and Escape both choose "Cancel", so the destructive answer needs its own press.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Only this button is connected; closing the box in any other way leaves everything as it was.
    connect(confirm, &QPushButton::clicked, this, &AdvancedPane::reset);
    resetBox_.hold(box);
    box->open();
}

// Follows the same path as an import: mark busy, work in the background, reload the model, then
// report through finishBackupRun().
void AdvancedPane::reset() {
    if (backupBusy_) {
        return;
    }
    backupBusy_ = true;
    refresh();
    struct Outcome {
        std::optional<std::string> error;
        std::optional<std::string> keysLeft; // the keyring's items the reset could not delete
    };
    auto outcome = std::make_shared<Outcome>();
    model_.runInBackground(
        [outcome](UsageCoordinator& coordinator, const KeychainAPI& keychain) {
            try {
                // Keys that could not be deleted are not treated as an error: the reset carries on
                // and their text is kept for the final status.
                outcome->keysLeft = coordinator.resetEverything(keychain);
            } catch (const std::exception& failure) {
                outcome->error = detail::redactedText(failure);
            }
        },
        [self = QPointer<AdvancedPane>(this), outcome] {
            if (!self) {
                return;
            }
            if (outcome->error) {
                self->finishBackupRun(outcome->error);
                return;
            }
            // The reload comes before onReset, so the shell's handler sees the model as it is
            // after the reset.
            self->model_.reload([self, outcome] {
                if (!self) {
                    return;
                }
                if (self->model_.onReset) {
                    self->model_.onReset();
                }
                // The shell may have closed the window meanwhile; the pane itself lives on.
                if (self) {
                    // The "done" sentence is used only when no keys were left; otherwise the text
                    // about them takes its place.
                    self->finishBackupRun(outcome->keysLeft.value_or(std::string(Model::resetDone)));
                }
            });
        });
}

// The common end of export, import and reset. Any path that set backupBusy_ must come through here
// while the pane lives, or the three buttons stay disabled. Flag and status change together before
// the single redraw.
void AdvancedPane::finishBackupRun(std::optional<std::string> status) {
    backupBusy_ = false;
    backupStatus_ = std::move(status);
    refresh();
}

void AdvancedPane::exportReport() {
    if (exporting_) {
        return;
    }
    exporting_ = true;
    // The previous report and its status are dropped first, so a failed run cannot leave "Show in
    // folder" pointing at the older file.
    exportStatus_.reset();
    lastReport_.reset();
    refresh();
    model_.exportDiagnosticReport([self = QPointer<AdvancedPane>(this)](const AppModel::ExportOutcome& outcome) {
        if (!self) {
            return;
        }
        if (outcome.kind == AppModel::ExportOutcome::Kind::written) {
            self->exportStatus_ = Model::reportWritten(outcome.url.string());
            self->lastReport_ = outcome.url;
            // The status already says where the report is, so a file manager that does not
            // answer leaves it as it is.
            if (self->services_.reveal) {
                // The empty function means that no answer is wanted.
                self->services_.reveal(outcome.url, {});
            }
        } else {
            self->exportStatus_ = Model::reportFailed(outcome.text);
        }
        // Cleared before the redraw, because refresh() uses it to enable the button and to show
        // the one that opens the folder.
        self->exporting_ = false;
        self->refresh();
    });
}

void AdvancedPane::copyDebugLog() {
    // The log's lines are scrubbed as they are written; scrubbing again costs little and keeps a
    // key that slipped through off the clipboard.
    const std::string log = services_.debugLog ? Redaction::scrub(services_.debugLog()) : std::string();
    // Without a log source an empty text is copied; without a clipboard service nothing is, though
    // the label still changes.
    if (services_.copyText) {
        services_.copyText(log);
    }
    copiedLog_ = true;
    refresh();
}

// Sets both status lines from outside without running anything. The report's sentence is derived
// from its path, so the two cannot disagree, and no path means no sentence.
void AdvancedPane::showStatuses(std::optional<std::string> backup, std::optional<std::filesystem::path> report) {
    backupStatus_ = std::move(backup);
    // Moved before the sentence is built, which reads the stored path and not the emptied
    // parameter.
    lastReport_ = std::move(report);
    exportStatus_ =
        lastReport_ ? std::optional<std::string>(Model::reportWritten(lastReport_->string())) : std::nullopt;
    refresh();
}

// Sampling is tied to the pane being on show: it starts here and stops in hideEvent(), so the
// process is not measured for figures nobody sees. The two calls must stay paired.
void AdvancedPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.startSamplingMetrics();
}

void AdvancedPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    model_.stopSamplingMetrics();
}

} // namespace tw
