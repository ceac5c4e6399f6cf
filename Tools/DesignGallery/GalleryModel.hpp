// An application model for scenes: fixture values published through its preview, its clock pinned to
// the gallery's moment (Thursday 18 September 2025, noon in London), no stores, network or keychain.
// Actions a view starts from a scene are never run: scenes are rendered, not clicked.
#pragma once

#include "Model/AppModel.hpp"

#include <QObject>

namespace tw::gallery {

// The gallery's "now"; scenes that build dates should build them around it.
Date galleryNow();

// A model owned by `owner` (usually the scene's root widget, once built) showing `preview`.
AppModel* previewModel(AppModel::Preview preview, QObject* owner = nullptr);

} // namespace tw::gallery
