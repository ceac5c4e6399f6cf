// Change notification for a folder tree, on Linux's inotify: one watch per directory below the root
// (hidden folders and symbolic links left out, as the log walks leave them), each new folder watched
// as it appears. A reader asks what changed since it last asked; whenever the notes may have missed
// something (the kernel's queue overflowed, a folder moved or vanished, the computer slept) the
// answer says so, and the reader walks the tree instead. Trees on network file systems are not
// watched at all: changes made on another machine are never notified.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tw {

class FolderWatch {
public:
    struct Changes {
        // False when the notes may be incomplete: the whole tree must be walked, and this watch
        // replaced by a fresh one (its folders may no longer be where it thinks).
        bool complete = true;
        // Entries written, created, removed, renamed or re-stamped since the last call: paths relative
        // to the root, '/'-separated, each once, in no particular order.
        std::vector<std::string> entries;
        // Folders that appeared (created or moved in), relative to the root: everything below them
        // is new and must be walked. They are watched from before they were reported.
        std::vector<std::string> folders;
    };

    virtual ~FolderWatch() = default;
    // What changed since the last call (or since the watch was set); never blocks.
    virtual Changes take() = 0;
};

struct FolderWatchOptions {
    // At most this many directories are watched; a tree with more cannot be watched. Tests act out
    // a full watch table with it.
    size_t watchLimit = SIZE_MAX;
};

// Watches the tree below `root`; absent when it cannot be watched whole: inotify is unavailable, a
// watch cannot be set (the user's watch limit, an error, the folder is missing), or the tree lies on
// a network file system.
std::unique_ptr<FolderWatch> watchFolderTree(const std::filesystem::path& root, FolderWatchOptions options = {});

// How a scanner gets its watch; a scanner given one that answers nothing always walks.
using FolderWatchFactory = std::function<std::unique_ptr<FolderWatch>(const std::filesystem::path& root)>;

// The default factory: `watchFolderTree` with no limit of its own.
FolderWatchFactory inotifyFolderWatches();
// A factory that never watches, so every refresh walks.
FolderWatchFactory noFolderWatches();

// Seconds the computer spent suspended since it booted: a change of it between two refreshes means
// the process slept.
double suspendedSeconds();

} // namespace tw
