// The launch sequence and the windows: the walkthrough until it is finished or closed, the settings
// flag, our own links, reopening, the stale widget check and the state that follows the windows.
#include "Features/AccountSheets/AddAccountSheet.hpp"
#include "Features/AccountSheets/BackupSheet.hpp"
#include "Features/PopoverView/PopoverView.hpp"
#include "Features/Wrapped/WrappedExporter.hpp"
#include "Model/AppModel.hpp"
#include "Shell/AppDelegate.hpp"
#include "Shell/WindowShortcuts.hpp"
#include "TallywickTests/Shell/ShellBench.hpp"
#include "UserDefaults/UserDefaults.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace tw {
namespace {

using test::ModelBench;
using test::ShellRecord;

// A bench on which the program can be launched repeatedly. The model and the defaults outlive each
// delegate, so a second start() behaves like the next launch of an installed program, while
// restarts and terminations are recorded instead of carried out.
struct Launch {
    ModelBench bench;
    ShellRecord record;
    std::vector<std::filesystem::path> restarts;
    int terminations = 0;
    bool tray = true;
    std::unique_ptr<AppDelegate> delegate;

    // The update check of a started model finds nothing newer.
    Launch() { bench.http->always(ModelBench::updateFeed, test::Reply::status(404)); }

    // The callbacks capture this, so the Launch must outlive the delegate and stay where it is.
    // `tray` is read here, which means a test has to set it before start().
    AppDelegate::Services services(Environment environment = {}) {
        AppDelegate::Services s;
        s.defaults = bench.defaults;
        s.scheduler = bench.scheduler;
        s.environment = std::move(environment);
        s.widgetExecutable = bench.dir / "TallywickWidget";
        s.restartWidget = [this](const std::filesystem::path& p) { restarts.push_back(p); };
        s.terminate = [this] { ++terminations; };
        s.statusItems = test::shellServices(bench, record, tray);
        // The status items have an environment of their own; giving them the same one keeps both
        // halves of the shell on the same variables.
        s.statusItems.environment = s.environment;
        return s;
    }

    // Launches the program, or launches it again. The returned reference is valid only until the
    // next start(), which destroys that delegate.
    AppDelegate& start(Environment environment = {}) {
        // A model that the test has already made is kept, so accounts and settings prepared on it
        // survive into the launch.
        if (!bench.model) {
            bench.make();
        }
        // The old delegate goes before the new one is built. Assigning the new one directly would
        // construct it first, and for a moment two delegates would be attached to one model.
        delegate.reset();
        delegate = std::make_unique<AppDelegate>(*bench.model, services(std::move(environment)));
        delegate->applicationDidFinishLaunching();
        QCoreApplication::processEvents();
        return *delegate;
    }

    // Moves the bench's clock first and then turns the event loop, so that events queued by the
    // timers that came due are handled before the test looks.
    void pass(double seconds) {
        bench.advance(seconds);
        QCoreApplication::processEvents();
    }

