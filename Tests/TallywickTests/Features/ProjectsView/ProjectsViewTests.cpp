// The projects tab against a model with a defaults file: the stored sort read and never rewritten,
// a pick stored, eight rows and the toggle, the empty window, a token tie, yesterday's window
// against today's work, the loading placeholders, and the row's two menu actions.
#include "Config/SpendWindow.hpp"
#include "DesignSystem/LoadingRedaction.hpp"
#include "DesignSystem/SelectableButton.hpp"
#include "DesignSystem/SpendWindow/WindowSegments.hpp"
#include "Features/ProjectsView/ProjectRow.hpp"
#include "Features/ProjectsView/ProjectsView.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/TimeZone.hpp"
#include "Model/AppModel.hpp"
#include "Model/TimerScheduler.hpp"
#include "Support/TempDirectory.hpp"
#include "Support/TestDates.hpp"
#include "TallywickTests/Model/ModelBench.hpp"
#include "UserDefaults/UserDefaults.hpp"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

using Sort = ProjectUsage::Sort;

// Holds what a projects view needs around it. Member order matters: the time zone is overridden
// before the other members are built and restored after they are gone, the directory exists before
// the defaults file inside it, and the model goes first on destruction.
struct ProjectsBench {
    TimeZone::ScopedOverride zone{"Europe/London"};
    test::TempDirectory dir;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(dir / "defaults.ini");
    // Noon in London, which is on summer time (+01:00) on this date; ages and day windows in the
    // tests are counted from here.
    Date now = test::dateAt("2025-09-18T12:00:00+01:00");
    std::unique_ptr<AppModel> model;

    explicit ProjectsBench(SpendWindow window = SpendWindow::week(), bool changing = false) {
        AppModel::Services services;
        services.defaults = defaults;
        // The model's clock reads the bench through its address, so a bench must stay where it was
        // built for as long as the model lives.
        model = std::make_unique<AppModel>(
            services, [this] { return now; }, std::make_shared<TimerScheduler>());
        AppModel::Preview preview;
        preview.config.display.spendWindow = window;
        preview.isChangingWindow = changing;
        // The preview puts the spend window and the changing flag straight into the model, so
        // these tests need no reload.
        model->showPreview(preview);
    }

    // The view is built on the bench's model and its clock captures the bench, so it must be
    // destroyed first. Declaring the bench before the view in each test takes care of that.
    std::unique_ptr<ProjectsView> view(std::vector<ProjectUsage> projects) {
        auto out = std::make_unique<ProjectsView>(*model, std::move(projects));
        // The clock is set after the projects have gone in, and tests read the rows straight away.
        // An age such as "5m ago" therefore relies on the new clock reaching rows the constructor
        // has already made.
        out->setClock([this] { return now; });
        return out;
    }
};

// A project with one day on 18 September (today) unless other days are given.
ProjectUsage project(std::string path, int64_t tokens, std::optional<double> cost = std::nullopt,
                     std::string lastActive = "2025-09-18T11:00:00+01:00") {
    ProjectUsage p;
    p.path = std::move(path);
    p.lastActive = test::dateAt(lastActive);
    ProjectUsage::Day day;
    day.day = test::dateAt("2025-09-18T00:00:00+01:00");
    day.cost = cost;
    day.tokens = tokens;
    // One entry is one session: this reads "1 session" in a row, and a day with {7, 8} reads "2
    // sessions".
    day.sessions = {1};
    p.days.push_back(day);
    return p;
}

// Names in display order, for visible rows only: a longer list yields eight until it is expanded.
std::vector<std::string> names(const ProjectsView& view) {
    std::vector<std::string> out;
    for (const ProjectRow* row : view.visibleRows()) {
        out.push_back(row->texts().name);
    }
    return out;
}

// The sort menu's items, the checked one marked with a "*".
std::vector<QString> menuItems(const ProjectsView& view) {
    std::vector<QString> out;
    for (const QAction* action : view.sortMenu().actions()) {
        out.push_back(action->text() + (action->isChecked() ? QStringLiteral("*") : QString()));
    }
    return out;
}

// Finds an item by its exact title. The result is null when that sort is not offered, so check it
// before triggering.
QAction* menuItem(const ProjectsView& view, const QString& title) {
    for (QAction* action : view.sortMenu().actions()) {
        if (action->text() == title) {
            return action;
        }
    }
    return nullptr;
}

