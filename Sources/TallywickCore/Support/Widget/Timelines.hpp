// The timeline of a placed widget: one entry, made afresh from the snapshot file at each request, and
// the moment after which the widget asks again. A file that cannot be had gives the preview entry,
// whose selection is empty whatever the widget was configured to show.
#pragma once

#include "Support/Widget/SnapshotEntry.hpp"
#include "Support/Widget/SnapshotReader.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace tw {

struct Timeline {
    std::vector<SnapshotEntry> entries;
    // The widget asks for a new timeline at this moment (an earlier reload request may come first).
    Date reloadAfter;
};

struct Timelines {
    // Seconds between an entry and the request for the next timeline.
    static constexpr double reloadInterval = 900;

    // Now, the preview snapshot and the empty selection.
    static SnapshotEntry previewEntry();
    // The entry for one request: the file's record with `selection`, or the preview entry.
    static SnapshotEntry entry(const Selection& selection,
                               const std::optional<std::filesystem::path>& file = SnapshotReader::fileURL());
    // One entry, and a reload `reloadInterval` seconds after the moment the entry was made.
    static Timeline timeline(const Selection& selection,
                             const std::optional<std::filesystem::path>& file = SnapshotReader::fileURL());
};

// What the host tells a provider about a request: whether it is for the gallery (a preview, which
// never reads the file) and which file the widget reads.
struct TimelineContext {
    bool isPreview = false;
    std::optional<std::filesystem::path> file = SnapshotReader::fileURL();
};

// The provider of a configurable widget; `Intent` is one of the configuration intents, each of which
// turns its stored choice into a `Selection`.
template <class Intent> struct IntentTimelineProvider {
    SnapshotEntry placeholder(const TimelineContext&) const { return Timelines::previewEntry(); }
    SnapshotEntry snapshot(const Intent& intent, const TimelineContext& context) const {
        return context.isPreview ? Timelines::previewEntry() : Timelines::entry(intent.selection(), context.file);
    }
    Timeline timeline(const Intent& intent, const TimelineContext& context) const {
        return Timelines::timeline(intent.selection(), context.file);
    }
};

// The provider of the widget without settings; its answers arrive through the completion, called
// once before the call returns.
struct StaticTimelineProvider {
    SnapshotEntry placeholder(const TimelineContext&) const { return Timelines::previewEntry(); }
    void getSnapshot(const TimelineContext& context, const std::function<void(SnapshotEntry)>& completion) const {
        completion(context.isPreview ? Timelines::previewEntry() : Timelines::entry(Selection{}, context.file));
    }
    void getTimeline(const TimelineContext& context, const std::function<void(Timeline)>& completion) const {
        completion(Timelines::timeline(Selection{}, context.file));
    }
};

} // namespace tw
