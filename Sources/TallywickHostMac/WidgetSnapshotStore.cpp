// Change-only, one-step writes of the widget snapshot file, and its bounded read.
#include "WidgetSnapshotStore.hpp"

#include "Foundation/DecodingError.hpp"
#include "Foundation/EncodingError.hpp"
#include "Foundation/FileManager.hpp"

#include <string>
#include <utility>

namespace tw {

std::optional<std::filesystem::path> WidgetSnapshotStore::defaultURL(const Environment& environment) {
    const std::optional<std::filesystem::path> container = appGroupContainer(environment);
    if (!container) {
        return std::nullopt;
    }
    return *container / WidgetSnapshot::fileName;
}

WidgetSnapshotStore::WidgetSnapshotStore(std::optional<std::filesystem::path> fileURL)
    : fileURL_(std::move(fileURL)) {}

bool WidgetSnapshotStore::write(const WidgetSnapshot& snapshot) {
    // The path is const after construction, so this test needs no lock.
    if (!fileURL_) {
        return false;
    }
    // Held from the comparison to the update of `lastWritten_`, so the record remembered is the
    // one this store wrote last, even when several threads write.
    const std::lock_guard<std::mutex> guard(lock_);
    if (lastWritten_ && lastWritten_->contentEquals(snapshot)) {
        return false;
    }
    std::string bytes;
    try {
        // Encoded before the disk is touched: a record that cannot be encoded leaves no trace at all.
        bytes = snapshot.encoded();
    } catch (const EncodingError&) {
        return false;
    }
    try {
        // The folder has to exist before the file can be written into it; a failure of either step
        // ends in the same handler.
        createPrivateDirectories(fileURL_->parent_path());
        writeAtomically(*fileURL_, bytes, 0600);
    } catch (const FileError&) {
        return false;
    }
    // Set only after the write succeeded. Set earlier, a failed write would make the next call
    // with equal content return false without trying again.
    lastWritten_ = snapshot;
    return true;
}

std::optional<WidgetSnapshot> WidgetSnapshotStore::read() const {
    if (!fileURL_) {
        return std::nullopt;
    }
    removeStaleTemporaries(*fileURL_);
    try {
        // Asking for one byte beyond the limit reveals an oversized file without loading all of
        // it; a file of exactly the maximum size still passes.
        const std::optional<std::string> bytes = readFile(*fileURL_, WidgetSnapshot::maximumFileSize + 1);
        if (!bytes || bytes->size() > WidgetSnapshot::maximumFileSize) {
            return std::nullopt;
        }
        return WidgetSnapshot::decode(*bytes);
    } catch (const FileError&) {
        return std::nullopt;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

} // namespace tw
