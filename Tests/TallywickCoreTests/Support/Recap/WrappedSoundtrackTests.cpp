// The recap's generated music: its length, bounds, determinism, the sound file around it, and
// where the voices of a slide begin.
#include "Support/Recap/WrappedSoundtrack.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace tw {
namespace {

using Kind = WrappedRecap::Kind;

// Sets only the kind and the figure and leaves the other members at their defaults, so two slides
// built here differ only in what a test passes.
WrappedRecap::Slide slide(Kind kind, std::optional<double> value = std::nullopt) {
    WrappedRecap::Slide s;
    s.kind = kind;
    s.value = value;
    return s;
}

std::vector<WrappedRecap::Slide> fullStory() {
    return {slide(Kind::intro),    slide(Kind::revenue, 450), slide(Kind::bestDay, 300), slide(Kind::tokens, 1e6),
            slide(Kind::stack, 2), slide(Kind::payback, 4.5), slide(Kind::outro)};
}

// Reads four bytes with the lowest first, whatever the machine's own byte order. The cast to
// uint8_t is needed because a negative char would be sign-extended and fill the upper bits. The
// caller must make sure four bytes exist from that position.
uint32_t le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    }
    return v;
}

// The first frame at which two renders differ, or -1.
int64_t firstDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    // Samples alternate left and right, so the index is halved to give a frame: sample 5 belongs
    // to frame 2. The comparison stops at the shorter render, so this is meant for renders of
    // equal length.
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return ia == a.end() ? -1 : (ia - a.begin()) / 2;
}

TEST(WrappedSoundtrack, aStoryOfSevenSlidesIsBoundedFadedAndTheSameEveryTime) {
    const std::vector<int16_t> samples = WrappedSoundtrack::render(fullStory(), 3.2);
    // Seven slides of 3.2 s at 44,100 frames a second make 987,840 frames, each with two samples.
    const auto frames = static_cast<size_t>(7 * 3.2 * 44100);
    ASSERT_EQ(samples.size(), 2 * frames);
    // A second render must match sample for sample, so nothing random or left over from an earlier
    // call may reach the sound.
    EXPECT_EQ(samples, WrappedSoundtrack::render(fullStory(), 3.2));
    const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
    EXPECT_GE(*lo, -32000);
    EXPECT_LE(*hi, 32000);
    EXPECT_GT(*hi, 1000) << "the track is not silent";
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[1], 0);
    EXPECT_EQ(samples.back(), 0) << "the last frames fade to silence";
    // Takes a range in frames and returns the peak over both channels. Widening to int first keeps
    // the absolute value of -32768 in range.
    const auto maxIn = [&](size_t from, size_t to) {
        int peak = 0;
        for (size_t i = 2 * from; i < 2 * to; ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        }
        return peak;
    };
    // Compares the last 10 ms with a stretch that begins 1.8 s before the end.
    EXPECT_LT(maxIn(frames - 441, frames), maxIn(frames - 79380, frames - 70000)) << "the fade-out lowers the level";
}

TEST(WrappedSoundtrack, theBellRingsWhenTheFigureLands) {
    // The same two slides, once with a figure on the second: the tracks agree until its bell.
    const auto withValue = WrappedSoundtrack::render({slide(Kind::intro), slide(Kind::stack, 3)}, 3.2);
    const auto without = WrappedSoundtrack::render({slide(Kind::intro), slide(Kind::stack)}, 3.2);
    // The second slide starts at 3.2 s and its figure lands at 0.42 of the slide, 1.344 s later.
    // 4.544 s × 44,100 truncates to frame 200,390. WrappedTiming::countingValue reaches its final
    // figure at the same 0.42, which keeps sound and picture together.
    EXPECT_EQ(firstDifference(withValue, without), static_cast<int64_t>((3.2 + 3.2 * 0.42) * 44100));
}

TEST(WrappedSoundtrack, theOpeningSlideHasNoBellWithoutAFigure) {
    // An opening slide alone and the same with a figure differ only by the bell, from 1.344 s on.
    const auto plain = WrappedSoundtrack::render({slide(Kind::intro)}, 3.2);
    const auto valued = WrappedSoundtrack::render({slide(Kind::intro, 1)}, 3.2);
    EXPECT_EQ(firstDifference(plain, valued), static_cast<int64_t>(3.2 * 0.42 * 44100));
}

TEST(WrappedSoundtrack, refusesLengthsItCannotRender) {
    // NaN fails every ordered comparison, so a plain test for zero or less would let it through.
    // 1e12 is finite, but the track would be far too long to hold in memory.
    for (const double seconds : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan(""), 1e12}) {
        EXPECT_TRUE(WrappedSoundtrack::render(fullStory(), seconds).empty()) << seconds;
    }
    EXPECT_TRUE(WrappedSoundtrack::render({}, 3.2).empty());
}

TEST(WrappedSoundtrack, wrapsSamplesInASoundFile) {
    const std::string empty = WrappedSoundtrack::wav({});
    ASSERT_EQ(empty.size(), 44u);
    EXPECT_EQ(empty.substr(0, 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36.
    EXPECT_EQ(le32(empty, 4), 36u);
    EXPECT_EQ(empty.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(empty, 16), 16u);
    // Two 16-bit fields are read as one number, the first in the low half: format 1 and 2
    // channels.
    EXPECT_EQ(le32(empty, 20), 1u | (2u << 16)) << "PCM, two channels";
    EXPECT_EQ(le32(empty, 24), 44100u);
    // 44,100 frames × 4 bytes = 176,400 bytes a second.
    EXPECT_EQ(le32(empty, 28), 176400u);
    EXPECT_EQ(le32(empty, 32), 4u | (16u << 16)) << "four bytes a frame, 16 bits a sample";
    EXPECT_EQ(empty.substr(36, 4), "data");
    EXPECT_EQ(le32(empty, 40), 0u);

    // Four samples add 8 bytes to the 44 of the header. The negative values and both ends of the
    // render's range must survive the trip.
    const std::vector<int16_t> samples = {1, -2, 32000, -32000};
    const std::string file = WrappedSoundtrack::wav(samples);
    ASSERT_EQ(file.size(), 52u);
    EXPECT_EQ(le32(file, 4), 44u);
    EXPECT_EQ(le32(file, 40), 8u);
    int16_t back[4];
    std::memcpy(back, file.data() + 44, 8);
    EXPECT_EQ(std::vector<int16_t>(back, back + 4), samples);
}

TEST(WrappedSoundtrack, theChordTableIsTheFourChordLoop) {
    // The entries are checked by position, so reordering the loop fails here.
    const auto& chords = WrappedSoundtrack::chords();
    ASSERT_EQ(chords.size(), 4u);
    EXPECT_EQ(chords[0].root, 36);
    EXPECT_EQ(chords[1].notes, (std::vector<int>{57, 60, 64, 67}));
    EXPECT_EQ(chords[3].notes.back(), 67);
}

} // namespace
} // namespace tw
