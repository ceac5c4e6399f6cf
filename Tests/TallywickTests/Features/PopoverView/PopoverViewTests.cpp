// The popover shell on screen (offscreen): "Clear filter", a tag segment and a row of the More list
// change the model's active tag (the row only after its list has closed); the More search starts
// empty on every opening; the header follows navigation and the refresh flag; the footer's clock
// runs only while the popover shows; the height report is the content's natural height whatever the
// popover's height, and nothing while an empty state shows.
#include "Features/PopoverView/PopoverView.hpp"

#include "AppKit/AccessibilitySettings.hpp"
#include "DesignSystem/Animator.hpp"
#include "DesignSystem/EmptyStateView.hpp"
#include "DesignSystem/SelectableButton.hpp"
#include "DesignSystem/SpendWindow/PresetRow.hpp"
#include "Features/PopoverView/CountBadge.hpp"
#include "Features/PopoverView/PopoverContent.hpp"
#include "Features/PopoverView/SegmentTrack.hpp"
#include "Features/PopoverView/TagFilterBar.hpp"
#include "Features/PopoverView/TagMoreList.hpp"
#include "Features/PopoverView/TextButton.hpp"
#include "Features/PopoverView/UpdateBanner.hpp"
#include "Features/RevenueViews/AccountTabs.hpp"
#include "Foundation/Clock.hpp"
#include "TallywickTests/Features/PopoverView/PopoverFixtures.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tw {
namespace {

using test::popoverAccount;
using test::popoverModel;
using test::popoverPreview;

// Five tags (ABC, Lab, Ops, Prod, Zed) over five cost accounts, and one registrar.
std::vector<AccountState> taggedStates() {
    return {
        popoverAccount("Alpha", {"Lab"}),   popoverAccount("Beta", {"ABC"}),
        popoverAccount("Gamma", {"Ops"}),   popoverAccount("Delta", {"Prod"}),
        popoverAccount("Epsilon", {"Zed"}), popoverAccount("Registrar", {"Ops"}, LedgerSide::domains),
    };
}

class PopoverViewOnScreen : public testing::Test {
protected:
    PopoverViewOnScreen() { AccessibilitySettings::setReduceMotionOverride(true); }
    ~PopoverViewOnScreen() override { AccessibilitySettings::setReduceMotionOverride(std::nullopt); }

    struct Shown {
        std::unique_ptr<AppModel> model;
        std::unique_ptr<PopoverView> view;
        std::vector<std::pair<double, bool>> reports;
        // The view each report measured, in step with `reports`.
        std::vector<std::string> views;
        int settingsOpened = 0;
        int quits = 0;
    };

