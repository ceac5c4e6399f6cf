// The recap's still summary: every figure of the story on one 9:16 page, for saving or copying as
// an image. Drawn on the slides' 360 × 640 canvas with their background, palette and icon; nothing
// on it moves and every figure shows its final value.
#pragma once

#include "Support/Recap/WrappedRecap.hpp"

#include <QPainter>

#include <vector>

namespace tw {

struct WrappedPoster {
    // The slides that carry a figure, in slide order.
    static std::vector<WrappedRecap::Slide> stats(const WrappedRecap& recap);
    static void paint(QPainter& painter, const WrappedRecap& recap);
};

} // namespace tw
