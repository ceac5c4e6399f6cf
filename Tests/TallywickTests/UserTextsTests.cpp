// The words the user reads are this desktop's: every text of the windows and their view models, the
// core's failure texts and the provider descriptors is gathered into one table, which must name the
// keyring, Passwords and Keys, Show in Folder, the tray, this computer and the widget gallery in the
// applications menu, and must never name the other platform's facilities.
#include "Config/ConfigStore.hpp"
#include "Config/DisplaySettings.hpp"
#include "Features/AccountSheets/AddAccountSheet.hpp"
#include "Features/AccountSheets/BackupSheet.hpp"
#include "Features/AccountSheets/EditAccountSheet.hpp"
#include "Features/Onboarding/OnboardingPages.hpp"
#include "Features/Onboarding/OnboardingView.hpp"
#include "Features/PopoverView/AccountCardModel.hpp"
#include "Features/PopoverView/PopoverView.hpp"
#include "Features/ProjectsView/ProjectsViewModel.hpp"
#include "Features/Settings/AccountSettingsCardModel.hpp"
#include "Features/Settings/AccountsPaneModel.hpp"
#include "Features/Settings/AdvancedPane.hpp"
#include "Features/Settings/AdvancedPaneModel.hpp"
#include "Features/Settings/DisplayPaneModel.hpp"
#include "Features/Settings/ProvidersPaneModel.hpp"
#include "Features/Settings/SettingsView.hpp"
#include "Features/Wrapped/WrappedView.hpp"
#include "Foundation/Calendar.hpp"
#include "HostAPI/KeychainError.hpp"
#include "HostAPI/NullLogger.hpp"
#include "Model/AppModel.hpp"
#include "Model/TimerScheduler.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Support/Catalogue/SampleData.hpp"
#include "Support/Recap/WrappedRecap.hpp"
#include "Support/TempDirectory.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw {
namespace {

// One text and where it was read, so a failure says which view or error to change.
struct Text {
    // Built up as the gathering goes: the caller gives a place such as "settings", and for widgets
    // the class name follows, and then "action" for a text that belongs to an action.
    std::string where;
    std::string text;
};

// The table the tests search. Its gathering methods all end in add(), which alone decides what is
// stored, so the rule that empty texts are dropped holds for view models, errors and widgets
// alike.
class Texts {
public:
    // Copies the text, so callers may pass a view into a temporary. Empty texts are left out
    // because a widget with no tooltip or title would otherwise add a blank entry for each, and
    // the size checks in the tests would count entries that say nothing.
    void add(const std::string& where, std::string_view text) {
        if (!text.empty()) {
            all_.push_back({where, std::string(text)});
        }
    }
    // An absent text adds nothing, and one that is present but empty is still dropped by add().
    void addIf(const std::string& where, const std::optional<std::string>& text) {
        if (text) {
            add(where, *text);
        }
    }

    // Everything a widget tree can put in front of the user, shown or not yet shown.
    void addWidgets(const std::string& where, const QWidget& root) {
        // findChildren() returns descendants only, so the root has to be read by itself or its
        // window title would be missed. The search goes down through every level and does not ask
        // whether a widget is visible, which is how pages not yet on screen are read too.
        addWidget(where, root);
        for (const QWidget* widget : root.findChildren<QWidget*>()) {
            addWidget(where, *widget);
        }
    }

    // Loop over this only once the gathering is done: a later add() can move the entries in
    // memory.
    const std::vector<Text>& all() const { return all_; }

