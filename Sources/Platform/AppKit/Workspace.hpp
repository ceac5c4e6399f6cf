// Showing a local file or folder in the desktop's file manager. The file manager is asked over the
// session bus (org.freedesktop.FileManager1.ShowItems with the item's file URI), which only shows the
// item and never opens or runs it. Without that service the folder is opened instead, through the
// opener given (xdg-open by default): an existing directory itself, or the folder that holds an
// existing file. A file itself, a missing path or a relative path is never opened. Nothing here goes
// through a shell.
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
        // No file manager answered; the directory, or the folder holding the file, went to the opener.
        openedDirectory,
        // No file manager answered and the path does not exist, or the opener could not be
        // started: nothing was opened.
        notOpened,
    };

    // Whether the user was shown something: the file manager took the request or the folder went
    // to the opener.
    static bool showedSomething(Outcome outcome) noexcept;
    // What a view says when nothing could be shown, so the click is never met with silence: that
    // no file manager answered, and where the item is, to find it by hand.
    static std::string unshownSentence(const std::string& path);

    // True when the opener could be started; what it then does is not known.
    using DirectoryOpener = std::function<bool(const std::filesystem::path&)>;

    // The desktop session's bus, and xdg-open for folders.
    Workspace();
    Workspace(QDBusConnection connection, DirectoryOpener openDirectory);

    // "file:///home/me/My%20Repo" for "/home/me/My Repo"; empty for a path that is not absolute.
    static QString fileURI(const std::string& path);

    // Asks the file manager to show `path` with its folder open. Returns at once; `done` (optional)
    // learns the outcome on the GUI thread once the file manager has answered or the fallback ran.
    void activateFileViewerSelecting(const std::string& path, std::function<void(Outcome)> done = {}) const;

    // The fallback alone: hands the opener `path` when it is an existing directory, or the folder
    // that holds it when it is an existing file; every link resolved.
    static Outcome openFolderOf(const std::string& path, const DirectoryOpener& opener);

    // The default opener: xdg-open with the folder as its one argument; false when it cannot start.
    static bool openWithXdgOpen(const std::filesystem::path& directory);

private:
    QDBusConnection connection_;
    DirectoryOpener openDirectory_;
};

} // namespace tw
