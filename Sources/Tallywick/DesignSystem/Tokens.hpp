// The application's look written down once: spacing steps, corner radii, fixed sizes, fonts, colours
// and motions. Every view draws with these names instead of literal values. Lengths are
// device-independent pixels and fonts are sized in pixels. Colours that follow the appearance are
// resolved from the palette a view paints with, at paint time, so an appearance switch needs no rebuild.
#pragma once

#include "DesignSystem/Animation.hpp"
#include "DesignSystem/UsageSeverityToken.hpp"

#include <QColor>
#include <QFont>
#include <QPalette>

#include <cstdint>
#include <optional>

namespace tw {

struct Tokens {
    struct Space {
        static constexpr double hair = 2;
        static constexpr double tight = 4;
        static constexpr double small = 8;
        static constexpr double medium = 12;
        static constexpr double large = 16;
        static constexpr double xLarge = 24;
        static constexpr double section = 32;
    };

    struct Radius {
        static constexpr double bar = 3;
        static constexpr double card = 8;
        static constexpr double popover = 12;
        // Larger than any pill is tall, yet finite: taller shapes keep straight sides.
        static constexpr double pill = 999;
    };

    struct Size {
        static constexpr double popoverWidth = 360;
        // The popover's own chrome in this height rule; the popover host's layout keeps its own.
        static constexpr double popoverChrome = 150;
        static constexpr double barHeight = 6;
        static constexpr double providerDot = 8;
        static constexpr double settingsWidth = 780;
        static constexpr double settingsHeight = 540;
        // From the available height of the screen of the active window (else the primary screen),
        // computed on every call.
        static double popoverMaxHeight();
    };

    // The application font at fixed pixel sizes, built once on first read (after the application
    // object exists). The rounded design has no counterpart here and uses the same family; the
    // monospaced-digit fonts are drawn through MonospacedDigits so figures keep their width.
    struct Typography {
        static const QFont& caption();
        static const QFont& captionStrong();
        static const QFont& body();
        static const QFont& title();
        static const QFont& metric();
        static const QFont& metricLarge();
        static const QFont& statusItem();
    };

    // "Primary" is the palette's window text and "secondary" the same at a reduced opacity.
    struct Colors {
        static QColor primary(const QPalette& palette);
        static QColor secondary(const QPalette& palette);
        static QColor track(const QPalette& palette);
        static QColor secondaryText(const QPalette& palette);
        static QColor tertiaryText(const QPalette& palette);
        static QColor separator(const QPalette& palette);
        static QColor cardBackground(const QPalette& palette);
        static QColor sidebarBackground(const QPalette& palette);
        static QColor stale(const QPalette& palette);
        // White at 0.18 in a dark appearance, opaque white in a light one.
        static QColor segmentSelection(const QPalette& palette);
        static QColor error();
        static QColor success();
        // Neutral is the accent colour of the palette; warning an amber; critical the error red.
        static QColor severity(UsageSeverityToken token, const QPalette& palette);
        // An opaque colour from 0xRRGGBB; the top byte is ignored.
        static QColor provider(uint32_t hex);
        // A brand colour as it is drawn on the palette's ground: a very dark one would vanish on a
        // dark ground, so there it is lifted toward the text colour, keeping its hue.
        static QColor readableProvider(const QColor& brand, const QPalette& palette);
        // `color` with its opacity multiplied by `opacity`.
        static QColor withOpacity(QColor color, double opacity);
    };

    struct Motion {
        static const Animation& barChange();
        static const Animation& appear();
        static const Animation& navigate();
        static const Animation& number();
        // No animation when the user asked to reduce motion, the given one otherwise.
        static std::optional<Animation> respecting(bool reduceMotion, const Animation& animation);
    };
};

} // namespace tw
