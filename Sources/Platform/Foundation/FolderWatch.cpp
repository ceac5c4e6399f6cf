// The inotify watch behind FolderWatch: a non-blocking inotify descriptor, one watch per directory,
// and a map from watch descriptor to the directory's path below the root.
#include "Foundation/FolderWatch.hpp"

#include "Foundation/FileDescriptor.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace tw {
namespace {

using detail::FileDescriptor;

// Directory events: a log written, closed, created, deleted, renamed or re-stamped (a touch changes
// only the modification date, which decides whether a log is listed), and the directory itself going.
constexpr uint32_t watchMask = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                               IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// File systems whose changes can be made by another machine, which inotify never hears of.
bool isNetworkFileSystem(const char* path) {
    struct statfs fs {};
    if (::statfs(path, &fs) != 0) {
        return true; // unknown: do not trust notification
    }
    constexpr std::array<uint32_t, 12> remote{
        0x6969,     // NFS
        0x517B,     // SMB
        0xFF534D42, // CIFS
        0xFE534D42, // SMB2
        0x65735546, // FUSE (sshfs and other remote mounts)
        0x73757245, // Coda
        0x5346414F, // AFS
        0x01021997, // 9P
        0x00C36400, // Ceph
        0x564C,     // NCP
        0x01161970, // GFS2
        0x7461636F, // OCFS2
    };
    const auto type = static_cast<uint32_t>(fs.f_type);
    return std::find(remote.begin(), remote.end(), type) != remote.end();
}

std::string joined(const std::string& folder, std::string_view name) {
    return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

class InotifyFolderWatch final : public FolderWatch {
public:
    InotifyFolderWatch(std::filesystem::path root, FolderWatchOptions options)
        : root_(std::move(root))
        , options_(options)
        , suspended_(suspendedSeconds()) {}

    // Watches the root and every folder below it; false when any of them cannot be watched.
    bool start() {
        fd_ = FileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!fd_.valid()) {
            return false;
        }
        struct stat st {};
        if (::stat(root_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || isNetworkFileSystem(root_.c_str())) {
            return false;
        }
        return watchTree("", static_cast<uint64_t>(st.st_dev));
    }

    Changes take() override {
        Changes changes;
        std::unordered_set<std::string> entries;
        // Left uninitialised: only the bytes a read returns are looked at, and zeroing 64 KiB was a
        // good part of every refresh that found nothing changed.
        alignas(inotify_event) std::array<char, 64 * 1024> buffer;
        for (;;) {
            const ssize_t got = ::read(fd_.get(), buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                if (got < 0 && errno != EAGAIN) {
                    broken_ = true;
                }
                break;
            }
            for (size_t at = 0; at < static_cast<size_t>(got);) {
                inotify_event event{};
                std::memcpy(&event, buffer.data() + at, sizeof event);
                const char* name = buffer.data() + at + sizeof event;
                handle(event, event.len > 0 ? std::string_view(name, ::strnlen(name, event.len)) : std::string_view(),
                       entries, changes);
                at += sizeof event + event.len;
            }
        }
        // Changes made while the computer slept (a disk used from another system, a remote mount
        // resumed) may never be notified.
        const double suspended = suspendedSeconds();
        if (suspended - suspended_ > 1) {
            broken_ = true;
        }
        suspended_ = suspended;
        changes.complete = !broken_;
        changes.entries.assign(entries.begin(), entries.end());
        return changes;
    }

private:
    void handle(const inotify_event& event, std::string_view name, std::unordered_set<std::string>& entries,
                Changes& changes) {
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
            broken_ = true;
            return;
        }
        const auto folder = folders_.find(event.wd);
        if (folder == folders_.end()) {
            return; // a watch already given up
        }
        if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
            // A watched folder went: what lies below the moved or removed folder is no longer
            // where this watch thinks.
            broken_ = true;
            return;
        }
        if (name.empty() || name.front() == '.') {
            return;
        }
        const std::string path = joined(folder->second, name);
        if ((event.mask & IN_ISDIR) == 0) {
            entries.insert(path);
            return;
        }
        if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
            broken_ = true;
        } else if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
            struct stat st {};
            const std::filesystem::path full = root_ / path;
            if (::lstat(full.c_str(), &st) != 0) {
                return; // gone again; its parent's deletion note follows
            }
            if (!S_ISDIR(st.st_mode) || !watchTree(path, static_cast<uint64_t>(st.st_dev))) {
                broken_ = true;
                return;
            }
            changes.folders.push_back(path);
        }
    }

    // Watches `relative` and every folder below it. The watch is set before the folder is read,
    // so a folder created meanwhile is either read here or notified.
    bool watchTree(const std::string& relative, uint64_t parentDevice) {
        if (folders_.size() >= options_.watchLimit) {
            return false;
        }
        const std::filesystem::path full = relative.empty() ? root_ : root_ / relative;
        const int wd = ::inotify_add_watch(fd_.get(), full.c_str(), watchMask);
        if (wd < 0) {
            return false;
        }
        folders_[wd] = relative;
        FileDescriptor dirFd = FileDescriptor::open(full, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (!dirFd.valid()) {
            return false;
        }
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(dirFd.get()), closedir);
        if (!dir) {
            return false;
        }
        const int parent = dirFd.release();
        std::vector<std::pair<std::string, uint64_t>> children;
        while (const dirent* item = readdir(dir.get())) {
            if (item->d_name[0] == '.') {
                continue;
            }
            if (item->d_type != DT_DIR && item->d_type != DT_UNKNOWN) {
                continue;
            }
            struct stat st {};
            if (fstatat(parent, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
                continue;
            }
            children.emplace_back(item->d_name, static_cast<uint64_t>(st.st_dev));
        }
        for (const auto& [name, device] : children) {
            const std::string child = joined(relative, name);
            // Another mount below the root may be remote.
            if (device != parentDevice && isNetworkFileSystem((root_ / child).c_str())) {
                return false;
            }
            if (!watchTree(child, device)) {
                return false;
            }
        }
        return true;
    }

    std::filesystem::path root_;
    FolderWatchOptions options_;
    FileDescriptor fd_;
    std::unordered_map<int, std::string> folders_; // watch descriptor -> folder below the root
    bool broken_ = false;
    double suspended_ = 0;
};

double secondsOf(clockid_t clock) {
    timespec at{};
    ::clock_gettime(clock, &at);
    return static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) / 1e9;
}

} // namespace

std::unique_ptr<FolderWatch> watchFolderTree(const std::filesystem::path& root, FolderWatchOptions options) {
    auto watch = std::make_unique<InotifyFolderWatch>(root, options);
    if (!watch->start()) {
        return nullptr;
    }
    return watch;
}

FolderWatchFactory inotifyFolderWatches() {
    return [](const std::filesystem::path& root) { return watchFolderTree(root); };
}

FolderWatchFactory noFolderWatches() {
    return [](const std::filesystem::path&) -> std::unique_ptr<FolderWatch> { return nullptr; };
}

double suspendedSeconds() {
    // The boot-time clock runs on through a suspend, the monotonic one stops.
    return secondsOf(CLOCK_BOOTTIME) - secondsOf(CLOCK_MONOTONIC);
}

} // namespace tw
