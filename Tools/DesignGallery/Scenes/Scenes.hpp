// One function per group of scenes; allScenes() calls each in turn.
#pragma once

#include "SceneList.hpp"

namespace tw::gallery {

void addDesignSystemScenes(SceneList& list);
void addSpendWindowScenes(SceneList& list);
void addOverviewScenes(SceneList& list);

} // namespace tw::gallery
