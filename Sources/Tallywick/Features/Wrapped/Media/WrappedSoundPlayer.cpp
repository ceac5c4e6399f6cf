// The recap's looping sound player: the media library's sound output behind a plain handle.
#include "Features/Wrapped/Media/WrappedSoundPlayer.hpp"

#include "Features/Wrapped/Media/WrappedMediaLibrary.hpp"

namespace tw::detail {

// An empty track returns before the module is asked for, so it does not load the library. A
// missing library and a missing audio output both end as null.
std::unique_ptr<WrappedSoundPlayer> WrappedSoundPlayer::make(std::vector<int16_t> interleaved) {
    if (interleaved.empty()) {
        return nullptr;
    }
    const RecapMediaModule* media = WrappedMediaLibrary::module();
    auto output = media != nullptr ? media->makeSound(std::move(interleaved)) : nullptr;
    if (!output) {
        return nullptr;
    }
    // The constructor is private and reached only here with a real output, so the calls below use
    // it without a null check.
    return std::unique_ptr<WrappedSoundPlayer>(new WrappedSoundPlayer(std::move(output)));
}

WrappedSoundPlayer::WrappedSoundPlayer(std::unique_ptr<RecapSoundOutput> output)
    : output_(std::move(output)) {}

// Destroys the output, whose code lives in the media library; that library stays loaded.
WrappedSoundPlayer::~WrappedSoundPlayer() = default;

void WrappedSoundPlayer::play(double seconds) {
    output_->play(seconds);
}

void WrappedSoundPlayer::pause() {
    output_->pause();
}

void WrappedSoundPlayer::stop() {
    output_->stop();
}

bool WrappedSoundPlayer::isPlaying() const {
    return output_->isPlaying();
}

} // namespace tw::detail
