// The application's writer of the widget snapshot file. It writes only when the content changed since
// its own last write, replaces the file in one step so the widget never reads half a document, and
// answers whether it wrote: that answer is the application's cue to ask the widget to reload.
// The file lies in the folder the application shares with its widget (an XDG data folder on Linux),
// private to the user: the folder 0700, the file 0600.
#pragma once

#include "Foundation/Environment.hpp"
#include "Support/Widget/WidgetSnapshot.hpp"

#include <filesystem>
#include <mutex>
#include <optional>

namespace tw {

class WidgetSnapshotStore {
public:
    // The shared folder of the application and its widget plus "widget-snapshot.json"; absent when
    // there is no such folder (no home directory, or it cannot be created).
    static std::optional<std::filesystem::path> defaultURL(const Environment& environment = processEnvironment());

    explicit WidgetSnapshotStore(std::optional<std::filesystem::path> fileURL);

    WidgetSnapshotStore(const WidgetSnapshotStore&) = delete;
    WidgetSnapshotStore& operator=(const WidgetSnapshotStore&) = delete;

    // True exactly when this call wrote the file. False without a location, when the content equals
    // this store's last successful write (the file keeps that record's generation time), and on any
    // failure (folder not creatable, a number that is not finite, the file not writable), which leaves
    // the file as it was; the next call with the same content tries again. Calls are serialised.
    bool write(const WidgetSnapshot& snapshot);

    // The record in the file; absent when there is no location, the file is missing, unreadable,
    // larger than `WidgetSnapshot::maximumFileSize` or not such a document. Takes no lock: the one-step replacement
    // means it reads either the old file or the new one, whole.
    std::optional<WidgetSnapshot> read() const;

    const std::optional<std::filesystem::path>& fileURL() const { return fileURL_; }

private:
    std::mutex lock_;
    std::optional<WidgetSnapshot> lastWritten_;
    const std::optional<std::filesystem::path> fileURL_;
};

} // namespace tw
