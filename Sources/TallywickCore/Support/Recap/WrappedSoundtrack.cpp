// Rendering the recap's music. Every value is computed in double precision and added to the mix as a
// 32-bit float; one noise generator serves the whole track, drawn in a fixed order.
#include "Support/Recap/WrappedSoundtrack.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tw {

namespace {

// Synthesises the recap's music into two float channels, then squashes them to 16-bit samples and
// can wrap those in a WAV file. render owns one Mix and one Noise and passes both to addSlide for
// the slides in order; addSlide turns a slide's kind, place and value into voices, each a function
// of the seconds since its own start. Voices are added, not overwritten, so tails of one slide
// sound under the next. The noise state carries over between voices, so adding, dropping or
// reordering noisy ones changes the later noise.
constexpr double twoPi = 2 * std::numbers::pi;

// Equal temperament around note 69 at 440 Hz: twelve steps double the pitch, so note 81 gives 880
// Hz and note 57 gives 220 Hz.
double frequency(int note) {
    return 440.0 * std::exp2((note - 69) / 12.0);
}

// A linear congruential generator. The unsigned state wraps modulo 2^64 by definition; read as
// signed and divided by 2^63 it gives values from -1 to 1. The fixed starting state makes each
// render draw the same sequence.
struct Noise {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    double next() {
        state = state * 0x5851F42D4C957F2Dull + 0x14057B7EF767814Full;
        return static_cast<double>(static_cast<int64_t>(state)) / 9223372036854775808.0;
    }
};

class Mix {
public:
    explicit Mix(int64_t frames)
        : left(static_cast<size_t>(frames), 0.0f)
        , right(static_cast<size_t>(frames), 0.0f)
        , n_(frames) {}

    // Calls `value(x)` for every frame of the voice starting at `start` for `length` seconds and adds
    // the result, scaled by `leftGain` and `rightGain`, to the two channels.
    template <class F> void voice(double start, double length, double leftGain, double rightGain, F&& value) {
        // Clipping lets a voice begin before the track or outlast it. x still counts from the
        // unclipped start, so a voice cut at the front enters midway through its envelope.
        // Truncating to a whole frame can make the first x a hair negative.
        const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(start * WrappedSoundtrack::sampleRate));
        const int64_t end =
            std::min<int64_t>(n_, static_cast<int64_t>((start + length) * WrappedSoundtrack::sampleRate));
        for (int64_t i = first; i < end; ++i) {
            const double x = static_cast<double>(i) / WrappedSoundtrack::sampleRate - start;
            const double v = value(x);
            left[static_cast<size_t>(i)] += static_cast<float>(v * leftGain);
            right[static_cast<size_t>(i)] += static_cast<float>(v * rightGain);
        }
    }

    std::vector<float> left;
    std::vector<float> right;

private:
    int64_t n_;
};

void addSlide(Mix& mix, Noise& noise, const WrappedRecap::Slide& slide, size_t t, double s) {
    const auto& chords = WrappedSoundtrack::chords();
    const bool outro = slide.kind == WrappedRecap::Kind::outro;
    // The chords repeat every four slides, so slide 5 takes chord 1, but the closing slide returns
    // to the first chord wherever it falls.
    const WrappedSoundtrack::Chord& chord = outro ? chords[0] : chords[t % chords.size()];
    const double u = static_cast<double>(t) * s;
    const bool drums = t >= 1 && !outro;
    const bool swell = t >= 1;

    for (const int note : chord.notes) {
        const double f = frequency(note);
        // The pad fades in over half a second and fades out over the 0.6 s beyond the slide,
        // overlapping the next pad. The second sine is 0.4 % sharp and beats slowly against the
        // first.
        mix.voice(u, s + 0.6, 1, 1, [&](double x) {
            return (std::sin(twoPi * f * x) + std::sin(twoPi * 1.004 * f * x) + 0.25 * std::sin(2 * twoPi * f * x)) *
                   0.022 * std::min(2 * x, 1.0) * std::clamp((s + 0.6 - x) / 0.6, 0.0, 1.0);
        });
    }
    const double bass = frequency(chord.root);
    for (const double hit : {u, u + 0.5 * s}) {
        // The 10 ms ramp keeps each bass note from starting with a click.
        mix.voice(hit, 0.5 * s, 1, 1, [&](double x) {
            return std::sin(twoPi * bass * x) * std::exp(-3 * x) * 0.16 * std::min(x / 0.01, 1.0);
        });
    }
    const int notes = drums ? 8 : 4;
    for (int k = 0; k < notes && !chord.notes.empty(); ++k) {
        // Steps of three through four notes play them in the order 0, 3, 2, 1, an octave up. The
        // loop's check for an empty chord must stay, or this remainder would divide by zero.
        const double f = frequency(chord.notes[static_cast<size_t>(3 * k) % chord.notes.size()] + 12);
        const double p = k % 2 == 0 ? -0.35 : 0.35;
        mix.voice(u + k * s * 0.125, 0.6, std::min(1 - p, 1.0), std::min(1 + p, 1.0), [&](double x) {
            return (std::sin(twoPi * f * x) + 0.3 * std::sin(2 * twoPi * f * x)) * std::exp(-7 * x) * 0.05;
        });
    }
    if (drums) {
        for (int b = 0; b < 4; ++b) {
            // The phase's slope is 48 + 90·exp(-30x), so the drum's pitch drops from 138 Hz
            // towards 48 Hz.
            mix.voice(u + b * s * 0.25, 0.3, 1, 1, [](double x) {
                return std::sin(twoPi * (48 * x + 3 * (1 - std::exp(-30 * x)))) * std::exp(-10 * x) * 0.3;
            });
            mix.voice(u + (b + 0.5) * s * 0.25, 0.06, 0.8, 1,
                      [&](double x) { return std::exp(-70 * x) * noise.next() * 0.035; });
        }
    }
    if (swell) {
        double y = 0;
        // Starts half a second before the slide and peaks exactly on its boundary, then dies
        // within 0.15 s. y is a low-pass filter's memory whose coefficient grows from 0.05 to
        // 0.45, brightening the noise; it relies on voice visiting frames in order.
        mix.voice(u - 0.5, 0.65, 1, 1, [&](double x) {
            y = y + (noise.next() - y) * (std::min(2 * x, 1.0) * 0.4 + 0.05);
            const double e = x < 0.5 ? (2 * x) * (2 * x) : std::exp(-25 * (x - 0.5));
            return y * 0.22 * e;
        });
    }
    if (slide.value || outro) {
        // On a slide with a figure the bell waits for the count to land, 1.344 s into a 3.2 s
        // slide; the closing slide rings after 0.15 s, with or without a value.
        const double c = slide.value && !outro ? s * WrappedSoundtrack::landing : 0.15;
        const int top = chord.notes.empty() ? 72 : chord.notes.back();
        const double omega = twoPi * frequency(top + 12);
        mix.voice(u + c, 2, 1, 1, [&](double x) {
            return (std::sin(omega * x) * std::exp(-2.5 * x) + 0.4 * std::sin(2.76 * omega * x) * std::exp(-6 * x) +
                    0.2 * std::sin(5.4 * omega * x) * std::exp(-11 * x)) *
                   0.09 * std::min(x / 0.003, 1.0);
        });
    }
}

