// Loads the recap's media library (libtallywick-recap-media.so, the only code that links FFmpeg's
// libraries and Qt Multimedia) the first time a recap needs sound or video. It is looked for in
// the private library folder beside the program's own (<prefix>/lib/tallywick, as installed and as
// built), then beside the program.
#pragma once

#include "Features/Wrapped/Media/WrappedMediaModule.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace tw::detail {

class WrappedMediaLibrary {
public:
    // The library's module, loaded on the first call; null when it cannot be loaded.
    static const RecapMediaModule* module();
    // Why the library could not be loaded, as the recap window shows it; empty while it could.
    static std::string loadError();
    // Whether an earlier call loaded it; never loads it.
    static bool isLoaded();
    // Where the library is looked for, in order.
    static std::vector<std::filesystem::path> candidates();
};

} // namespace tw::detail
