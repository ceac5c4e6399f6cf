// Plays the recap's sound track from memory in an endless loop through the default audio output,
// and jumps to a slide's start on request, through the recap's media library (loaded by the first
// player). Where the machine has no audio output, or the library cannot be loaded, there is no
// player at all, and the recap stays silent.
#pragma once

#include "Features/Wrapped/Media/WrappedMediaModule.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace tw::detail {

class WrappedSoundPlayer {
public:
    // Null when there is no audio output, the track is empty or the media library cannot be loaded.
    static std::unique_ptr<WrappedSoundPlayer> make(std::vector<int16_t> interleaved);
    ~WrappedSoundPlayer();

    // Plays from `seconds` into the track (wrapped into its length).
    void play(double seconds);
    void pause();
    void stop();
    bool isPlaying() const;

private:
    explicit WrappedSoundPlayer(std::unique_ptr<RecapSoundOutput> output);

    std::unique_ptr<RecapSoundOutput> output_;
};

} // namespace tw::detail
