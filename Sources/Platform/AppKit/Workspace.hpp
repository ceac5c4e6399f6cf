// Showing a local folder in the desktop's file manager. The file manager is asked over the session
// bus (org.freedesktop.FileManager1.ShowItems with the folder's file URI), which only shows the item
// and never opens or runs it. Without that service the path is opened only when it is an existing
// directory, through the opener given; a regular file, a link to one, or a relative path is never
// opened. Nothing here goes through a shell.
#pragma once

#include <QDBusConnection>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tw {

class Workspace {
public:
    static constexpr const char* fileManagerService = "org.freedesktop.FileManager1";
    static constexpr const char* fileManagerPath = "/org/freedesktop/FileManager1";
    static constexpr const char* fileManagerInterface = "org.freedesktop.FileManager1";
    // The longest the file manager may take to answer, in milliseconds.
    static constexpr int callTimeout = 5000;

    enum class Outcome {
        // Not an absolute path: nothing was asked or opened.
        refused,
        // The file manager accepted the request.
        shown,
        // No file manager answered; the existing directory went to the opener.
        openedDirectory,
        // No file manager answered and the path is not an existing directory: nothing was opened.
        notOpened,
    };

    using DirectoryOpener = std::function<void(const std::filesystem::path&)>;

    // The desktop session's bus, and the desktop's own handler for folders.
    Workspace();
    Workspace(QDBusConnection connection, DirectoryOpener openDirectory);

    // "file:///home/me/My%20Repo" for "/home/me/My Repo"; empty for a path that is not absolute.
    static QString fileURI(const std::string& path);

    // Asks the file manager to show `path` with its folder open. Returns at once; `done` (optional)
    // learns the outcome on the GUI thread once the file manager has answered or the fallback ran.
    void activateFileViewerSelecting(const std::string& path, std::function<void(Outcome)> done = {}) const;

    // The fallback alone: hands `path` to the opener only when it is an existing directory.
    static Outcome openIfDirectory(const std::string& path, const DirectoryOpener& opener);

private:
    QDBusConnection connection_;
    DirectoryOpener openDirectory_;
};

} // namespace tw
