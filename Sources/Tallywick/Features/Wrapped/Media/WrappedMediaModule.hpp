// What the recap asks of its media library: a video encoder, a looping sound output, and the one
// entry point the library exports. The library is the only code that links FFmpeg's libraries and
// Qt Multimedia; the application loads it when a recap first needs sound or video, so a user who
// never opens the recap never maps them. Both sides are built from this header together: a change
// to these classes bumps the entry point's version.
#pragma once

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tw::detail {

struct RecapVideoSettings {
    int width = 1080;
    int height = 1920;
    int framesPerSecond = 30;
    int64_t videoBitRate = 10'000'000;
    bool audio = true;
    int sampleRate = 44100;
    int64_t audioBitRate = 192'000;
};

// H.264 pictures and an optional AAC stereo track muxed into an MP4 file. Every call throws a
// std::exception with the library's own words when it fails.
class RecapVideoEncoder {
public:
    virtual ~RecapVideoEncoder() = default;
    virtual void addFrame(const QImage& image, int64_t index) = 0;
    virtual void addAudio(std::span<const int16_t> interleaved) = 0;
    virtual void finish() = 0;
    virtual std::string videoEncoderName() const = 0;
};

// The sound track played in an endless loop through the default audio output.
class RecapSoundOutput {
public:
    virtual ~RecapSoundOutput() = default;
    virtual void play(double seconds) = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
};

class RecapMediaModule {
public:
    virtual ~RecapMediaModule() = default;
    // Creates the file and writes its header; throws a std::exception.
    virtual std::unique_ptr<RecapVideoEncoder> openVideo(const std::filesystem::path& path,
                                                         const RecapVideoSettings& settings) const = 0;
    // Null when there is no audio output or the track is empty.
    virtual std::unique_ptr<RecapSoundOutput> makeSound(std::vector<int16_t> interleaved) const = 0;
};

// The library's exported function, by name, and its type: it returns the library's one module.
inline constexpr const char* recapMediaEntryPoint = "tallywick_recap_media_v1";
using RecapMediaEntry = const RecapMediaModule* (*)();

} // namespace tw::detail
