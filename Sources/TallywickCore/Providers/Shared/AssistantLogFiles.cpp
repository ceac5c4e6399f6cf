// Folder rule, log walk, log opening and stamps shared by the assistant-log scanners.
#include "Providers/Shared/AssistantLogFiles.hpp"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <utility>

namespace tw::detail {
namespace {

// Reads one directory (taking ownership of its descriptor) and recurses into its folders.
void walkDirectory(FileDescriptor fd, const std::filesystem::path& folder, Date cutoff,
                   std::vector<LogFileInfo>& found) {
    // If fdopendir fails, the descriptor still belongs to fd and is closed on return. If it
    // succeeds, closedir closes it, so fd has to let go of it or it would be closed twice.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd.get()), closedir);
    if (!dir) {
        return;
    }
    // The stream closes the descriptor from now on.
    fd.release();
    std::vector<std::string> names;
    while (const dirent* item = readdir(dir.get())) {
        // Skipping names that start with a dot drops hidden items and also "." and "..", which
        // would otherwise send the walk round in circles.
        if (item->d_name[0] != '.') {
            names.emplace_back(item->d_name);
        }
    }
    // Sibling order decides which copy of a repeated request is kept, so it must not depend on the
    // file system's own order.
    std::sort(names.begin(), names.end());
    // Entries are looked up relative to this open directory, not by full path, so a folder renamed
    // higher up does not lead the walk elsewhere. The stream stays open during the recursion,
    // which costs one descriptor per level of depth.
    const int parent = dirfd(dir.get());
    for (const std::string& name : names) {
        struct stat st {};
        // A symbolic link is reported as a link, so it passes neither test below. An entry that
        // vanished since the listing is skipped.
        if (fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // If the folder was replaced by a link after the check above, O_NOFOLLOW makes the
            // open fail and the entry is passed over.
            FileDescriptor child(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child.valid()) {
                walkDirectory(std::move(child), folder / name, cutoff, found);
            }
        } else if (S_ISREG(st.st_mode) && isLogName(name)) {
            const LogFileStamp stamp = LogFileStamp::of(st);
            // The cutoff is inclusive and applies to files only. A folder's own time is not
            // tested, because writing to a file inside it does not change that time.
            if (stamp.modified >= cutoff) {
                found.push_back({stamp, folder / name});
            }
        }
    }
}

} // namespace

bool isLogName(std::string_view name) {
    constexpr std::string_view extension = ".jsonl";
    // The strict comparison refuses a file named just ".jsonl".
    return name.size() > extension.size() && name.ends_with(extension);
}

std::optional<LogFileStamp> listableLog(const std::filesystem::path& path, Date modifiedAfter) {
    struct stat st {};
    if (!isLogName(path.filename().native()) || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    const LogFileStamp stamp = LogFileStamp::of(st);
    return stamp.modified >= modifiedAfter ? std::optional(stamp) : std::nullopt;
}

// Plain byte order would put "a-b/x.jsonl" before "a/x.jsonl", since '-' is less than '/'. The
// walk visits folder "a" before "a-b", so a slash at the first difference is counted as the lowest
// byte.
bool walkOrderBefore(std::string_view a, std::string_view b) {
    const auto [atA, atB] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    // When one path is the start of the other, the shorter comes first. Equal paths give false, as
    // a strict ordering needs.
    if (atA == a.end() || atB == b.end()) {
        return a.size() < b.size();
    }
    // The end of a name sorts before any byte that could continue it.
    if (*atA == '/' || *atB == '/') {
        return *atA == '/' && *atB != '/';
    }
    // Bytes are compared unsigned, as std::string does when walkDirectory sorts names, so
    // non-ASCII names fall in the same place in both.
    return static_cast<unsigned char>(*atA) < static_cast<unsigned char>(*atB);
}

LogFolderWatch::LogFolderWatch(FolderWatchFactory factory)
    : factory_(std::move(factory)) {}

std::optional<FolderWatch::Changes> LogFolderWatch::changes(const std::filesystem::path& folder, Date now,
                                                            std::optional<Date> day) {
    // The request for a walk is used up here, so one call to walkNext() forces one walk.
    bool walk = std::exchange(walkNext_, false);
    if (folder != folder_) {
        watch_.reset();
        folder_ = folder;
        failedOn_.reset();
        walk = true;
    }
    if (!lastNow_ || now < *lastNow_ || day != day_) {
        walk = true;
    }
    lastNow_ = now;
    day_ = day;
    if (watch_) {
        // Notes are taken even when a walk is already due. They are then dropped, because the walk
        // sees those changes itself and they should not be reported again next time.
        gather();
        FolderWatch::Changes taken = std::exchange(pending_, {});
        pendingEntries_.clear();
        if (!taken.complete) {
            watch_.reset();
            walk = true;
        } else if (!walk) {
            return taken;
        }
    }
    // A watch set now hears of every change after it; the walk that follows sees those before.
    if (!watch_ && failedOn_ != day) {
        watch_ = factory_(folder);
        if (!watch_) {
            failedOn_ = day;
        }
    }
    return std::nullopt;
}

// Once one batch is incomplete, the gathered notes stay incomplete until changes() takes them.
void LogFolderWatch::gather() {
    FolderWatch::Changes taken = watch_->take();
    pending_.complete = pending_.complete && taken.complete;
    for (std::string& entry : taken.entries) {
        // The set remembers names already noted, so the notes a, b, a are kept as a, b in the
        // order first seen.
        if (pendingEntries_.insert(entry).second) {
            pending_.entries.push_back(std::move(entry));
        }
    }
    pending_.folders.insert(pending_.folders.end(), taken.folders.begin(), taken.folders.end());
}

// Gathering here empties the watch but keeps the notes in pending_, so the next changes() still
// reports them. The pointer leads into this object, and later calls alter what it points to.
const FolderWatch::Changes* LogFolderWatch::pending(const std::filesystem::path& folder) {
    if (!watch_ || walkNext_ || !lastNow_ || folder != folder_) {
        return nullptr;
    }
    gather();
    return pending_.complete ? &pending_ : nullptr;
}

LogFileStamp LogFileStamp::of(const struct stat& st) {
    return {static_cast<int64_t>(st.st_size), modificationDate(st), static_cast<uint64_t>(st.st_dev),
            static_cast<uint64_t>(st.st_ino)};
}

// The stamp comes from the open descriptor, so it describes the file being read even if the path
// now names another.
std::optional<LogFileStamp> LogFileStamp::of(const FileDescriptor& fd) {
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        return std::nullopt;
    }
    return of(st);
}

int openLogForReading(const std::filesystem::path& file) {
    // release() passes ownership to the caller, who must close the descriptor.
    return FileDescriptor::open(file, O_RDONLY | O_CLOEXEC).release();
}

std::filesystem::path assistantLogFolder(const Environment& environment, std::string_view variable,
                                         std::string_view homeFolder, std::string_view leaf) {
    if (auto configured = value(environment, variable); configured && !configured->empty()) {
        return std::filesystem::path(*configured) / leaf;
    }
    return homeDirectory(environment).value_or("/") / homeFolder / leaf;
}

std::optional<std::vector<LogFileInfo>> walkLogFiles(const std::filesystem::path& folder, Date modifiedAfter) {
    // O_NOFOLLOW is left out here, so the top folder itself may be a symbolic link, unlike the
    // folders below it.
    FileDescriptor fd = FileDescriptor::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!fd.valid()) {
        return std::nullopt;
    }
    std::vector<LogFileInfo> found;
    // A subfolder that cannot be opened is skipped without a sign. An empty list therefore means
    // that the top folder was opened but no log was found.
    walkDirectory(std::move(fd), folder, modifiedAfter, found);
    return found;
}

Date modificationDate(const struct stat& st) {
    return Date::fromTimeIntervalSince1970(static_cast<double>(st.st_mtim.tv_sec) +
                                           static_cast<double>(st.st_mtim.tv_nsec) / 1e9);
}

} // namespace tw::detail
