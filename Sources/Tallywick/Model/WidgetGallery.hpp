// Starting the desktop widget's gallery, where the user places Tallywick's widgets: the widget
// program with --gallery, the one installed beside the running application when it is there, else
// the one found on PATH. It is started directly with an argument vector, never through a shell; a
// widget program that already runs opens the gallery itself.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tw {

struct WidgetGallery {
    static constexpr const char* programName = "TallywickWidget";
    static constexpr const char* galleryArgument = "--gallery";

    // The widget program beside `programDirectory` when it is an executable file there, else its bare
    // name, for a PATH search.
    static std::string executable(const std::filesystem::path& programDirectory);
    // Starts the gallery beside the running application; false when it could not be started.
    static bool open();
};

} // namespace tw
