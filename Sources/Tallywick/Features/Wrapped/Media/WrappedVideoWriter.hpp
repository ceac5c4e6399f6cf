// Encodes the recap video: H.264 pictures (libx264 when present, else any H.264 encoder) and an
// optional AAC stereo track, muxed into an MP4 file, through the recap's media library, which is
// loaded by the first writer. Frames arrive as 32-bit RGB images; audio as interleaved 16-bit
// stereo at 44,100 Hz. Destroying a writer that was not finished closes the file without a
// trailer; the caller removes it.
#pragma once

#include "Features/Wrapped/Media/WrappedMediaModule.hpp"

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

namespace tw::detail {

class WrappedVideoWriter {
public:
    // The library's own words for what went wrong, or why the library could not be loaded.
    struct Failure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    using Settings = RecapVideoSettings;

    // Creates the file and writes its header; throws Failure.
    WrappedVideoWriter(const std::filesystem::path& path, const Settings& settings);
    ~WrappedVideoWriter();
    WrappedVideoWriter(const WrappedVideoWriter&) = delete;
    WrappedVideoWriter& operator=(const WrappedVideoWriter&) = delete;

    // Frame `index` of the video (presentation time index / frames per second); the image must be
    // width × height in Format_RGB32. Throws Failure.
    void addFrame(const QImage& image, int64_t index);
    // Appends interleaved stereo samples to the sound track. Throws Failure.
    void addAudio(std::span<const int16_t> interleaved);
    // Drains both encoders and writes the trailer. Throws Failure.
    void finish();

    std::string videoEncoderName() const;

private:
    std::unique_ptr<RecapVideoEncoder> encoder_;
};

} // namespace tw::detail
