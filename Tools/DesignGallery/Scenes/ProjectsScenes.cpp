// Scenes of the projects tab over the last seven days: twelve folders (eight shown and the toggle),
// no work in the window, the placeholders while the window changes, and folders whose names and
// branches are too long for the row. Each scene holds London time and the gallery's moment while it
// is shown.
#include "Scenes/Scenes.hpp"

#include "Config/SpendWindow.hpp"
#include "Features/ProjectsView/ProjectsView.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Clock.hpp"
#include "Foundation/TimeZone.hpp"
#include "GalleryModel.hpp"

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace tw::gallery {
namespace {

// Keeps the zone and the clock pinned for as long as the scene's view lives.
class MomentPin final : public QObject {
public:
    // Being a child of the owner, the pin is destroyed with it, and that is what ends both
    // overrides.
    explicit MomentPin(QObject* owner)
        : QObject(owner)
        , zone_("Europe/London")
        , clock_(galleryNow()) {}

private:
    // Members are initialised in the order they are declared, so the zone is already pinned when
    // the clock is set; on destruction the clock is released first.
    TimeZone::ScopedOverride zone_;
    Clock::ScopedOverride clock_;
};

// The cost and tokens are repeated unchanged on every one of the folder's days. hoursAgo feeds
// only the last-active time and does not move the days.
struct Folder {
    const char* path;
    std::optional<const char*> branch;
    std::optional<double> costPerDay;
    int64_t tokensPerDay;
    int days;
    double hoursAgo;
};

// Turns a folder into one entry per day for a run of consecutive days, oldest first. daysBack
// moves the run and the last-active time into the past together.
ProjectUsage usage(const Folder& folder, int daysBack = 0) {
    // Projects are built as arguments, before projectsScene() starts and before its pin exists, so
    // the day boundaries need a zone override of their own here.
    TimeZone::ScopedOverride zone("Europe/London");
    const Calendar calendar = Calendar::tallywick();
    ProjectUsage project;
    project.path = folder.path;
    if (folder.branch) {
        project.branch = *folder.branch;
    }
    project.lastActive = galleryNow().addingTimeInterval(-folder.hoursAgo * 3600 - daysBack * 86400.0);
    const Date today = calendar.startOfDay(galleryNow()).value_or(galleryNow());
    // With 6 days and no shift, back runs from 5 to 0 and the run ends today. With 2 days shifted
    // by 20 it takes 21 and 20, so the newest day is twenty days ago.
    for (int back = folder.days - 1 + daysBack; back >= daysBack; --back) {
        ProjectUsage::Day day;
        day.day = calendar.dateByAdding(Calendar::Component::day, -back, today).value_or(today);
        day.cost = folder.costPerDay;
        day.tokens = folder.tokensPerDay;
        day.turns = 12;
        // Two session ids derived from the day's distance: 5 days back gives 6 and 105. Folders
        // active on the same day therefore share the same ids.
        day.sessions = {static_cast<uint64_t>(back + 1), static_cast<uint64_t>(back + 100)};
        project.days.push_back(day);
    }
    return project;
}

std::vector<ProjectUsage> twelve() {
    // Cost, tokens and recency all fall from top to bottom, so ordering by any of them gives the
    // same list. The oldest, at 120 hours, is still within seven days. Three folders have no
    // branch.
    const Folder folders[] = {
        {"/home/ada/code/ledger", "main", 6.4, 1'820'000, 6, 0.2},
        {"/home/ada/code/storefront", "feature/checkout", 3.1, 940'000, 5, 1.5},
        {"/home/ada/code/api-gateway", "main", 2.75, 610'000, 4, 3},
        {"/home/ada/code/billing", "fix/proration", 1.9, 480'000, 3, 5},
        {"/home/ada/code/docs-site", std::nullopt, 0.8, 210'000, 3, 20},
        {"/home/ada/code/infra", "main", 0.62, 160'000, 2, 26},
        {"/home/ada/code/mobile-app", "release/2.4", 0.45, 120'000, 2, 30},
        {"/home/ada/notes", std::nullopt, 0.21, 48'000, 1, 44},
        {"/home/ada/code/analytics", "main", 0.18, 41'000, 1, 50},
        {"/home/ada/code/cli", "main", 0.09, 22'000, 1, 70},
        {"/home/ada/scratch", std::nullopt, 0.05, 9'800, 1, 90},
        {"/home/ada/code/dotfiles", "main", 0.02, 3'100, 1, 120},
    };
    std::vector<ProjectUsage> out;
    for (const Folder& folder : folders) {
        out.push_back(usage(folder));
    }
    return out;
}

QWidget* projectsScene(std::vector<ProjectUsage> projects, bool changing) {
    TimeZone::ScopedOverride zone("Europe/London");
    AppModel::Preview preview;
    preview.config.display.spendWindow = SpendWindow::week();
    preview.isChangingWindow = changing;
    auto* model = previewModel(std::move(preview));
    auto* view = new ProjectsView(*model, std::move(projects));
    // The view needs the model in its constructor, so the model is made without a parent first and
    // handed to the view afterwards, which then deletes it.
    model->setParent(view);
    new MomentPin(view);
    // The view takes its time from this function, so it is given the same moment the pin holds.
    view->setClock([] { return galleryNow(); });
    return view;
}

} // namespace

void addProjectsScenes(SceneList& list) {
    list.add(
        "ProjectsView", "many", [] { return projectsScene(twelve(), false); }, 328);
    list.add(
        "ProjectsView", "empty",
        [] {
            // Work only long before the window.
            return projectsScene({usage({"/home/ada/code/ledger", "main", 2.0, 300'000, 2, 3}, 20)}, false);
        },
        328);
    list.add(
        "ProjectsView", "loading",
        [] {
            auto projects = twelve();
            // Keeps the first four folders, ledger to billing.
            projects.resize(4);
            return projectsScene(projects, true);
        },
        328);
    list.add(
        "ProjectsView", "longNames",
        [] {
            // The last folder has a short path and no branch, for comparison with the two long
            // ones above it.
            return projectsScene(
                {usage({"/home/ada/code/clients/northwind/the-quarterly-revenue-reconciliation-service-rewrite",
                        "feature/ENG-4821-move-invoice-rendering-to-the-background-queue-with-retries", 4.2, 2'400'000,
                        4, 0.5}),
                 usage({"/srv/workspaces/shared/monorepo", "chore/upgrade-every-dependency-to-its-latest-major-version",
                        1.1, 380'000, 2, 6}),
                 usage({"/home/ada/code/a", std::nullopt, 0.3, 52'000, 1, 30})},
                false);
        },
        328);
}

} // namespace tw::gallery
