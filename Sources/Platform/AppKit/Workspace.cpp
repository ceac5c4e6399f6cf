// The file manager's ShowItems call, made without waiting, and the fallback that opens the folder.
#include "AppKit/Workspace.hpp"

#include "Foundation/ProcessLauncher.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>

#include <system_error>

namespace tw {

namespace {

// Asks the file manager over D-Bus to show a path and falls back to opening a folder.
// activateFileViewerSelecting() turns the path into a URI, which also checks it, then sends the
// call and leaves the answer to a watcher. Without a bus, or on an error, openFolderOf() examines
// the path on disk and gives the opener a resolved directory. Each route ends in one Outcome for
// the callback, which runs before the function returns if the path is refused or the bus is down.
bool isAbsolute(const std::string& path) {
    // A std::string can hold a NUL, where system calls would stop reading and so act on a shorter
    // path.
    return !path.empty() && path.front() == '/' && path.find('\0') == std::string::npos;
}

} // namespace

Workspace::Workspace()
    : Workspace(QDBusConnection::sessionBus(), &Workspace::openWithXdgOpen) {}

bool Workspace::openWithXdgOpen(const std::filesystem::path& directory) {
    return launchDetached("xdg-open", {directory.string()});
}

bool Workspace::showedSomething(Outcome outcome) noexcept {
    return outcome == Outcome::shown || outcome == Outcome::openedDirectory;
}

std::string Workspace::unshownSentence(const std::string& path) {
    return "No file manager answered, so nothing opened. It is at " + path + ".";
}

Workspace::Workspace(QDBusConnection connection, DirectoryOpener openDirectory)
    : connection_(std::move(connection))
    , openDirectory_(std::move(openDirectory)) {}

QString Workspace::fileURI(const std::string& path) {
    if (!isAbsolute(path)) {
        return {};
    }
    return QString::fromUtf8(QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded());
}

Workspace::Outcome Workspace::openFolderOf(const std::string& path, const DirectoryOpener& opener) {
    if (!isAbsolute(path)) {
        return Outcome::refused;
    }
    std::error_code error;
    const std::filesystem::path item(path);
    // A folder is opened itself; for anything else that exists, the folder it lies in (the link's
    // own folder for a link), never the item, so nothing is run.
    const std::filesystem::path folder = std::filesystem::is_directory(item, error) ? item : item.parent_path();
    // A directory was already found to exist. For the rest symlink_status looks at the link
    // itself, so a dangling link still counts as existing and its folder is opened.
    if (folder != item && (!std::filesystem::exists(std::filesystem::symlink_status(item, error)) || error)) {
        return Outcome::notOpened;
    }
    // The opener gets the directory itself, with every link resolved, so what it opens is what
    // was checked.
    const std::filesystem::path resolved = std::filesystem::canonical(folder, error);
    // is_directory sets the error anew, hence the second test after it. An empty opener stops here
    // too, as calling it would throw.
    if (error || !std::filesystem::is_directory(resolved, error) || error || !opener) {
        return Outcome::notOpened;
    }
    return opener(resolved) ? Outcome::openedDirectory : Outcome::notOpened;
}

void Workspace::activateFileViewerSelecting(const std::string& path, std::function<void(Outcome)> done) const {
    auto finish = [done = std::move(done)](Outcome outcome) {
        if (done) {
            done(outcome);
        }
    };
    const QString uri = fileURI(path);
    if (uri.isEmpty()) {
        finish(Outcome::refused);
        return;
    }
    if (!connection_.isConnected()) {
        finish(openFolderOf(path, openDirectory_));
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(fileManagerService), QString::fromLatin1(fileManagerPath),
                                       QString::fromLatin1(fileManagerInterface), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id; both must be passed for the signature to
    // match.
    call << QStringList{uri} << QString();
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call, callTimeout));
    // The handler holds copies of the path and the opener, not `this`, so the Workspace may be
    // gone when the answer comes.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [path, opener = openDirectory_, finish = std::move(finish)](QDBusPendingCallWatcher* call) {
                         // The watcher has no parent and must free itself; deleteLater waits until
                         // its own signal has finished.
                         call->deleteLater();
                         // An error can be a missing service or no answer within the 5000 ms of
                         // callTimeout; either leads to the fallback.
                         if (!call->isError()) {
                             finish(Outcome::shown);
                             return;
                         }
                         finish(openFolderOf(path, opener));
                     });
}

} // namespace tw
