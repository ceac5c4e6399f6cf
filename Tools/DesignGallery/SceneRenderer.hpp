// Lays a scene out on a stage in one of the fixed palettes and writes it as a PNG at scale 2.
#pragma once

#include "GalleryPalette.hpp"
#include "SceneList.hpp"

#include <QString>

namespace tw::gallery {

struct SceneRenderer {
    // Writes <view>-<state>-<light|dark>.png into `directory`; false when the file could not be written.
    // `scale` is the device pixel ratio drawn at (2 for a sharp picture, 1 for the pixels a plain
    // screen shows).
    static bool render(const Scene& scene, Appearance appearance, const QString& directory, double scale = 2.0);
};

} // namespace tw::gallery
