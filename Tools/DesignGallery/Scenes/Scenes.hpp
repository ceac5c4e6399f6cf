// One function per group of scenes; allScenes() calls each in turn.
#pragma once

#include "SceneList.hpp"

class QWidget;

namespace tw::gallery {

// Holds a view at its own size on the left of the stage.
QWidget* leading(QWidget* view);

void addDesignSystemScenes(SceneList& list);
void addSpendWindowScenes(SceneList& list);
void addOnboardingScenes(SceneList& list);
void addAccountCardScenes(SceneList& list);
void addPopoverScenes(SceneList& list);
void addRevenueScenes(SceneList& list);
void addProjectsScenes(SceneList& list);
void addDomainsScenes(SceneList& list);
void addAccountSheetScenes(SceneList& list);
void addOverviewScenes(SceneList& list);
void addWidgetScenes(SceneList& list);
void addSettingsScenes(SceneList& list);
void addSettingsPaneScenes(SceneList& list);
void addWrappedScenes(SceneList& list);
void addMenuScenes(SceneList& list);
void addTrayScenes(SceneList& list);

} // namespace tw::gallery
