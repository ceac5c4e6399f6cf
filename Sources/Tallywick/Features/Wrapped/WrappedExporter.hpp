// A plain stand-in for the recap's exports: the poster is a simple picture of the recap's slides;
// the video cannot be made yet and says so. The full exporter replaces this pair.
#pragma once

#include "Features/Wrapped/WrappedRecap.hpp"

#include <QByteArray>

#include <filesystem>
#include <functional>
#include <optional>

namespace tw {

struct WrappedExporter {
    // Throws std::runtime_error: no video encoder is built in yet.
    static void exportVideo(const WrappedRecap& recap, const std::filesystem::path& to, bool sound,
                            std::function<void(double)> progress = {});
    // The poster as PNG bytes; absent when it cannot be drawn.
    static std::optional<QByteArray> posterPNG(const WrappedRecap& recap);
};

} // namespace tw
