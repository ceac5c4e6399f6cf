// The recap window: it switches the application's spend window to the chosen period and puts the
// old one back on closing, steps through slides by clicks, and saves or copies the poster through
// injected choosers (no real dialog ever opens), as well as the banner that opens it.
#include "Features/Wrapped/WrappedView.hpp"

#include "Features/Wrapped/WrappedBanner.hpp"
#include "Support/Recap/WrappedPeriod.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tw {
namespace {

// Drives WrappedView against a model from ModelBench, calling the view's methods directly and
// reading back its message, its export state or the model's settings. open() swaps the save
// chooser for one that records the suggested name in asked and returns answer, where an empty
// answer plays a user who cancels. Destroying the view stands for closing the window, which is how
// restoring the spend window and cancelling an export are checked. The banner is tested on its
// own, without the fixture.
struct WrappedViewTest : ::testing::Test {
    test::ModelBench bench;
    // Members initialise in declaration order, so bench must stay declared above this reference.
    AppModel& model = bench.make();
    std::vector<QString> asked;
    std::optional<std::filesystem::path> answer;

    std::unique_ptr<WrappedView> open() {
        bench.settle();
        auto view = std::make_unique<WrappedView>(model);
        // Captures the fixture, so the view must not outlive it; the tests keep the returned
        // pointer in a local, which is destroyed first.
        view->savePanel = [this](const QString& name, const QString&) {
            asked.push_back(name);
            return answer;
        };
        view->show();
        bench.settle();
        return view;
    }
};

TEST_F(WrappedViewTest, choosingAPeriodSwitchesTheSpendWindowAndClosingRestoresIt) {
    // Gives the view a known window to remember, different from the ones chosen later in the test.
    model.setSpendWindow(SpendWindow::rolling(7));
    bench.settle();
    auto view = open();
    const Date now = Date::now();
    // Nothing has been selected yet: opening the window is enough to switch the model to this
    // month.
    EXPECT_EQ(model.config().display.spendWindow,
              WrappedPeriod::thisMonth(now, Calendar::tallywick()).window(now, Calendar::tallywick()));
    view->select(WrappedPeriod::today());
    bench.settle();
    EXPECT_EQ(model.config().display.spendWindow, SpendWindow::today());
    // The user picks another window elsewhere meanwhile; closing still puts back the first one.
    model.setSpendWindow(SpendWindow::rolling(30));
    bench.settle();
    view.reset();
    bench.settle();
    EXPECT_EQ(model.config().display.spendWindow, SpendWindow::rolling(7));
}

TEST_F(WrappedViewTest, clicksStepBackOnTheLeftThirdAndForwardElsewhereWrappingAround) {
    auto view = open();
    ASSERT_EQ(view->recap().slides.size(), 2u) << "no accounts: the opening and closing slides";
    // Pins the starting slide, so the steps below do not depend on how far playback has moved
    // since opening.
    view->restart(0);
    // The boundary is 120, a third of a 360-wide slide, and belongs to the forward side: 119.9
    // goes back from slide 0 to 1 of the two, 120 goes forward from 1 to 0.
    view->step(119.9);
    EXPECT_EQ(view->currentSlide(), 1) << "back from the first slide lands on the last";
    view->step(120);
    EXPECT_EQ(view->currentSlide(), 0) << "forward from the last slide lands on the first";
    view->step(300);
    EXPECT_EQ(view->currentSlide(), 1);
}

TEST_F(WrappedViewTest, thePosterIsSavedThroughTheChooserAndCancellingChangesNothing) {
    test::TempDirectory dir;
    auto view = open();
    answer = std::nullopt;
    view->savePoster();
    // The chooser was opened once with the suggested name, and its empty answer left no message
    // and no exported file.
    EXPECT_EQ(asked, (std::vector<QString>{"Tallywick Wrapped.png"}));
    EXPECT_FALSE(view->message());
    EXPECT_FALSE(view->exported());

    answer = dir / "poster.png";
    view->savePoster();
    ASSERT_TRUE(std::filesystem::exists(*answer));
    EXPECT_EQ(QImage(QString::fromStdString(answer->string())).size(), QSize(1080, 1920));
    EXPECT_EQ(view->message(), "Saved poster.png.");
    EXPECT_EQ(view->exported(), answer);

    view->select(WrappedPeriod::today());
    EXPECT_FALSE(view->exported()) << "the share row belongs to the period it was made for";
    EXPECT_EQ(view->message(), "Saved poster.png.") << "the status line stays";

    // The folder does not exist, so the write fails after the chooser has answered. Selecting a
    // period has already cleared exported(), and the failed save must not set it again.
    answer = dir / "missing" / "poster.png";
    view->savePoster();
    ASSERT_TRUE(view->message());
    EXPECT_NE(*view->message(), "Saved poster.png.") << "a write failure is shown";
    EXPECT_FALSE(view->exported());
}

TEST_F(WrappedViewTest, aPosterThatCannotBeDrawnIsReportedWhenSavingAndIgnoredWhenCopying) {
    auto view = open();
    std::vector<QByteArray> copied;
    // Keeps the test away from the real clipboard and captures the bytes that would go there.
    view->copyToClipboard = [&](const QByteArray& png) { copied.push_back(png); };
    view->copyPoster();
    ASSERT_EQ(copied.size(), 1u);
    // These are the first four bytes of the PNG signature. The hex escape ends at P because that
    // is not a hex digit.
    EXPECT_TRUE(copied[0].startsWith("\x89PNG"));
    EXPECT_EQ(view->message(), "Copied. Paste it straight into a post.");

    // An empty result stands for a failed drawing. Copying then leaves both the clipboard and the
    // earlier message alone, while saving reports it.
    view->posterRenderer = [](const WrappedRecap&) { return std::optional<QByteArray>(); };
    view->copyPoster();
    EXPECT_EQ(copied.size(), 1u);
    EXPECT_EQ(view->message(), "Copied. Paste it straight into a post.");
    view->savePoster();
    // The poster is therefore rendered before the chooser is shown; the opposite order would ask
    // for a name first.
    EXPECT_TRUE(asked.empty()) << "no chooser opens for a poster that cannot be drawn";
    EXPECT_EQ(view->message(), "The image could not be drawn.");
}

TEST_F(WrappedViewTest, theSoundSettingIsStoredAndOnWhenAbsent) {
    auto view = open();
    EXPECT_TRUE(view->sound());
    view->setSound(false);
    // The fallback passed here is true, so false can only come from a stored value.
    EXPECT_FALSE(bench.defaults->boolValue(WrappedView::soundKey, true));
    // A second view on the same model shows that the setting is read back from storage and not
    // just held in the first view.
    auto again = std::make_unique<WrappedView>(model);
    EXPECT_FALSE(again->sound());
}

TEST_F(WrappedViewTest, closingTheWindowCancelsARunningExport) {
    test::TempDirectory dir;
    auto view = open();
    answer = dir / "story.mp4";
    view->exportVideo();
    ASSERT_TRUE(view->exportProgress());
    ASSERT_TRUE(view->runningExport());
    // A QPointer turns null when its object is destroyed, so it can be tested after the view is
    // gone.
    QPointer<WrappedExporter> job = view->runningExport();
    view.reset();
    // Delivers pending deleteLater() calls, as no event loop is running here to do so; the job and
    // its files are checked straight after.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(job);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(WrappedViewTest, anExportFreezesTheControlsAndAFailureIsShown) {
    test::TempDirectory dir;
    auto view = open();
    // Finds a button by its visible text among all descendants. The cast on the last return gives
    // both returns the same type, which the lambda's deduced return type requires.
    const auto button = [&](const char* text) {
        for (QPushButton* b : view->findChildren<QPushButton*>()) {
            if (b->text() == text) {
                return b;
            }
        }
        return static_cast<QPushButton*>(nullptr);
    };
    answer = std::nullopt;
    view->exportVideo();
    EXPECT_EQ(asked, (std::vector<QString>{"Tallywick Wrapped.mp4"}));
    EXPECT_FALSE(view->exportProgress()) << "a cancelled chooser starts nothing";

    answer = dir / "missing" / "story.mp4";
    view->exportVideo();
    // No events are processed between starting the export and these checks, so the controls are
    // seen frozen before the failure comes in.
    ASSERT_TRUE(view->exportProgress());
    EXPECT_FALSE(button("Export video")->isEnabled());
    EXPECT_FALSE(button("Save image")->isEnabled());
    EXPECT_FALSE(button("Copy image")->isEnabled());
    // Processes events until the export clears its progress, for at most 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->exportProgress(); }, 20000));
    ASSERT_TRUE(view->message());
    EXPECT_TRUE(view->message()->starts_with("The video could not be written: "));
    EXPECT_FALSE(view->exported());
    EXPECT_TRUE(button("Export video")->isEnabled());
}

TEST(WrappedBanner, namesThisMonthAndRunsItsActionOncePerClick) {
    int opened = 0;
    WrappedBanner banner([&] { ++opened; });
    banner.resize(320, 54);
    EXPECT_TRUE(banner.subtitle().endsWith(" as a story to post"));
    EXPECT_TRUE(banner.subtitle().contains(" so far")) << "this month is the current one";
    EXPECT_EQ(banner.toolTip(), "Open your Wrapped");
    // The click lands at the centre of the 320 by 54 banner.
    QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(160, 27));
    EXPECT_EQ(opened, 1);
}

} // namespace
} // namespace tw
