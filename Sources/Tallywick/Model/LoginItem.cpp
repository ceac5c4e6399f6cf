// Writing and removing the autostart entry.
#include "Model/LoginItem.hpp"

#include "Foundation/FileManager.hpp"

#include <QCoreApplication>

#include <syslog.h>

#include <system_error>

namespace tw {

// Places, fills and removes the autostart entry. setEnabled joins the steps: entryPath picks the
// location from the process environment, and apply either removes that file or writes what
// entryText builds. Errors travel as an optional string, where empty means success, and end in the
// system log. An empty XDG_CONFIG_HOME is not absolute either, so it falls back to the home folder
// too.
std::optional<std::filesystem::path> LoginItem::entryPath(const Environment& environment) {
    std::filesystem::path config;
    if (auto xdg = value(environment, "XDG_CONFIG_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
        config = *xdg;
    } else if (auto home = homeDirectory(environment)) {
        config = *home / ".config";
    } else {
        return std::nullopt;
    }
    return config / "autostart" / std::string(fileName);
}

std::string LoginItem::entryText(const std::string& executable) {
    // Inside a quoted Exec argument these four characters are escaped with a backslash; the
    // backslash itself must then be doubled once more for the entry's own string escaping.
    std::string quoted = "\"";
    for (char c : executable) {
        switch (c) {
        case '"':
        case '`':
        case '$':
            // Two backslashes reach the file: a$b is written as a\\$b, string unescaping leaves
            // a\$b, and unquoting the argument gives a$b again.
            quoted += "\\\\";
            quoted += c;
            break;
        case '\\':
            // One backslash becomes four: string unescaping halves them to two, and unquoting
            // leaves one.
            quoted += "\\\\\\\\";
            break;
        // A raw line break would end the Exec line early and turn the rest into a line of its own.
        case '\n':
        case '\r':
            break;
        default:
            quoted += c;
        }
    }
    quoted += '"';
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tallywick\n"
           "Exec=" +
           quoted +
           "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::optional<std::string> LoginItem::apply(bool enabled, const std::optional<std::filesystem::path>& entry,
                                            const std::string& executable) {
    if (!entry) {
        return std::string("no home folder");
    }
    std::error_code error;
    if (!enabled) {
        // Removing an entry that does not exist sets no error, so switching off twice succeeds.
        std::filesystem::remove(*entry, error);
        return error ? std::optional<std::string>(error.message()) : std::nullopt;
    }
    try {
        const std::string text = entryText(executable);
        createPrivateDirectories(entry->parent_path());
        writeAtomically(*entry, text, 0600);
    } catch (const std::exception& failure) {
        return std::string(failure.what());
    }
    return std::nullopt;
}

void LoginItem::setEnabled(bool enabled) {
    const std::string executable = QCoreApplication::applicationFilePath().toStdString();
    if (const auto failure = apply(enabled, entryPath(processEnvironment()), executable)) {
        syslog(LOG_ERR, "Tallywick: could not change the login item: %s", failure->c_str());
    }
}

} // namespace tw