    // Takes the delegate down while the model, the record and the counters its services refer to
    // still exist.
    ~Launch() { delegate.reset(); }
};

TEST(AppDelegate, ShowsTheWalkthroughUntilItIsClosedOrFinished) {
    Launch launch;
    AppDelegate& first = launch.start();
    ASSERT_NE(first.onboardingWindow(), nullptr);
    EXPECT_EQ(first.onboardingWindow()->windowTitle(), QStringLiteral("Welcome to Tallywick"));
    EXPECT_TRUE(first.isRegular());
    // Closing the window early counts as having seen the walkthrough: the flag checked below is
    // set just as it is after the last page.
    first.onboardingWindow()->close();
    // The window is expected to be gone only after a turn of the event loop, so the check for null
    // has to follow this.
    QCoreApplication::processEvents();
    EXPECT_EQ(first.onboardingWindow(), nullptr);
    EXPECT_FALSE(first.isRegular());
    EXPECT_TRUE(launch.bench.defaults->boolValue(AppDelegate::didOnboardKey));

    // The same defaults are used again, so the stored flag alone keeps the walkthrough away.
    // `first` must not be used from here on.
    AppDelegate& second = launch.start();
    EXPECT_EQ(second.onboardingWindow(), nullptr);

    // The reset brings it back and closes the settings.
    second.showSettings();
    launch.bench.model->onReset();
    QCoreApplication::processEvents();
    EXPECT_EQ(second.settingsWindow(), nullptr);
    ASSERT_NE(second.onboardingWindow(), nullptr);
    // The flag is cleared together with the reset, so a later launch would show the walkthrough
    // again too.
    EXPECT_FALSE(launch.bench.defaults->boolValue(AppDelegate::didOnboardKey));
}

TEST(AppDelegate, FinishingTheWalkthroughOpensThePopover) {
    Launch launch;
    AppDelegate& delegate = launch.start();
    ASSERT_NE(delegate.onboardingWindow(), nullptr);
    // Through the four pages with the main button: welcome, side, skip the first account, done.
    for (int page = 0; page < 4 && delegate.onboardingWindow() != nullptr; ++page) {
        QWidget* next = delegate.onboardingWindow()->findChild<QWidget*>(QStringLiteral("onboardingMain"));
        ASSERT_NE(next, nullptr);
        // Invoking the slot by name needs no button type. Both objects live in this thread, so the
        // click has been handled when the call returns.
        QMetaObject::invokeMethod(next, "click");
    }
    // Four clicks are the upper limit. If the walkthrough needed a fifth, the window would still
    // be here and this check would fail.
    EXPECT_EQ(delegate.onboardingWindow(), nullptr);
    EXPECT_TRUE(launch.bench.defaults->boolValue(AppDelegate::didOnboardKey));
    // The popover is looked for only after the bench's clock has moved, not straight after the
    // last click.
    launch.pass(0.31);
    ASSERT_TRUE(delegate.statusItems().isPopoverShown());
    EXPECT_EQ(delegate.statusItems().popoverView()->selection(), std::nullopt);
    delegate.statusItems().closePopover();
}

TEST(AppDelegate, TheTraysFirstItemsAreTheStoredAccountsNeverAPlaceholder) {
    // Before the stored configuration is read the model has no account, which alone would make
    // one merged item; the tray must only ever see the items that stay.
    Launch launch;
    // Added before start() makes the model, so the two accounts are already stored when the launch
    // begins.
    launch.bench.add(ProviderID::poe, "A", "key");
    launch.bench.add(ProviderID::poe, "B", "key");
    launch.bench.serveUsage(40);
    AppDelegate& delegate = launch.start();
    launch.bench.settle();
    QCoreApplication::processEvents();
    std::vector<std::string> layouts;
    // The log keeps every layout the tray went through. Comparing the whole list catches a merged
    // item that appeared briefly, which the final count of two below would not show.
    for (const test::CapturedLine& line : launch.bench.logger->lines("statusitem")) {
        if (line.message.starts_with("items ")) {
            layouts.push_back(line.message);
        }
    }
    EXPECT_EQ(layouts, (std::vector<std::string>{"items 2, one per account"}));
    EXPECT_EQ(delegate.statusItems().items().size(), 2u);
}

TEST(AppDelegate, OpensTheSettingsOnlyForAnExactFlag) {
    // Each value gets a Launch of its own, so a window opened for "1" cannot still be there when
    // "true" is tried. "true" is the near miss: set and not empty, yet it must not open anything.
    for (const auto& [value, opens] : std::vector<std::pair<std::string, bool>>{{"1", true}, {"true", false}}) {
        Launch launch;
        // With this flag set no walkthrough opens, so the only window that can appear is the one
        // under test. The tests below set it for the same reason.
        launch.bench.defaults->set(AppDelegate::didOnboardKey, true);
        AppDelegate& delegate = launch.start({{"TALLYWICK_OPEN_SETTINGS", value}});
        EXPECT_EQ(delegate.settingsWindow() != nullptr, opens) << value;
        if (opens) {
            EXPECT_EQ(delegate.settingsWindow()->windowTitle(), QStringLiteral("Tallywick Settings"));
            EXPECT_EQ(delegate.settingsWindow()->size(), QSize(780, 540));
        }
    }
}

TEST(AppDelegate, OpeningAWindowTwiceKeepsOneAndTheStateFollowsTheLastWindow) {
    Launch launch;
    launch.bench.defaults->set(AppDelegate::didOnboardKey, true);
    AppDelegate& delegate = launch.start();
    EXPECT_FALSE(delegate.isRegular());
    delegate.showWrapped();
    QWidget* wrapped = delegate.wrappedWindow();
    // The pointer is compared, not just the presence of a window: closing the first recap and
    // building another would fail here.
    delegate.showWrapped();
    EXPECT_EQ(delegate.wrappedWindow(), wrapped);
    delegate.showSettings();
    EXPECT_TRUE(delegate.isRegular());
    // Two windows are open at this point. Closing the recap leaves the settings, so the program
    // stays regular; only closing the settings as well ends that state.
    delegate.wrappedWindow()->close();
    EXPECT_TRUE(delegate.isRegular());
    delegate.settingsWindow()->close();
    EXPECT_FALSE(delegate.isRegular());
}

// No window carries a menu bar; the shortcuts such a bar held live on each window.
TEST(AppDelegate, TheWindowsHaveNoMenuBarAndKeepTheirShortcuts) {
    Launch launch;
    launch.bench.defaults->set(AppDelegate::didOnboardKey, true);
    AppDelegate& delegate = launch.start();
    // Asked for directly, the walkthrough opens even though the flag says it has been seen, which
    // puts all three windows up together.
    delegate.showOnboarding();
    delegate.showWrapped();
    delegate.showSettings();
    struct Row {
        const char* name;
        // Turns null if the window is destroyed, so the check in the loop cannot touch a dead
        // widget.
        QPointer<QWidget> window;
    };
    const Row rows[] = {
        {"walkthrough", delegate.onboardingWindow()},
        {"recap", delegate.wrappedWindow()},
        {"settings", delegate.settingsWindow()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.window);
        EXPECT_TRUE(row.window->findChildren<QMenuBar*>().isEmpty());
        ASSERT_NE(row.window->layout(), nullptr);
        // A layout accepts any widget as its menu bar, so one that is not a QMenuBar would slip
        // past the search above.
        EXPECT_EQ(row.window->layout()->menuBar(), nullptr);
        for (const char* keys : {WindowShortcuts::close, WindowShortcuts::quit, WindowShortcuts::settings}) {
            QAction* action = WindowShortcuts::action(*row.window, QKeySequence(QString::fromLatin1(keys)));
            ASSERT_NE(action, nullptr) << keys;
            // With this context a shortcut fires only while its own window is active. That is what
            // lets several windows carry the same keys without Qt treating them as ambiguous.
            EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
        }
    }

    // Ctrl+Q asks the program to end, Ctrl+, brings the settings, Ctrl+W closes only its own window.
    QWidget* recap = delegate.wrappedWindow();
    // trigger() runs the action without a key event, so the test does not depend on which window
    // has the focus.
    WindowShortcuts::action(*recap, QKeySequence(QStringLiteral("Ctrl+Q")))->trigger();
    EXPECT_EQ(launch.terminations, 1);
    // Hidden, not closed: the window still exists, and Ctrl+, has to make it visible again.
    delegate.settingsWindow()->hide();
    WindowShortcuts::action(*recap, QKeySequence(QStringLiteral("Ctrl+,")))->trigger();
    EXPECT_TRUE(delegate.settingsWindow()->isVisible());
    // The recap's own action is used while all three windows are open, so the checks that follow
    // show that the other two are left alone.
    WindowShortcuts::action(*recap, QKeySequence(QStringLiteral("Ctrl+W")))->trigger();
    EXPECT_EQ(delegate.wrappedWindow(), nullptr);
    EXPECT_NE(delegate.settingsWindow(), nullptr);
    EXPECT_NE(delegate.onboardingWindow(), nullptr);
}

// A sheet is a window of its own over the settings: Ctrl+W there closes the sheet, not the
// settings, whichever part of the window opened it.
TEST(AppDelegate, ctrlWInASheetClosesTheSheetAlone) {
    Launch launch;
    launch.bench.defaults->set(AppDelegate::didOnboardKey, true);
    AppDelegate& delegate = launch.start();
    delegate.showSettings();
    QWidget* settings = delegate.settingsWindow();
    ASSERT_NE(settings, nullptr);
    // Stands for a part of the settings window. A sheet opened from it has a parent that is not
    // itself a window, unlike the first row, whose parent is the settings window. The settings own
    // the pane and delete it.
    auto* pane = new QWidget(settings);
    const QKeySequence closeKeys(QString::fromLatin1(WindowShortcuts::close));
    // The rows hold functions, not sheets, so each sheet is created in its own turn, after the one
    // before it has been deleted.
    const struct {
        const char* name;
        std::function<QDialog*()> open;
    } sheets[] = {
        {"add over the window", [&] { return new AddAccountSheet(*launch.bench.model, std::nullopt, settings); }},
        {"add over a pane", [&] { return new AddAccountSheet(*launch.bench.model, ProviderID::stripe, pane); }},
        {"backup", [&] { return new BackupSheet(BackupSheet::Mode::export_, {}, pane); }},
    };
    for (const auto& row : sheets) {
        SCOPED_TRACE(row.name);
        // Tells a sheet that was hidden from one that was deleted: the check after the trigger
        // needs it alive to read its result.
        QPointer<QDialog> sheet = row.open();
        sheet->show();
        QAction* close = WindowShortcuts::action(*sheet, closeKeys);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->shortcutContext(), Qt::WindowShortcut);
        close->trigger();
        ASSERT_TRUE(sheet);
        EXPECT_FALSE(sheet->isVisible());
        // Closing by the shortcut must count as cancelling, never as accepting what was typed.
        EXPECT_EQ(sheet->result(), QDialog::Rejected);
        EXPECT_TRUE(settings->isVisible());
        // The sheet would otherwise live on as a child of the settings or the pane until the
        // settings window goes.
        delete sheet;
    }
}