    // Case counts, and the words must lie within one entry: a phrase split between two labels is
    // not found. The place is not looked at, so a match in any view or error is enough.
    bool contains(std::string_view words) const {
        for (const Text& text : all_) {
            if (text.text.find(words) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    void addQt(const std::string& where, const QString& text) { add(where, text.toStdString()); }

    void addWidget(const std::string& where, const QWidget& widget) {
        // The class name comes from the object itself and not from the reference's type, so a
        // label inside a settings page is reported as, for example, "settings ... QLabel".
        const std::string name = where + " " + widget.metaObject()->className();
        addQt(name, widget.windowTitle());
        addQt(name, widget.toolTip());
        addQt(name, widget.accessibleName());
        addQt(name, widget.accessibleDescription());
        // The casts are separate tests and not a chain: each one gives null for a widget of
        // another kind, and the general texts above have been taken by then whatever the kind.
        if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
            addQt(name, label->text());
        }
        if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
            addQt(name, button->text());
        }
        // Only the placeholder is wording of the program; what the field currently holds is not
        // gathered.
        if (const auto* field = qobject_cast<const QLineEdit*>(&widget)) {
            addQt(name, field->placeholderText());
        }
        // Every choice is read, not just the selected one, since the user sees the others on
        // opening the list.
        if (const auto* picker = qobject_cast<const QComboBox*>(&widget)) {
            for (int i = 0; i < picker->count(); ++i) {
                addQt(name, picker->itemText(i));
            }
        }
        // Actions are not widgets, so findChildren<QWidget*>() does not reach them. Qt derives a
        // tooltip from the action's text when none is set, so one action usually adds two entries.
        for (const QAction* action : widget.actions()) {
            addQt(name + " action", action->text());
            addQt(name + " action", action->toolTip());
        }
    }

    // In order of gathering, with repeats kept: a label that stays on screen through several pages
    // is stored once for each reading, and counts each time towards the size.
    std::vector<Text> all_;
};

// A model that shows the sample accounts and reaches no service.
std::unique_ptr<AppModel> sampleModel() {
    // The clock is read once and captured by value, so the model's idea of now stays fixed at the
    // very moment the sample states were made for.
    const Date now = Date::now();
    auto model = std::make_unique<AppModel>(
        AppModel::Services{}, [now] { return now; }, std::make_shared<TimerScheduler>());
    AppModel::Preview preview;
    preview.config = SampleData::config({}, {});
    preview.states = SampleData::states(now);
    model->showPreview(std::move(preview));
    return model;
}

// Reads wording straight from the view models without building a view. This reaches texts that
// depend on a state the sample windows may not be in. The lists are written out by hand, so a new
// page, group or constant is covered here only once it is added to them.
void addViewModels(Texts& texts) {
    using Pages = OnboardingPages;
    for (const Pages::Page page :
         {Pages::Page::welcome, Pages::Page::chooseSide, Pages::Page::addAccount, Pages::Page::done}) {
        // The heading depends on both flags, so each page is asked for all four combinations: 4
        // pages x 2 x 2 gives 16 headings, each with a title and a subtitle. The feature lines
        // depend on the page alone and stay outside these loops.
        for (const bool accounts : {false, true}) {
            for (const bool tray : {false, true}) {
                const Pages::Heading heading = Pages::heading(page, accounts, tray);
                texts.add("walkthrough heading", heading.title);
                texts.add("walkthrough heading", heading.subtitle);
            }
        }
        for (const Pages::FeatureLine& line : Pages::featureLines(page)) {
            texts.add("walkthrough line", line.title);
            texts.add("walkthrough line", line.detail);
            texts.add("walkthrough line", line.buttonTitle);
        }
    }
    for (const Pages::SideCard& card : Pages::sideCards()) {
        texts.add("walkthrough card", card.title);
        texts.add("walkthrough card", card.detail);
    }

    using Advanced = AdvancedPaneModel;
    for (const Advanced::Group& group : {Advanced::keysGroup, Advanced::contactedGroup, Advanced::backupGroup,
                                         Advanced::diagnosticsGroup, Advanced::footprintGroup}) {
        texts.add("advanced group", group.title);
        if (group.footnote) {
            texts.add("advanced group", *group.footnote);
        }
    }
    for (const std::string_view text :
         {Advanced::keyringRow, Advanced::backupRow, Advanced::keyringHelp, Advanced::keyManagerButton,
          Advanced::keyManagerMissing, Advanced::resetMessage, Advanced::showInFolder, Advanced::reportHelp}) {
        texts.add("advanced", text);
    }
    // The path only fills in the sentence; no report is written.
    texts.add("advanced", Advanced::reportWritten("/home/me/Downloads/Tallywick Report.txt"));

    for (const std::string_view text :
         {AccountsPaneModel::emptyMessage(true), AccountsPaneModel::emptyMessage(false),
          AccountsPaneModel::removeMessage, AccountsPaneModel::sampleNote, AccountSettingsCardModel::shownTooltip,
          AccountSettingsCardModel::hiddenTooltip, AccountSettingsCardModel::shownInWindowTooltip,
          AccountSettingsCardModel::hiddenFromWindowTooltip, AccountCardModel::approvalTitle,
          AccountCardModel::approvalMessage, ProjectsViewModel::footnote, ProjectsViewModel::revealTitle,
          ProvidersPaneModel::localFileNote, ProvidersPaneModel::nothingMatches}) {
        texts.add("view model", text);
    }
    for (const DisplayPaneModel::Group& group : {DisplayPaneModel::menuBarGroup, DisplayPaneModel::refreshingGroup,
                                                 DisplayPaneModel::alertsGroup, DisplayPaneModel::spendGroup}) {
        texts.add("display group", group.title);
        if (group.footnote) {
            texts.add("display group", *group.footnote);
        }
    }
    texts.add("display group", DisplayPaneModel::noTrayNote);
    // The rows are made from the settings, so they are asked for with icons merged and apart; a
    // row or help text that belongs to one of the two cases is then still read. The other settings
    // keep their defaults.
    for (const bool merged : {false, true}) {
        DisplaySettings display;
        display.mergeIcons = merged;
        for (const DisplayPaneModel::MenuBarRow& row : DisplayPaneModel::menuBarRows(display)) {
            texts.add("display row", row.title);
            texts.addIf("display row", row.help);
        }
    }
    for (const auto picker : {DisplayPaneModel::Picker::mergedIcon, DisplayPaneModel::Picker::statusItemStyle}) {
        for (const std::string& title : DisplayPaneModel::choiceTitles(picker)) {
            texts.add("display choice", title);
        }
    }
}

// One error for each way of building it that has its own wording, ten in all, followed by two
// sentences about items left behind. The keyring test expects exactly these twelve, so adding a
// case here means raising that count.
void addKeyringFailures(Texts& texts) {
    for (const KeychainError& error :
         {KeychainError::notFound("tallywick.ab12"), KeychainError::accessDenied("tallywick.ab12"),
          KeychainError::interactionRequired("Claude Code-credentials"),
          KeychainError::ownershipRequired("tallywick.ab12"), KeychainError::unexpectedStatus(-25291),
          KeychainError::unexpectedStatus(-128, KeychainError::Reason::creationDismissed),
          KeychainError::unexpectedStatus(-25291, KeychainError::Reason::timedOut),
          KeychainError::unexpectedStatus(-25291, KeychainError::Reason::refused, "Denied", true),
          KeychainError::unexpectedStatus(-25291, KeychainError::Reason::refused, "Denied", false),
          KeychainError::encodingFailed()}) {
        texts.add("keyring error", error.what());
    }
    // The cause handed to the first sentence below. The two calls differ in cause and also in
    // number, one item and then two, so both a single name and a list pass through the wording.
    const KeychainError silence = KeychainError::unexpectedStatus(-25291, KeychainError::Reason::timedOut);
    texts.add("keyring items left", KeychainError::leftInKeyring({"Tallywick: tallywick.ab12"}, silence));
    texts.add("keyring items left",
              KeychainError::leftInKeyring({"Tallywick: tallywick.ab12", "Tallywick: tallywick.ab12.secondary"},
                                           KeychainError::unexpectedStatus(-25291)));
}

void addCore(Texts& texts) {
    // The sentence shown when the configuration cannot be read.
    test::TempDirectory dir;
    // The opening brace is never closed and the word after it is no quoted key, so parsing must
    // fail and load() has a failure to record. The directory is declared before the store and
    // therefore outlives it.
    dir.write("config.json", "{ not json");
    ConfigStore store(dir / "config.json", std::make_shared<NullLogger>());
    store.load();
    // The next line dereferences the failure, so it must exist. A failed ASSERT leaves only this
    // function, which has to return void for that; the calling test is marked as failed but
    // carries on with the windows.
    ASSERT_TRUE(store.lastLoadFailure());
    texts.add("configuration failure", store.lastLoadFailure()->reason);

    for (const ProviderDescriptor& descriptor : ProviderManifest::all()) {
        const std::string where = "provider " + descriptor.displayName;
        texts.add(where, descriptor.displayName);
        texts.addIf(where, descriptor.caveat);
        texts.addIf(where, descriptor.credentialKind.summary());
        texts.addIf(where, descriptor.credentialKind.connectAdds());
        // Either field may be absent, as a provider can need one secret, two or none, so each is
        // checked before its title, placeholder, help and steps are read.
        for (const auto& field :
             {descriptor.credentialKind.primaryField(), descriptor.credentialKind.secondaryField()}) {
            if (field) {
                texts.add(where, field->title);
                texts.add(where, field->placeholder);
                texts.add(where, field->help);
                for (const std::string& step : field->steps) {
                    texts.add(where, step);
                }
            }
        }
        for (const EndpointDoc& endpoint : descriptor.endpoints) {
            texts.add(where, endpoint.purpose);
        }
        for (const std::string& note : ProvidersPaneModel::notes(descriptor)) {
            texts.add(where, note);
        }
    }

    // The recap covers the 30 days up to now, 30 x 86400 = 2,592,000 seconds. The period's name is
    // simply passed in and need not agree with those dates.
    const Date now = Date::now();
    const WrappedRecap recap(SampleData::states(now), DateInterval(now.addingTimeInterval(-30 * 86400), now),
                             "March so far", Calendar::tallywick());
    for (const WrappedRecap::Slide& slide : recap.slides) {
        texts.add("recap slide", slide.kicker);
        texts.add("recap slide", slide.headline);
        texts.add("recap slide", slide.caption);
    }
}

void addWindows(Texts& texts) {
    // Declared first so that it is destroyed last: the views below are built on a reference to it.
    // They are constructed but never shown, and Qt needs a running QApplication for that.
    const std::unique_ptr<AppModel> model = sampleModel();

    // Every page of the walkthrough, as it comes on screen.
    OnboardingView walkthrough(*model, [] {});
    walkthrough.setOpenWidgetGallery([] {});
    // Each page is read before the button is pressed, otherwise the first would be skipped. The
    // clicks follow pages 0, 1 and 2 only; on a later page the button is left alone, as there is
    // no further page to read.
    for (int page = 0; page < OnboardingPages::steps; ++page) {
        texts.addWidgets("walkthrough page " + std::to_string(page), walkthrough);
        if (auto* main = walkthrough.findChild<QPushButton*>(QStringLiteral("onboardingMain")); main && page < 3) {
            main->click();
        }
    }

    SettingsView settings(*model);
    for (const SettingsSection section : allSettingsSections) {
        settings.selectSection(section);
        texts.addWidgets("settings " + std::string(rawValue(section)), settings);
    }
    // The pane is built anew for each case, because its services are handed over at construction.
    // The configuration path is a fixed answer, and showStatuses() puts in the result lines that
    // would otherwise need an import and a report first.
    for (const bool installed : {false, true}) {
        AdvancedPane::Services services;
        services.keyManagerInstalled = installed;
        services.configFile = [] { return std::filesystem::path("/home/me/.config/tallywick/config.json"); };
        AdvancedPane advanced(*model, services);
        advanced.showStatuses(std::string("Imported 1 account(s)."), std::filesystem::path("/tmp/Report.txt"));
        texts.addWidgets(installed ? "advanced with key manager" : "advanced without key manager", advanced);
    }

    WrappedView recap(*model);
    texts.addWidgets("recap", recap);
    PopoverView popover(*model, std::nullopt, {});
    texts.addWidgets("popover", popover);
    // front() needs at least one account, which the sample states supply; with an empty list this
    // line and the edit sheet below would be undefined behaviour.
    PopoverView account(*model, model->states().front().id(), {});
    texts.addWidgets("popover account", account);
    EditAccountSheet edit(*model, model->states().front());
    texts.addWidgets("edit sheet", edit);
    AddAccountSheet add(*model, std::nullopt);
    texts.addWidgets("add sheet", add);
    // Importing and exporting are separate modes of one sheet, so both are built. The callback
    // does nothing, and no file is touched.
    for (const auto mode : {BackupSheet::Mode::export_, BackupSheet::Mode::import_}) {
        BackupSheet backup(mode, [](const std::string&, const std::filesystem::path&) {});
        texts.addWidgets("backup sheet", backup);
    }
}

// The other platform's names for its facilities, and for itself; and the pass that re-owns keys,
// which this keyring has no use for and no view offers.
void expectNoOldWords(const Texts& texts) {
    // Matching ignores case. The word boundaries keep "machine" and "Docker" from counting as
    // "Mac" and "Dock", while "menu bar" and "menu-bar" are both caught. The first literal ends in
    // a bar because the two are joined into one pattern; without it "menu bar" and "Edit Widgets"
    // would fuse into a single alternative.
    const QRegularExpression old(
        QStringLiteral(R"(macOS|\bMacs?\b|Finder|keychain|Always Allow|menu[ -]bar|)"
                       R"(Edit Widgets|Dock\b|System Settings|System Preferences|Take ownership)"),
        QRegularExpression::CaseInsensitiveOption);
    for (const Text& text : texts.all()) {
        // One match is reported for each text, the first in it. EXPECT lets the loop go on, so a
        // single run lists every text that needs changing.
        const QRegularExpressionMatch found = old.match(QString::fromStdString(text.text));
        EXPECT_FALSE(found.hasMatch()) << text.where << " says \"" << found.captured().toStdString()
                                       << "\" in: " << text.text;
    }
}

// The keyring's error sentences are left out of this table, so a match for "keyring" here has to
// come from the views, view models, configuration failure, providers or recap.
TEST(UserTexts, nameThisDesktopsFacilitiesAndNeverTheOtherPlatforms) {
    Texts texts;
    addViewModels(texts);
    addCore(texts);
    addWindows(texts);
    // Checked before the words, since a nearly empty table would pass the search for forbidden
    // names without proving anything.
    ASSERT_GT(texts.all().size(), 500u) << "the table gathered too little to mean anything";

    // Each word of the table, in the place that should say it.
    for (const char* words : {"keyring", "Passwords and Keys", "Show in Folder", "Show in the tray", "this computer",
                              "Open Tallywick Widgets from your applications menu to place them.",
                              "Open Tallywick Widgets", "the system keyring"}) {
        EXPECT_TRUE(texts.contains(words)) << "no text says \"" << words << "\"";
    }
    expectNoOldWords(texts);
}

// The keyring's own failure sentences, as its factory functions word them.
TEST(UserTexts, keyringFailuresNameTheKeyringNeverTheOtherPlatformsStore) {
    Texts texts;
    addKeyringFailures(texts);
    // Ten errors and two sentences about items left. As add() drops empty texts, the exact count
    // also shows that none of the twelve came out blank.
    ASSERT_EQ(texts.all().size(), 12u);
    expectNoOldWords(texts);
    EXPECT_TRUE(texts.contains("keyring"));
}

} // namespace
} // namespace tw
