// Entries and one-entry timelines over the snapshot file.
#include "Timelines.hpp"

#include "Foundation/Clock.hpp"

#include <utility>

namespace tw {

SnapshotEntry Timelines::previewEntry() {
    return {Clock::now(), SnapshotReader::preview(), Selection{}};
}

SnapshotEntry Timelines::entry(const Selection& selection, const std::optional<std::filesystem::path>& file) {
    std::optional<WidgetSnapshot> loaded = SnapshotReader::load(file);
    if (!loaded) {
        return previewEntry();
    }
    return {Clock::now(), std::move(*loaded), selection};
}

Timeline Timelines::timeline(const Selection& selection, const std::optional<std::filesystem::path>& file) {
    SnapshotEntry made = entry(selection, file);
    // Taken after the entry, so the whole read lies before the reload moment.
    const Date reload = Clock::now().addingTimeInterval(reloadInterval);
    return {{std::move(made)}, reload};
}

} // namespace tw