TEST(AppDelegate, ReopenBringsTheWalkthroughOrTheSettingsForward) {
    Launch launch;
    AppDelegate& delegate = launch.start();
    QWidget* walkthrough = delegate.onboardingWindow();
    // While the walkthrough is open, reopening keeps that very window and does not put the
    // settings beside it.
    EXPECT_TRUE(delegate.applicationShouldHandleReopen());
    EXPECT_EQ(delegate.onboardingWindow(), walkthrough);
    EXPECT_EQ(delegate.settingsWindow(), nullptr);
    walkthrough->close();
    // With the walkthrough closed the same call has to fall through to the settings.
    EXPECT_TRUE(delegate.applicationShouldHandleReopen());
    EXPECT_NE(delegate.settingsWindow(), nullptr);
}

TEST(AppDelegate, OpensThePopoverForOurLinksOnly) {
    Launch launch;
    launch.bench.defaults->set(AppDelegate::didOnboardKey, true);
    AppDelegate& delegate = launch.start();
    // No account is added to this bench, so the id belongs to none. The popover is still expected
    // to take it over as its selection.
    const UUID other = UUID();
    struct Case {
        QString url;
        bool opens;
        std::optional<UUID> focus;
    };
    // A well-formed id is selected; "nope" is not one, so the popover opens without a selection,
    // as it does for a link without an account. The last row has the same host and path as the
    // first, so only its scheme can make the difference.
    const Case cases[] = {
        {QStringLiteral("tallywick://account/") + QString::fromStdString(other.uuidString()), true, other},
        {QStringLiteral("tallywick://account/nope"), true, std::nullopt},
        {QStringLiteral("tallywick://open"), true, std::nullopt},
        {QStringLiteral("https://account/") + QString::fromStdString(other.uuidString()), false, std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case has to start with the popover closed, or the https link would find the one
        // opened by the case before it. The second that passes lets the closing settle.
        delegate.statusItems().closePopover();
        launch.pass(1);
        delegate.open(c.url);
        launch.pass(0.31);
        EXPECT_EQ(delegate.statusItems().isPopoverShown(), c.opens) << c.url.toStdString();
        // The selection is compared only for links that open the popover; for the others there is
        // nothing to look at.
        if (c.opens) {
            EXPECT_EQ(delegate.statusItems().popoverView()->selection(), c.focus) << c.url.toStdString();
        }
    }
    delegate.statusItems().closePopover();
}

TEST(AppDelegate, RestartsTheWidgetOnceAfterItsExecutableChanged) {
    Launch launch;
    launch.bench.defaults->set(AppDelegate::didOnboardKey, true);
    launch.start();
    EXPECT_TRUE(launch.restarts.empty()) << "no executable, no check";

    const std::filesystem::path widget = launch.bench.dir / "TallywickWidget";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the next launch reads its time.
    std::ofstream(widget) << "v1";
    launch.start();
    // No date has been stored for the executable yet, so its first appearance counts as a change.
    ASSERT_EQ(launch.restarts.size(), 1u);
    EXPECT_EQ(launch.restarts[0], widget);
    launch.start();
    EXPECT_EQ(launch.restarts.size(), 1u) << "the same time is not a change";

    // A newer build: a later modification time.
    struct timespec times[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
    // The first entry leaves the access time alone, the second sets the modification time.
    // 2'000'000'000 seconds falls in 2033, well after the time the file got when it was written,
    // and a whole number of that size is exact in a double, so the stored value can be compared
    // with equality below.
    ASSERT_EQ(::utimensat(AT_FDCWD, widget.c_str(), times, 0), 0);
    launch.start();
    EXPECT_EQ(launch.restarts.size(), 2u);
    EXPECT_EQ(launch.bench.defaults->doubleValue(AppDelegate::widgetBinaryDateKey), 2'000'000'000.0);
}

TEST(AppDelegate, TheDemoSnapshotNeverStartsTheModel) {
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "with a tray" : "without a tray");
        Launch launch;
        // Must be set before start(), which copies it into the services.
        launch.tray = tray;
        launch.bench.defaults->set(AppDelegate::didOnboardKey, true);
        // There is an account with usage ready to be served, so a model that did start would have
        // something to fetch. Only then does the count of zero requests below mean anything.
        launch.bench.add(ProviderID::poe, "Alpha", "key");
        launch.bench.serveUsage(10);
        const std::string shot = (launch.bench.dir / "shot.png").string();
        AppDelegate& delegate = launch.start({{"TALLYWICK_DEMO", "1"}, {"TALLYWICK_SNAPSHOT", shot}});
        // Together with the 0.2 seconds further down this brackets the end: nothing has quit at
        // 2.4 seconds, and at 2.6 the picture is written and the program has been asked to quit
        // once.
        launch.pass(2.4);
        EXPECT_TRUE(launch.bench.model->showsSampleData());
        EXPECT_EQ(launch.bench.requestsTo("https://"), 0u) << "no refresh and no update check";
        EXPECT_NE(delegate.settingsWindow(), nullptr);
        EXPECT_EQ(launch.terminations, 0);
        launch.pass(0.2);
        EXPECT_EQ(launch.terminations, 1);
        EXPECT_TRUE(std::filesystem::exists(shot));
        // There may be no popover window, depending on the tray, so it is hidden only if it
        // exists.
        if (QWidget* window = delegate.statusItems().popoverWindow()) {
            window->hide();
        }
    }
}

TEST(AppDelegate, PhotographsThePopoverOnTheNamedAccount) {
    Launch launch;
    launch.bench.defaults->set(AppDelegate::didOnboardKey, true);
    // This returns a finished model, and the reference stays good because start() makes a new one
    // only when the bench has none.
    AppModel& model = test::threeAccounts(launch.bench);
    const std::string shot = (launch.bench.dir / "popover.png").string();
    // The name after the colon picks the account: B is expected to be the second of the model's
    // menu bar states, index 1. The tag and the tab are separate variables and are checked one by
    // one.
    AppDelegate& delegate = launch.start({{"TALLYWICK_SNAPSHOT", shot},
                                          {"TALLYWICK_SNAPSHOT_TARGET", "popover:B"},
                                          {"TALLYWICK_SNAPSHOT_TAG", "ops"},
                                          {"TALLYWICK_SNAPSHOT_TAB", "mrr"}});
    // At 6.31 seconds the popover must be open and set up, so it can be examined before the
    // program asks to quit, which it has done by 8.01 seconds.
    launch.pass(6.31);
    ASSERT_TRUE(delegate.statusItems().isPopoverShown());
    EXPECT_EQ(delegate.statusItems().popoverView()->selection(), model.menuBarStates()[1].id());
    EXPECT_EQ(delegate.statusItems().popoverView()->tab(), AccountTab::mrr);
    EXPECT_EQ(model.activeTag(), "ops");
    launch.pass(1.7);
    EXPECT_EQ(launch.terminations, 1);
    EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST(AppDelegate, TheRecapWithAVideoWritesThePosterAndThePictureThenQuitsOnce) {
    Launch launch;
    launch.bench.defaults->set(AppDelegate::didOnboardKey, true);
    const std::filesystem::path video = launch.bench.dir / "recap.mp4";
    const std::string shot = (launch.bench.dir / "recap.png").string();
    AppDelegate& delegate = launch.start({{"TALLYWICK_SNAPSHOT", shot},
                                          {"TALLYWICK_SNAPSHOT_TARGET", "wrapped"},
                                          {"TALLYWICK_WRAPPED_VIDEO", video.string()},
                                          {"TALLYWICK_SNAPSHOT_SCALE", "1"}});
    EXPECT_TRUE(launch.bench.model->showsSampleData()) << "the recap always shows sample data";
    ASSERT_NE(delegate.wrappedWindow(), nullptr);
    // A few frames stand in for the whole story, which would take a minute to encode here.
    WrappedExporter::limitFramesForTesting(4);
    launch.pass(1.9);
    // Reaching 1.9 seconds must not have ended the program; the quit belongs after the export, not
    // to a timer that runs beside it.
    EXPECT_EQ(launch.terminations, 0);
    launch.pass(0.2);
    // The export draws a frame per turn of the event loop; the poster and picture follow it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return launch.terminations == 1; }, 30000));
    // The limit is static and would carry over into later tests in the same process, so it is
    // lifted as soon as the export is over.
    WrappedExporter::limitFramesForTesting(std::nullopt);
    EXPECT_EQ(launch.terminations, 1);
    // For a missing file file_size throws, so this covers the video's existence as well as its
    // content.
    EXPECT_GT(std::filesystem::file_size(video), 0u);
    // The video's extension stays in front of the poster's.
    EXPECT_TRUE(std::filesystem::exists(video.string() + ".png"));
    const QImage picture(QString::fromStdString(shot));
    // The window can still be measured because terminate only counts here and leaves the delegate
    // and its windows in place.
    EXPECT_EQ(picture.size(), delegate.wrappedWindow()->size()) << "scale 1: one pixel per point";
    // Ten minutes of bench time, to let any deadline still pending come due after the regular
    // quit.
    launch.pass(600);
    EXPECT_EQ(launch.terminations, 1) << "the fallback deadline does not quit a second time";
}

} // namespace
} // namespace tw