TEST(ProjectsView, storedSortIsReadButNeverWrittenBack) {
    ProjectsBench bench;
    // Stored before the view is built, so the view's first read already finds a sort that the
    // unpriced projects cannot offer.
    bench.defaults->setString("projectsSort", "cost");
    auto view = bench.view({project("/r/a", 100), project("/r/b", 300)});
    EXPECT_EQ(view->offeredSorts(), (std::vector<Sort>{Sort::tokens, Sort::sessions, Sort::recent}));
    EXPECT_EQ(menuItems(*view),
              (std::vector<QString>{QStringLiteral("Tokens*"), QStringLiteral("Sessions"), QStringLiteral("Recent")}));
    EXPECT_EQ(view->sortButton().text(), QStringLiteral("Tokens"));
    EXPECT_EQ(view->sortButton().accessibleName(), QStringLiteral("Sort by"));
    // Tokens are in force, so 300 comes before 100.
    EXPECT_EQ(names(*view), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(bench.defaults->stringValue("projectsSort"), "cost");

    // Priced data brings the stored sort back into force.
    view->setProjects({project("/r/a", 100, 9.0), project("/r/b", 300, 1.0)});
    // Costs of 9 and 1 run against the token counts, so the order flips to "a", "b" and shows that
    // the rows really follow cost.
    EXPECT_EQ(view->sortInForce(), Sort::cost);
    EXPECT_EQ(menuItems(*view), (std::vector<QString>{QStringLiteral("Cost*"), QStringLiteral("Tokens"),
                                                      QStringLiteral("Sessions"), QStringLiteral("Recent")}));
    EXPECT_EQ(names(*view), (std::vector<std::string>{"a", "b"}));

    // Written to the defaults directly, not through the view; the next setProjects has to read it
    // again. An unknown value counts as cost, and falls to tokens once no day is priced.
    bench.defaults->setString("projectsSort", "size");
    view->setProjects({project("/r/a", 100, 9.0)});
    EXPECT_EQ(view->sortInForce(), Sort::cost);
    view->setProjects({project("/r/a", 100)});
    EXPECT_EQ(view->sortInForce(), Sort::tokens);
    EXPECT_EQ(bench.defaults->stringValue("projectsSort"), "size");
}

TEST(ProjectsView, pickingASortStoresItAndRewritesTheRows) {
    ProjectsBench bench;
    auto view = bench.view({project("/r/a", 100, 2.0), project("/r/b", 300, 1.0)});
    EXPECT_EQ(view->sortInForce(), Sort::cost);
    QAction* sessions = menuItem(*view, QStringLiteral("Sessions"));
    ASSERT_NE(sessions, nullptr);
    // Triggering the action takes the same path as choosing the item in the open menu.
    sessions->trigger();
    EXPECT_EQ(bench.defaults->stringValue("projectsSort"), "sessions");
    // A second UserDefaults on the same file shows that the pick reached the disk and not just the
    // shared object in memory.
    EXPECT_EQ(UserDefaults(bench.dir / "defaults.ini").stringValue("projectsSort"), "sessions");
    EXPECT_EQ(view->sortButton().text(), QStringLiteral("Sessions"));
    EXPECT_EQ(menuItems(*view), (std::vector<QString>{QStringLiteral("Cost"), QStringLiteral("Tokens"),
                                                      QStringLiteral("Sessions*"), QStringLiteral("Recent")}));
    for (const ProjectRow* row : view->visibleRows()) {
        // Each project has a single session, so every headline is "1", and the detail must not
        // mention sessions again.
        EXPECT_EQ(row->texts().headline, "1");
        EXPECT_EQ(row->texts().detail.find("session"), std::string::npos) << row->texts().detail;
    }
}

TEST(ProjectsView, eightRowsThenShowAll) {
    ProjectsBench bench;
    std::vector<ProjectUsage> nine;
    for (int index = 0; index < 9; ++index) {
        // Token counts run from 100 to 108, so no two projects tie.
        nine.push_back(project("/r/p" + std::to_string(index), 100 + index));
    }
    // The braces build a vector from an iterator range: the first eight projects, exactly at the
    // limit, where no toggle is shown.
    auto eight = bench.view({nine.begin(), nine.begin() + 8});
    EXPECT_EQ(eight->visibleRows().size(), 8u);
    EXPECT_EQ(eight->toggleTitle(), QString());

    auto view = bench.view(nine);
    EXPECT_EQ(view->visibleRows().size(), 8u);
    EXPECT_EQ(view->toggleTitle(), QStringLiteral("Show all 9"));
    EXPECT_EQ(view->headerText(), QStringLiteral("9 folders \u00B7 7d"));
    // Expanding is a state of the view, not of the data, which is why the setProjects call below
    // must leave all nine rows showing.
    view->toggleShowsAll();
    EXPECT_EQ(view->visibleRows().size(), 9u);
    EXPECT_EQ(view->toggleTitle(), QStringLiteral("Show fewer"));
    // A republished snapshot keeps the choice.
    view->setProjects(nine);
    EXPECT_EQ(view->visibleRows().size(), 9u);
    view->toggleShowsAll();
    EXPECT_EQ(view->visibleRows().size(), 8u);
    EXPECT_EQ(view->toggleTitle(), QStringLiteral("Show all 9"));
}

TEST(ProjectsView, oneFolderOneSessionAndAnEmptyWindow) {
    ProjectsBench bench;
    auto view = bench.view({project("/r/solo", 100)});
    EXPECT_EQ(view->headerText(), QStringLiteral("1 folder \u00B7 7d"));
    ASSERT_EQ(view->visibleRows().size(), 1u);
    // The project is unpriced and sorted by tokens, so cost has nothing to show, tokens are in the
    // headline, and sessions are all that is left.
    EXPECT_EQ(view->visibleRows()[0]->texts().detail, "1 session");
    EXPECT_FALSE(view->showsEmptyNote());

    // The window covers 17 September, while the project's only day is the 18th. The folder
    // therefore drops out of the count, and the note takes the place of the list.
    ProjectsBench yesterday(SpendWindow::yesterday(test::dateAt("2025-09-18T12:00:00+01:00"), Calendar::tallywick()));
    auto empty = yesterday.view({project("/r/solo", 100)});
    EXPECT_EQ(empty->headerText(), QStringLiteral("0 folders \u00B7 Yesterday"));
    EXPECT_TRUE(empty->showsEmptyNote());
    EXPECT_TRUE(empty->listRedaction().isHidden());
    EXPECT_TRUE(empty->visibleRows().empty());
    EXPECT_EQ(empty->toggleTitle(), QString());
}

TEST(ProjectsView, tokenTieGoesToTheMoreRecentThenToTheName) {
    ProjectsBench bench;
    bench.defaults->setString("projectsSort", "tokens");
    // All three have 500 tokens. "zeta" was active an hour earlier and goes last; the other two
    // also tie on time and fall back to the name. The input is in the reverse of the expected
    // order, so keeping it as given would fail.
    auto view = bench.view({project("/r/zeta", 500, std::nullopt, "2025-09-18T09:00:00+01:00"),
                            project("/r/beta", 500, std::nullopt, "2025-09-18T10:00:00+01:00"),
                            project("/r/alpha", 500, std::nullopt, "2025-09-18T10:00:00+01:00")});
    EXPECT_EQ(names(*view), (std::vector<std::string>{"alpha", "beta", "zeta"}));
}

// Tokens and sessions come from the window's days, but the age comes from the project's last
// activity, even when that lies outside the window.
TEST(ProjectsView, yesterdaysWindowCountsYesterdayButRecentReadsToday) {
    const Date now = test::dateAt("2025-09-18T12:00:00+01:00");
    ProjectsBench bench(SpendWindow::yesterday(now, Calendar::tallywick()));
    ProjectUsage both = project("/r/both", 900, std::nullopt, "2025-09-18T11:55:00+01:00");
    ProjectUsage::Day before;
    before.day = test::dateAt("2025-09-17T00:00:00+01:00");
    before.tokens = 40;
    before.sessions = {7, 8};
    // Goes in front so that the days stay in date order. The project now has 40 tokens yesterday
    // and 900 today, and only the 40 may count.
    both.days.insert(both.days.begin(), before);
    ProjectUsage older = project("/r/older", 10, std::nullopt, "2025-09-17T20:00:00+01:00");
    // Moves this project's only day to yesterday too, so that both projects fall in the window.
    older.days.front().day = before.day;

    bench.defaults->setString("projectsSort", "tokens");
    auto view = bench.view({older, both});
    ASSERT_EQ(names(*view), (std::vector<std::string>{"both", "older"}));
    // Refers to the texts of a row under the tokens sort. The checks after pickSort fetch the row
    // again instead of reusing this reference.
    const auto& texts = view->visibleRows()[0]->texts();
    EXPECT_EQ(texts.headline, "40");
    EXPECT_EQ(texts.place, "5m ago");
    EXPECT_EQ(texts.detail, "2 sessions");

    view->pickSort(Sort::recent);
    // Last activity at 11:55 today beats 20:00 yesterday, so the order stays the same although the
    // sort has changed.
    ASSERT_EQ(names(*view), (std::vector<std::string>{"both", "older"}));
    EXPECT_EQ(view->visibleRows()[0]->texts().headline, "5m ago");
    // There is no branch and the age has moved to the headline, so the place is empty.
    EXPECT_EQ(view->visibleRows()[0]->texts().place, "");
    EXPECT_EQ(view->visibleRows()[0]->texts().detail, "40 tokens \u00B7 2 sessions");
}

TEST(ProjectsView, headerAndListShowAsPlaceholdersWhileTheWindowChanges) {
    // The second argument marks the window as changing, which alone must turn both the header and
    // the list into placeholders; the calm bench below differs only in that flag.
    ProjectsBench bench(SpendWindow::week(), true);
    auto view = bench.view({project("/r/a", 100)});
    EXPECT_TRUE(view->headerRedaction().isLoading());
    EXPECT_TRUE(view->listRedaction().isLoading());

    ProjectsBench calm;
    auto settled = calm.view({project("/r/a", 100)});
    EXPECT_FALSE(settled->headerRedaction().isLoading());
    EXPECT_FALSE(settled->listRedaction().isLoading());
}

// Runs a real window change through the model instead of a preview, holding back the dispatched
// work so that the state in between can be observed.
TEST(ProjectsView, aWindowPickedHereGoesToTheModelAndTheListWaitsForIt) {
    TimeZone::ScopedOverride zone("Europe/London");
    test::ModelBench bench;
    AppModel& model = bench.make();
    model.reload();
    bench.settle();
    // The rest depends on starting from the month: the project's work from yesterday counts in it
    // and drops out once the window is today.
    ASSERT_EQ(model.config().display.spendWindow, SpendWindow::month());
    // Work yesterday only: inside the month, outside today.
    ProjectUsage yesterday = project("/r/yesterday", 100, std::nullopt, "2025-06-01T18:00:00+01:00");
    yesterday.days.front().day = test::dateAt("2025-06-01T00:00:00+01:00");
    ProjectsView view(model, {yesterday});
    view.setClock([&bench] { return bench.now(); });
    EXPECT_EQ(view.headerText(), QStringLiteral("1 folder \u00B7 30d"));

    // Must come before the click; otherwise the change could finish during settle and the
    // placeholders would never be seen.
    bench.dispatch->hold(true);
    // The first segment is Today, as the window checked at the end confirms.
    view.segments().segments().front()->click();
    bench.settle();
    EXPECT_TRUE(model.isChangingWindow());
    EXPECT_TRUE(view.headerRedaction().isLoading());
    EXPECT_TRUE(view.listRedaction().isLoading());

    // Holding is switched off before the held work is released, and the settle after that lets the
    // change complete.
    bench.dispatch->hold(false);
    bench.dispatch->releaseHeld();
    bench.settle();
    EXPECT_EQ(model.config().display.spendWindow, SpendWindow::today());
    EXPECT_FALSE(view.headerRedaction().isLoading());
    EXPECT_EQ(view.headerText(), QStringLiteral("0 folders \u00B7 Today"));
    // Yesterday's work is outside the new window, so the same project list now leaves the tab
    // empty.
    EXPECT_TRUE(view.showsEmptyNote());
}

TEST(ProjectsView, rowMenuRevealsAndCopiesExactlyThePath) {
    ProjectsBench bench;
    // Markup, an ampersand and quotes in the path would show up changed if either action escaped
    // it or treated it as rich text.
    const std::string path = "/Users/me/code/<b>odd</b> & \"name\"";
    auto view = bench.view({project(path, 100)});
    std::vector<std::string> revealed;
    // Replaces the reveal action with one that records its argument, so the test sees the exact
    // path handed over.
    view->setRevealAction([&revealed](const std::string& p) { revealed.push_back(p); });
    ASSERT_EQ(view->visibleRows().size(), 1u);
    const ProjectRow& row = *view->visibleRows()[0];
    const QList<QAction*> actions = row.menu().actions();
    // Stops here on a different count, as both actions are reached by index below.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Reveal in Finder"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Copy Path"));

    actions[0]->trigger();
    EXPECT_EQ(revealed, (std::vector<std::string>{path}));

    // Fills the clipboard with HTML and text first, so a copy that left old formats behind would
    // be noticed. The clipboard takes ownership of the object in setMimeData, so it is not deleted
    // here.
    auto* rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>before</b>"));
    rich->setText(QStringLiteral("before"));
    QGuiApplication::clipboard()->setMimeData(rich);
    actions[1]->trigger();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text().toStdString(), path);
    // Plain text must be the only format left: the earlier HTML is gone, and the path is not
    // offered as HTML either.
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")});
}

} // namespace
} // namespace tw
