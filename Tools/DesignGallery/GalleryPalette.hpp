// The two fixed Fusion palettes the gallery renders with, so renders do not depend on the desktop.
#pragma once

#include <QPalette>

namespace tw::gallery {

enum class Appearance { light, dark };

QPalette paletteFor(Appearance appearance);
const char* suffixFor(Appearance appearance);

} // namespace tw::gallery