// The most frames a sound file's 32-bit data size can describe (four bytes a frame, 36 header bytes).
constexpr double maximumFrames = (4294967295.0 - 36.0) / 4.0;

void putLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

} // namespace

const std::vector<WrappedSoundtrack::Chord>& WrappedSoundtrack::chords() {
    static const std::vector<Chord> table = {
        {36, {60, 64, 67, 71}}, // C major seventh
        {45, {57, 60, 64, 67}}, // A minor seventh
        {41, {53, 57, 60, 64}}, // F major seventh
        {43, {55, 59, 62, 67}}, // G major
    };
    return table;
}

std::vector<int16_t> WrappedSoundtrack::render(const std::vector<WrappedRecap::Slide>& slides, double secondsPerSlide) {
    const double frameCount = static_cast<double>(slides.size()) * secondsPerSlide * sampleRate;
    // Checked while still a double, because casting an out-of-range value to an integer is
    // undefined. The negated comparison also rejects NaN.
    if (!std::isfinite(secondsPerSlide) || secondsPerSlide <= 0 || !(frameCount < maximumFrames)) {
        return {};
    }
    const auto n = static_cast<int64_t>(frameCount);
    Mix mix(n);
    Noise noise;
    for (size_t t = 0; t < slides.size(); ++t) {
        addSlide(mix, noise, slides[t], t, secondsPerSlide);
    }
    std::vector<int16_t> out;
    out.reserve(static_cast<size_t>(2 * n));
    for (int64_t i = 0; i < n; ++i) {
        // Fades the track in over 0.15 s (6615 frames) and out over 1.8 s (79380 frames); where
        // both apply, the lower gain wins.
        const float gain = std::min({1.0f, static_cast<float>(i) / 6615.0f, static_cast<float>(n - i) / 79380.0f});
        for (const float sample : {mix.left[static_cast<size_t>(i)], mix.right[static_cast<size_t>(i)]}) {
            // tanh keeps the result within ±32000 however many voices pile up, so the cast cannot
            // overflow.
            out.push_back(static_cast<int16_t>(std::tanh(sample * gain * 1.1f) * 32000.0f));
        }
    }
    return out;
}

std::string WrappedSoundtrack::wav(std::span<const int16_t> samples) {
    const double dataSize = 2.0 * static_cast<double>(samples.size());
    if (dataSize + 36 > 4294967295.0) {
        return {};
    }
    const auto size = static_cast<uint32_t>(2 * samples.size());
    std::string out;
    out.reserve(44 + size);
    out += "RIFF";
    // Counts all bytes after this field: the remaining 36 of the header plus the samples.
    putLE(out, 36 + size, 4);
    out += "WAVEfmt ";
    putLE(out, 16, 4);
    putLE(out, 1, 2);
    putLE(out, 2, 2);
    // The rate, the bytes per second (44100 × 4) and the four-byte frame are literals; they must
    // change together with sampleRate and the layout render produces.
    putLE(out, 44100, 4);
    putLE(out, 176400, 4);
    putLE(out, 4, 2);
    putLE(out, 16, 2);
    out += "data";
    putLE(out, size, 4);
    for (const int16_t sample : samples) {
        putLE(out, static_cast<uint16_t>(sample), 2);
    }
    return out;
}

} // namespace tw
