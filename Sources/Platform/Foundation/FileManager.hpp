// File helpers every store uses: atomic replacement with private permissions from creation, private
// directories, whole-line appends, bounded reads, and the per-user folders (shared container, Downloads).
// Failures throw FileError, whose text names the path and the system's reason but never file contents.
#pragma once

#include "Foundation/Environment.hpp"
#include "Foundation/Error.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>

namespace tw {

class FileError : public MessageError {
public:
    FileError(std::string text, std::filesystem::path path, int errorCode)
        : MessageError(std::move(text))
        , path_(std::move(path))
        , errorCode_(errorCode) {}

    const std::filesystem::path& path() const noexcept { return path_; }
    // The errno of the failed step (0 when the failure was not a system call's).
    int errorCode() const noexcept { return errorCode_; }

private:
    std::filesystem::path path_;
    int errorCode_;
};

// Replaces `path` with `bytes`: a new file in the same directory, created exclusively with `mode`
// (exactly, whatever the umask), written in full, flushed to disk, renamed over `path`, and the directory
// flushed. On any failure the new file is removed and `path` keeps its old contents. The directory must exist.
void writeAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0600);

// Removes what writeAtomically leaves beside `path` when the process dies between creating its
// temporary and renaming it: regular files named exactly "." + the file name + ".tmp-" + 12 lower-case
// hex digits, last modified more than `minimumAge` seconds ago (a younger one may belong to a save in
// progress in another process). Never follows a link and never touches a file of another name.
// Failures are ignored: a temporary left behind costs space, never data.
void removeStaleTemporaries(const std::filesystem::path& path, double minimumAge = 60);

// Creates `path` and its missing parents with mode 0700. Directories that already exist keep their mode.
// Throws FileError when a component cannot be created or exists and is not a directory.
void createPrivateDirectories(const std::filesystem::path& path);

// Appends `line` and a line feed (unless `line` already ends with one) in one write with O_APPEND, under an
// exclusive lock, so concurrent appenders never interleave. When the file's last byte is not a line feed
// (a line cut short earlier), one line feed is written first so the new line starts on its own line.
// A missing file is created with `mode`; the directory must exist.
void appendLine(const std::filesystem::path& path, std::string_view line, mode_t mode = 0600);

// Reads at most `maxBytes` bytes of a regular file. Absent only when the file does not exist; a file that
// exists but cannot be read, or is not a regular file, throws FileError (callers must not mistake it for
// "missing" and overwrite it). To detect an oversized file, pass the cap plus one and compare the size.
std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t maxBytes);

// The configuration folder, where config.json, the history, tallywick.log and the widget's placements
// live: TALLYWICK_CONFIG_DIR when it is set and not empty (a relative value made absolute against the
// working folder), else ${XDG_CONFIG_HOME}/tallywick when XDG_CONFIG_HOME is an absolute path (a
// relative one is ignored, as the XDG rules say), else home + ".config/tallywick". Absent only when
// none of these is known.
std::optional<std::filesystem::path> configurationDirectory(const Environment& environment);

// The shared folder of the application and its widget:
// ${XDG_DATA_HOME:-$HOME/.local/share}/tallywick/K7WD2RLM5A.com.orvane.tallywick, created 0700.
// Absent when there is no home (and no XDG_DATA_HOME) or the folder cannot be created.
std::optional<std::filesystem::path> appGroupContainer(const Environment& environment);

// The folder the support report goes to: XDG_DOWNLOAD_DIR of ${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs
// when that folder exists and is not the home folder itself, else $HOME/Downloads when it exists, else the
// home folder. Never a temporary folder, which may be gone at the next start. Throws FileError when there is
// no home folder at all.
std::filesystem::path downloadsDirectory(const Environment& environment);

namespace detail {

// A test seam: while a ScopedFailure is alive, the next writeAtomically (or appendLine, for `append`) in the
// process fails at the chosen step as if the system call had returned EIO. It fires once.
class FileFaults {
public:
    enum class Stage { open, write, fsync, rename, append };

    class ScopedFailure {
    public:
        explicit ScopedFailure(Stage stage);
        ~ScopedFailure();
        ScopedFailure(const ScopedFailure&) = delete;
        ScopedFailure& operator=(const ScopedFailure&) = delete;
        // True once the armed failure has fired.
        bool fired() const noexcept;
    };

    // Consumes an armed failure for `stage`; used by the file helpers only.
    static bool shouldFail(Stage stage) noexcept;
};

} // namespace detail

} // namespace tw
