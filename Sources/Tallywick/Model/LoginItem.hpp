// Starting the program when the user logs in: a desktop entry in the user's autostart folder,
// written or removed. A failure goes to the system log only; it never interrupts the user.
#pragma once

#include "Foundation/Environment.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct LoginItem {
    static constexpr std::string_view fileName = "com.orvane.tallywick.desktop";

    // ${XDG_CONFIG_HOME:-$HOME/.config}/autostart/<fileName>; a relative XDG_CONFIG_HOME is ignored.
    static std::optional<std::filesystem::path> entryPath(const Environment& environment);
    // The entry's text for `executable`, quoted so any path starts exactly that file.
    static std::string entryText(const std::string& executable);

    // Writes (true) or removes (false) the entry for the running program.
    static void setEnabled(bool enabled);
    // The same at a given place; the error's description on failure.
    static std::optional<std::string> apply(bool enabled, const std::optional<std::filesystem::path>& entry,
                                            const std::string& executable);
};

} // namespace tw
