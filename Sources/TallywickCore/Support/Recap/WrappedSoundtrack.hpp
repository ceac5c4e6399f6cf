// The recap's music, generated from its slides rather than stored: a four-chord loop with pad, bass,
// arpeggio, drums, a noise swell into each new slide and a bell when a slide's figure lands.
// Rendered as interleaved 16-bit stereo at 44,100 Hz, in memory only. The samples depend only on the
// slides' kinds, whether each has a value, their number and the slide length, so the same recap
// always sounds the same, sample for sample.
#pragma once

#include "Support/Recap/WrappedRecap.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tw {

struct WrappedSoundtrack {
    static constexpr double sampleRate = 44100;
    // The fraction of a slide at which its figure has finished counting and the bell rings.
    static constexpr double landing = 0.42;

    struct Chord {
        int root;
        std::vector<int> notes;
    };
    static const std::vector<Chord>& chords();

    // Interleaved left, right samples. An empty list for no slides, and for a slide length that is
    // not finite or not above zero, or a track too long to describe in a sound file.
    static std::vector<int16_t> render(const std::vector<WrappedRecap::Slide>& slides, double secondsPerSlide);
    // A complete sound file (44-byte header, then the samples). Empty when the samples are too many
    // for the header's 32-bit size field.
    static std::string wav(std::span<const int16_t> samples);
};

} // namespace tw
