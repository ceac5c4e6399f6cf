// The widget's one source of figures: the snapshot file the application writes into the folder it
// shares with the widget, and the fixed preview that stands in whenever that file cannot be had.
// Reading never throws and never logs.
#pragma once

#include "Foundation/Environment.hpp"
#include "Support/Widget/WidgetSnapshot.hpp"

#include <filesystem>
#include <optional>

namespace tw {

struct SnapshotReader {
    // The file in the shared folder of `environment`; absent without that folder.
    static std::optional<std::filesystem::path> fileURL(const Environment& environment = processEnvironment());

    // The record in the shared folder's file. Absent without the folder, when the file is missing, is
    // not a readable regular file, is larger than WidgetSnapshot::maximumFileSize, or does not decode.
    // The record is returned as decoded: the version is not compared and accounts stay as they are.
    static std::optional<WidgetSnapshot> load(const Environment& environment = processEnvironment());
    static std::optional<WidgetSnapshot> load(const std::optional<std::filesystem::path>& file);

    // Made-up figures of three accounts (a store, a model provider and a voice provider) over the
    // last 14 days. Built once per process on first use, so its ids and dates stay those of that use.
    static const WidgetSnapshot& preview();
};

} // namespace tw
