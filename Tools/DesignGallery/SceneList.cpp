// Scene registration.
#include "SceneList.hpp"

#include "Scenes/Scenes.hpp"

namespace tw::gallery {

// Collects scenes in the order they are added, storing each builder without running it, so no
// widget exists until a scene is rendered. allScenes hands one list by reference to each group's
// function in turn, which makes its call order the render order.
void SceneList::add(std::string view, std::string state, std::function<QWidget*()> build, int width, bool backdrop) {
    scenes_.push_back({std::move(view), std::move(state), width, backdrop, std::move(build)});
}

SceneList allScenes() {
    SceneList list;
    addDesignSystemScenes(list);
    addSpendWindowScenes(list);
    addMenuScenes(list);
    addOnboardingScenes(list);
    addAccountCardScenes(list);
    addPopoverScenes(list);
    addRevenueScenes(list);
    addProjectsScenes(list);
    addDomainsScenes(list);
    addAccountSheetScenes(list);
    addOverviewScenes(list);
    addWidgetScenes(list);
    addSettingsScenes(list);
    addSettingsPaneScenes(list);
    addWrappedScenes(list);
    addTrayScenes(list);
    return list;
}

} // namespace tw::gallery
