// Finding the widget program and starting its gallery.
#include "Model/WidgetGallery.hpp"

#include "Foundation/ProcessLauncher.hpp"

#include <QCoreApplication>

#include <unistd.h>

namespace tw {

// Chooses which widget program to run and starts it detached with the gallery argument. A
// candidate beside the application must be both a regular file and executable by this user; a
// failed file check counts as absent, and the bare name is used instead.
std::string WidgetGallery::executable(const std::filesystem::path& programDirectory) {
    if (!programDirectory.empty()) {
        const std::filesystem::path beside = programDirectory / programName;
        std::error_code error;
        if (std::filesystem::is_regular_file(beside, error) && ::access(beside.c_str(), X_OK) == 0) {
            return beside.string();
        }
    }
    return programName;
}

bool WidgetGallery::open() {
    const std::filesystem::path directory(QCoreApplication::applicationDirPath().toStdString());
    return launchDetached(executable(directory), {galleryArgument});
}

} // namespace tw