    static std::unique_ptr<Shown> show(AppModel::Preview preview, std::optional<UUID> selection = std::nullopt,
                                       int height = 520) {
        auto shown = std::make_unique<Shown>();
        shown->model = popoverModel(std::move(preview));
        Shown* raw = shown.get();
        PopoverView::Callbacks callbacks;
        callbacks.onOpenSettings = [raw] { ++raw->settingsOpened; };
        callbacks.onQuit = [raw] { ++raw->quits; };
        callbacks.onContentHeight = [raw](double h, bool tagBar, const std::string& view) {
            raw->reports.emplace_back(h, tagBar);
            raw->views.push_back(view);
        };
        shown->view = std::make_unique<PopoverView>(*shown->model, selection, std::move(callbacks));
        shown->view->resize(360, height);
        shown->view->show();
        settle();
        return shown;
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    template <class T = QWidget> static T* part(const PopoverView& view, const char* name) {
        return view.findChild<T*>(QString::fromLatin1(name));
    }

    static detail::SelectableButton* segment(const TagFilterBar& bar, const QString& title) {
        for (auto* button : bar.track().segments()) {
            if (button->text() == title) {
                return button;
            }
        }
        return nullptr;
    }

    // A button named `name`, or an account row, whose spoken name follows the label with its figure.
    static QAbstractButton* visibleButton(const PopoverView& view, const QString& name) {
        for (auto* button : view.findChildren<QAbstractButton*>()) {
            const QString spoken = button->accessibleName();
            if ((spoken == name || spoken.startsWith(name + ", ")) && button->isVisible()) {
                return button;
            }
        }
        return nullptr;
    }

    static QStringList rowTitles(const TagMoreList& list) {
        QStringList out;
        for (const PresetRow* row : list.rows()) {
            out << row->title() + (row->isOn() ? "*" : "");
        }
        return out;
    }
};

TEST_F(PopoverViewOnScreen, clearFilterASegmentAndAMoreRowChangeTheActiveTag) {
    auto preview = popoverPreview(taggedStates());
    preview.activeTag = "Nobody";
    auto shown = show(std::move(preview));
    AppModel& model = *shown->model;
    PopoverView& view = *shown->view;

    // A tag no enabled account carries: the empty state, whose button clears the filter.
    auto* empty = part<EmptyStateView>(view, "emptyState");
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(empty->button(), nullptr);
    EXPECT_EQ(empty->button()->text(), "Clear filter");
    QTest::mouseClick(empty->button(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(model.activeTag());
    EXPECT_EQ(shown->settingsOpened, 0);
    EXPECT_FALSE(empty->isVisible());
    EXPECT_TRUE(part(view, "content")->isVisible()) << "the overview returns";

    auto* bar = part<TagFilterBar>(view, "tagBar");
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_NE(segment(*bar, "Lab"), nullptr);
    QTest::mouseClick(segment(*bar, "Lab"), Qt::LeftButton);
    EXPECT_EQ(model.activeTag(), "Lab");
    EXPECT_TRUE(segment(*bar, "Lab")->isSelectedForAccessibility());
    QTest::mouseClick(segment(*bar, "Lab"), Qt::LeftButton);
    EXPECT_FALSE(model.activeTag()) << "re-picking the selected tag clears the filter";
    EXPECT_TRUE(segment(*bar, "All")->isSelectedForAccessibility());

    // More: search, pick a row; the pick lands one turn after the list has closed.
    ASSERT_NE(segment(*bar, "More 2"), nullptr);
    QTest::mouseClick(segment(*bar, "More 2"), Qt::LeftButton);
    ASSERT_TRUE(bar->isShowingMore());
    TagMoreList* list = bar->moreList();
    EXPECT_EQ(rowTitles(*list), (QStringList{"ABC", "Lab", "Ops", "Prod", "Zed"})) << "every tag, not only hidden";
    QTest::keyClicks(list->searchField(), "ab");
    EXPECT_EQ(rowTitles(*list), (QStringList{"ABC", "Lab"}));
    QTest::keyClicks(list->searchField(), "q");
    EXPECT_TRUE(rowTitles(*list).isEmpty());
    EXPECT_FALSE(list->noMatch()->isHidden()) << "No tag matches";
    QTest::keyClick(list->searchField(), Qt::Key_Backspace);
    QTest::mouseClick(list->rows()[1], Qt::LeftButton);
    EXPECT_FALSE(bar->isShowingMore());
    EXPECT_FALSE(model.activeTag()) << "not before the list has gone";
    settle();
    EXPECT_EQ(model.activeTag(), "Lab");

    // Reopening starts with an empty search over every tag, the active one ticked.
    QTest::mouseClick(segment(*bar, "More 2"), Qt::LeftButton);
    ASSERT_TRUE(bar->isShowingMore());
    EXPECT_TRUE(bar->moreList()->searchField()->text().isEmpty());
    EXPECT_EQ(rowTitles(*bar->moreList()), (QStringList{"ABC", "Lab*", "Ops", "Prod", "Zed"}));
    // The ticked row clears the filter, like the selected segment.
    QTest::mouseClick(bar->moreList()->rows()[1], Qt::LeftButton);
    settle();
    EXPECT_FALSE(model.activeTag());
}

TEST_F(PopoverViewOnScreen, theHeightReportIsTheNaturalContentHeight) {
    auto low = show(popoverPreview(taggedStates()), std::nullopt, 300);
    auto tall = show(popoverPreview(taggedStates()), std::nullopt, 700);
    ASSERT_FALSE(low->reports.empty());
    ASSERT_FALSE(tall->reports.empty());
    EXPECT_GT(low->reports.back().first, 100) << "five rows and a domains row, padded";
    EXPECT_EQ(low->reports.back(), tall->reports.back());
    EXPECT_TRUE(low->reports.back().second) << "the tag bar shows";

    // Resizing the popover itself changes nothing.
    const auto before = tall->reports.size();
    tall->view->resize(360, 420);
    settle();
    EXPECT_EQ(tall->reports.size(), before);

    // Opening on an account: its own height, and no tag bar. Going back reports the overview's
    // height straight away, never a passing one measured before the new rows were in place.
    const auto states = taggedStates();
    auto detail = show(popoverPreview(states), states.front().id(), 300);
    ASSERT_FALSE(detail->reports.empty());
    EXPECT_FALSE(detail->reports.back().second);
    // Each report names the view it measured, so the host may let a new view shrink the popover.
    EXPECT_EQ(detail->views.back(), states.front().id().uuidString());
    EXPECT_EQ(low->views.back(), "overview");
    const size_t opened = detail->reports.size();
    QTest::mouseClick(part<QAbstractButton>(*detail->view, "back"), Qt::LeftButton);
    settle();
    ASSERT_GT(detail->reports.size(), opened);
    for (size_t i = opened; i < detail->reports.size(); ++i) {
        EXPECT_EQ(detail->reports[i], low->reports.back());
        EXPECT_EQ(detail->views[i], "overview");
    }

    // An empty state measures nothing; without a filter its button opens the settings.
    auto empty = show(popoverPreview({}));
    EXPECT_TRUE(empty->reports.empty());
    auto* connect = part<EmptyStateView>(*empty->view, "emptyState");
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(connect->button()->text(), "Add an account");
    QTest::mouseClick(connect->button(), Qt::LeftButton);
    EXPECT_EQ(empty->settingsOpened, 1);
    // Opening never sent a passing, wrong height the host would have resized to.
    for (const auto& report : low->reports) {
        EXPECT_EQ(report, low->reports.back());
    }
}

TEST_F(PopoverViewOnScreen, theHeaderFollowsNavigation) {
    const auto states = taggedStates();
    const AccountState& alpha = states.front();
    auto shown = show(popoverPreview(states), alpha.id());
    PopoverView& view = *shown->view;
    auto* back = part<QAbstractButton>(view, "back");
    auto* title = part<QLabel>(view, "title");
    auto* badge = part<detail::CountBadge>(view, "countBadge");
    auto* bar = part<TagFilterBar>(view, "tagBar");

    EXPECT_TRUE(back->isVisible());
    EXPECT_EQ(title->text(), "Alpha");
    EXPECT_FALSE(badge->isVisible());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(view.selection(), alpha.id());

    QTest::mouseClick(back, Qt::LeftButton);
    settle();
    EXPECT_FALSE(view.selection());
    EXPECT_FALSE(back->isVisible());
    EXPECT_EQ(title->text(), "Tallywick");
    ASSERT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), "6");
    EXPECT_TRUE(bar->isVisible());

    // The overview's rows navigate; the domains row opens the board only.
    QAbstractButton* row = visibleButton(view, "Gamma");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    settle();
    EXPECT_EQ(title->text(), "Gamma");
    EXPECT_EQ(view.tab(), AccountTab::overview);
    QTest::mouseClick(back, Qt::LeftButton);
    settle();
    QAbstractButton* domains = visibleButton(view, "Domains");
    ASSERT_NE(domains, nullptr);
    QTest::mouseClick(domains, Qt::LeftButton);
    settle();
    EXPECT_TRUE(view.showsDomains());
    EXPECT_EQ(title->text(), "Domains");
    EXPECT_TRUE(back->isVisible());
    EXPECT_FALSE(badge->isVisible());
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(PopoverViewOnScreen, navigationFadesTheContentInUnlessMotionIsReduced) {
    const auto states = taggedStates();
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "Reduce Motion" : "motion allowed");
        AccessibilitySettings::setReduceMotionOverride(reduce);
        auto shown = show(popoverPreview(states), states.front().id());
        auto* scroll = shown->view->findChild<QScrollArea*>();
        auto* motion = shown->view->findChild<detail::Animator*>(QStringLiteral("navigationMotion"));
        ASSERT_NE(motion, nullptr);
        QTest::mouseClick(part<QAbstractButton>(*shown->view, "back"), Qt::LeftButton);
        EXPECT_EQ(scroll->graphicsEffect() != nullptr, !reduce);
        EXPECT_EQ(motion->isRunning(), !reduce);
        motion->finish();
        EXPECT_EQ(scroll->graphicsEffect(), nullptr) << "the content stands without the fade afterwards";
        EXPECT_FALSE(shown->view->selection()) << "the navigation itself happens at once either way";
    }
}

TEST_F(PopoverViewOnScreen, theTabBarWritesTheShellsTabAndAnOfferThatGoesShowsTheCard) {
    auto states = taggedStates();
    UsageSnapshot snapshot;
    snapshot.projects = std::vector<ProjectUsage>{ProjectUsage{}};
    states.front().snapshot = snapshot;
    auto preview = popoverPreview(states);
    auto shown = show(preview, states.front().id());
    auto* content = shown->view->findChild<PopoverContent*>();
    ASSERT_NE(content->tabBar(), nullptr) << "the card and the projects";
    const auto& segments = content->tabBar()->track().segments();
    ASSERT_EQ(segments.size(), 2U);
    AccountTabs* bar = content->tabBar();
    QTest::mouseClick(segments[1], Qt::LeftButton);
    EXPECT_EQ(shown->view->tab(), AccountTab::projects);
    EXPECT_EQ(content->tabBar(), bar) << "the same bar, so its marker can glide";
    EXPECT_EQ(bar->selection(), AccountTab::projects);

    // A refresh drops the projects: the card alone, no bar, and the shell's tab stays as it was.
    preview.states.front().snapshot = UsageSnapshot{};
    shown->model->showPreview(preview);
    EXPECT_EQ(content->tabBar(), nullptr);
    EXPECT_EQ(shown->view->tab(), AccountTab::projects);
    // Back to the overview and into any account: the card first.
    QTest::mouseClick(part<QAbstractButton>(*shown->view, "back"), Qt::LeftButton);
    EXPECT_EQ(shown->view->tab(), AccountTab::overview);
}

TEST_F(PopoverViewOnScreen, aSelectionOutsideTheFilterShowsTheOverviewWithoutTheTagBar) {
    auto states = taggedStates();
    const UUID alpha = states.front().id();
    auto preview = popoverPreview(states);
    preview.activeTag = "Ops";
    auto shown = show(std::move(preview), alpha);
    PopoverView& view = *shown->view;
    EXPECT_FALSE(part(view, "back")->isVisible());
    EXPECT_EQ(part<QLabel>(view, "title")->text(), "Tallywick");
    EXPECT_EQ(part<detail::CountBadge>(view, "countBadge")->text(), "2");
    EXPECT_FALSE(part(view, "tagBar")->isVisible()) << "the selection itself hides the bar";

    // The account comes back while the popover is open: its detail returns.
    shown->model->setActiveTag(std::nullopt);
    settle();
    EXPECT_TRUE(part(view, "back")->isVisible());
    EXPECT_EQ(part<QLabel>(view, "title")->text(), "Alpha");
}

TEST_F(PopoverViewOnScreen, refreshFlagAndFooter) {
    Clock::ScopedOverride clock(Date::fromTimeIntervalSince1970(1'758'196'800));
    auto preview = popoverPreview(taggedStates());
    preview.isRefreshing = true;
    auto shown = show(preview);
    PopoverView& view = *shown->view;
    auto* refresh = part<QAbstractButton>(view, "refresh");
    EXPECT_TRUE(part(view, "spinner")->isVisible());
    EXPECT_FALSE(refresh->isEnabled());
    preview.isRefreshing = false;
    shown->model->showPreview(preview);
    EXPECT_FALSE(part(view, "spinner")->isVisible());
    EXPECT_TRUE(refresh->isEnabled());

    // Before the first refresh the line is empty; Settings and Quit still work.
    auto* updated = part<QLabel>(view, "updated");
    EXPECT_TRUE(updated->text().isEmpty());
    QTest::mouseClick(part<QPushButton>(view, "settings"), Qt::LeftButton);
    QTest::mouseClick(part<QPushButton>(view, "quit"), Qt::LeftButton);
    EXPECT_EQ(shown->settingsOpened, 1);
    EXPECT_EQ(shown->quits, 1);

    // A refresh that read no figure leaves the line empty: it says when figures were read.
    preview.lastRefreshAt = Date::now();
    shown->model->showPreview(preview);
    EXPECT_TRUE(updated->text().isEmpty());
    // Figures read a minute ago show at once; the 30 s clock moves them on, and runs only while shown.
    UsageSnapshot read;
    read.fetchedAt = Date::now().addingTimeInterval(-60);
    preview.states[0].snapshot = read;
    shown->model->showPreview(preview);
    EXPECT_EQ(updated->text(), "Updated 1m ago");
    auto* footerClock = view.findChild<QTimer*>(QStringLiteral("footerClock"));
    ASSERT_NE(footerClock, nullptr);
    EXPECT_TRUE(footerClock->isActive());
    EXPECT_EQ(footerClock->interval(), 30'000);
    Clock::ScopedOverride later(Date::now().addingTimeInterval(240));
    QMetaObject::invokeMethod(&view, "tickFooter");
    EXPECT_EQ(updated->text(), "Updated 5m ago");
    preview.lastPassFailed = true;
    shown->model->showPreview(preview);
    EXPECT_EQ(updated->text(), "Updated 5m ago \u00B7 refresh failed");
    view.hide();
    EXPECT_FALSE(footerClock->isActive());
}

TEST_F(PopoverViewOnScreen, theRefreshButtonStartsAUserRefreshOfTheRealModel) {
    test::ModelBench bench;
    bench.add(ProviderID::poe, "Alpha", "key");
    bench.http->always(test::coordinator::usageURL, test::coordinator::used(10));
    AppModel& model = bench.make();
    bench.settle();
    PopoverView view(model, std::nullopt, {});
    view.resize(360, 400);
    view.show();
    auto* refresh = part<QAbstractButton>(view, "refresh");
    ASSERT_TRUE(refresh->isEnabled());
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_TRUE(model.isRefreshing());
    EXPECT_TRUE(part(view, "spinner")->isVisible());
    EXPECT_FALSE(refresh->isEnabled()) << "one refresh at a time from here";
    bench.settle();
    EXPECT_FALSE(model.isRefreshing());
    EXPECT_FALSE(part(view, "spinner")->isVisible());
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_EQ(model.lastRefreshAt(), bench.now());
    EXPECT_TRUE(part<QLabel>(view, "updated")->text().startsWith("Updated ")) << "at once, not on the next tick";
    EXPECT_GE(bench.requestsTo(test::coordinator::usageURL), 1U);
}

TEST_F(PopoverViewOnScreen, theUpdateBannerOpensOnlyItsHTTPSAddress) {
    std::vector<std::string> opened;
    UpdateBanner banner([&](const URL& url) {
        opened.push_back(url.absoluteString());
        return true;
    });
    banner.setUpdate(AvailableUpdate{"2.0", 200, *URL::make("https://updates.example.com/Tallywick-2.0.tar.gz")});
    banner.show();
    EXPECT_EQ(banner.message()->text(), "Tallywick 2.0 is available");
    ASSERT_TRUE(banner.download()->isVisible());
    QTest::mouseClick(banner.download(), Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://updates.example.com/Tallywick-2.0.tar.gz"}));

    banner.setUpdate(AvailableUpdate{"2.1", 210, *URL::make("file:///tmp/launcher.desktop")});
    EXPECT_FALSE(banner.download()->isVisible()) << "nothing to offer";
    QTest::mouseClick(banner.download(), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 1U);

    // In the popover the banner stands only while an update is on offer.
    auto preview = popoverPreview(taggedStates());
    auto shown = show(preview);
    EXPECT_FALSE(part(*shown->view, "updateBanner")->isVisible());
    preview.availableUpdate = AvailableUpdate{"2.0", 200, *URL::make("https://updates.example.com/t")};
    shown->model->showPreview(preview);
    EXPECT_TRUE(part(*shown->view, "updateBanner")->isVisible());
}

TEST_F(PopoverViewOnScreen, textFromAccountsIsPlainText) {
    auto states = taggedStates();
    states.front().account.label = "<img src=x><b>Alpha</b>";
    auto shown = show(popoverPreview(states), states.front().id());
    auto* title = part<QLabel>(*shown->view, "title");
    EXPECT_EQ(title->text(), "<img src=x><b>Alpha</b>");
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
}

} // namespace
} // namespace tw
