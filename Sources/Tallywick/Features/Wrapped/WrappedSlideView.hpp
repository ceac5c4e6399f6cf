// Drawing the recap story: the animated background, the application icon, item rows, one slide and
// the slide on screen at a story time. Every moving quantity comes from the story time and progress
// handed in, so the window and the video draw identical pictures. All drawing is on a 360 × 640
// canvas in points; the painter's transform scales it (3× for the 1080 × 1920 video and poster).
#pragma once

#include "Support/Recap/WrappedPalette.hpp"
#include "Support/Recap/WrappedRecap.hpp"

#include <QPainter>

#include <cstdint>
#include <string>

namespace tw {

// The palette's base, three drifting blobs and a darkening towards the bottom edge.
struct WrappedBackground {
    static void paint(QPainter& painter, const WrappedPalette& palette, double time);
};

// The application's own icon with a soft drop shadow.
struct WrappedAppIcon {
    static void paint(QPainter& painter, QPointF topLeft, double size);
};

// One row naming an account: badge, name and figure.
struct WrappedItemRow {
    static constexpr double height = 52;
    static void paint(QPainter& painter, const QRectF& rect, const WrappedRecap::Item& item);
    // The letter shown in the badge when the provider has no logo: the name's first character.
    static std::string badgeLetter(const std::string& name);
};

struct WrappedSlideView {
    static void paint(QPainter& painter, const WrappedRecap::Slide& slide, const std::string& period, int index,
                      int count, double progress, double time);
};

// The slide on screen at a story time, or nothing for a recap without slides.
struct WrappedPlayer {
    static void paint(QPainter& painter, const WrappedRecap& recap, double time);
    // Frame `frame` of the video, its slide taken from whole numbers.
    static void paintFrame(QPainter& painter, const WrappedRecap& recap, int64_t frame);
};

// The product's web address, on the closing slide and the poster.
inline constexpr const char* wrappedWebAddress = "tallywick.app";

} // namespace tw
