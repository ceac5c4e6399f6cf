// The widgets the user placed on the desktop, kept in a small private file in the configuration
// folder: per widget its kind, size, the settings choice (the id of the chosen account, figure or
// tag) and its position. Each placement asks its kind's provider for its timeline.
#pragma once

#include "Foundation/Environment.hpp"
#include "Support/Widget/Timelines.hpp"
#include "Support/Widget/WidgetKind.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tw {

struct Placement {
    // Unique among the placements; stays the same while the widget is moved or edited.
    std::string uid;
    WidgetKind::Id kind = WidgetKind::Id::ledger;
    WidgetFamily family = WidgetFamily::small;
    // The chosen entity's id; absent when nothing is chosen.
    std::optional<std::string> choice;
    int x = 0;
    int y = 0;

    bool operator==(const Placement&) const = default;

    // The selection the kind's settings form makes of `choice`, without reading the file.
    Selection selection() const;
    // The kind's provider's answers for this placement.
    Timeline timeline(const TimelineContext& context) const;
    SnapshotEntry snapshot(const TimelineContext& context) const;

    // widget-placements.json in the configuration folder (configurationDirectory), beside the
    // application's own files; absent when no folder is known.
    static std::optional<std::filesystem::path> defaultFile(const Environment& environment = processEnvironment());
    // The placements in the file; a missing, unreadable, oversized or malformed file gives none, and
    // an entry of an unknown kind or a size its kind does not offer is left out.
    static std::vector<Placement> load(const std::filesystem::path& file);
    // Replaces the file in one step, private to the user; false when it could not be written.
    static bool save(const std::filesystem::path& file, const std::vector<Placement>& placements);
};

} // namespace tw
