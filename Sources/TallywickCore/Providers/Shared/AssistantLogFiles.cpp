// Folder rule, log opening and modification times shared by the assistant-log scanners.
#include "Providers/Shared/AssistantLogFiles.hpp"

#include <fcntl.h>

namespace tw::detail {

int openLogForReading(const std::filesystem::path& file) {
    return FileDescriptor::open(file, O_RDONLY | O_CLOEXEC).release();
}

std::filesystem::path assistantLogFolder(const Environment& environment, std::string_view variable,
                                         std::string_view homeFolder, std::string_view leaf) {
    if (auto configured = value(environment, variable); configured && !configured->empty()) {
        return std::filesystem::path(*configured) / leaf;
    }
    return homeDirectory(environment).value_or("/") / homeFolder / leaf;
}

Date modificationDate(const struct stat& st) {
    return Date::fromTimeIntervalSince1970(static_cast<double>(st.st_mtim.tv_sec) +
                                           static_cast<double>(st.st_mtim.tv_nsec) / 1e9);
}

} // namespace tw::detail
