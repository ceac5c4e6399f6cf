// Token values.
#include "DesignSystem/Tokens.hpp"

#include "AppKit/Appearance.hpp"
#include "DesignSystem/TokenRules.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tw {
namespace {

// Copies the application font and overrides only what is given: without a weight, the application
// font's own weight stays.
QFont font(int pixelSize, std::optional<QFont::Weight> weight) {
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    if (weight) {
        f.setWeight(*weight);
    }
    return f;
}

QColor rgb(double red, double green, double blue) {
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue));
}

} // namespace

// The active window decides the screen, and with none active the primary screen does. Available
// geometry leaves out the space that panels and docks reserve. Without any screen the optional
// stays empty and TokenRules answers with its fixed height. An available height of 800 gives 800 -
// 150 - 120 = 530.
double Tokens::Size::popoverMaxHeight() {
    const QScreen* screen = nullptr;
    if (const QWidget* active = QApplication::activeWindow()) {
        screen = active->screen();
    }
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    std::optional<double> visible;
    if (screen != nullptr) {
        visible = screen->availableGeometry().height();
    }
    return detail::TokenRules::popoverMaxHeight(visible);
}

// The static is built on the first call, so a later change of the application font does not reach
// it. The other font getters work the same way. Callers share one object by const reference; to
// vary it, copy it first, as noLimitFont in UsageBar.cpp does.
const QFont& Tokens::Typography::caption() {
    static const QFont f = font(11, std::nullopt);
    return f;
}
const QFont& Tokens::Typography::captionStrong() {
    static const QFont f = font(11, QFont::Medium);
    return f;
}
const QFont& Tokens::Typography::body() {
    static const QFont f = font(12, std::nullopt);
    return f;
}
const QFont& Tokens::Typography::title() {
    static const QFont f = font(13, QFont::DemiBold);
    return f;
}
const QFont& Tokens::Typography::metric() {
    static const QFont f = font(13, QFont::DemiBold);
    return f;
}
const QFont& Tokens::Typography::metricLarge() {
    static const QFont f = font(17, QFont::DemiBold);
    return f;
}
const QFont& Tokens::Typography::statusItem() {
    static const QFont f = font(11, QFont::Medium);
    return f;
}

// `color` is a copy, so the caller's colour stays as it was. Because opacities multiply, nested
// calls compound: 0.5 of an opaque colour and then 0.75 of that gives 0.375.
QColor Tokens::Colors::withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// The Active group is named outright, so the text and the shades derived from it do not change
// when the window loses focus or the widget is disabled.
QColor Tokens::Colors::primary(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::WindowText);
}

QColor Tokens::Colors::secondary(const QPalette& palette) {
    // The secondary label colour is a little stronger on dark grounds, where thin text fades sooner.
    return withOpacity(primary(palette), Appearance::isDark(palette) ? 0.55 : 0.5);
}

// A faint layer of the text colour darkens a light ground and lightens a dark one, so one number
// serves both appearances. The separator and the card and sidebar backgrounds rely on the same
// effect.
QColor Tokens::Colors::track(const QPalette& palette) {
    return withOpacity(primary(palette), 0.10);
}
QColor Tokens::Colors::secondaryText(const QPalette& palette) {
    return secondary(palette);
}
// Takes three quarters of secondary, not of primary: with opaque window text that is 0.375 in a
// light appearance and 0.4125 in a dark one.
QColor Tokens::Colors::tertiaryText(const QPalette& palette) {
    return withOpacity(secondary(palette), 0.75);
}
QColor Tokens::Colors::separator(const QPalette& palette) {
    return withOpacity(primary(palette), 0.08);
}
QColor Tokens::Colors::cardBackground(const QPalette& palette) {
    return withOpacity(primary(palette), 0.04);
}
QColor Tokens::Colors::sidebarBackground(const QPalette& palette) {
    return withOpacity(primary(palette), 0.06);
}
QColor Tokens::Colors::stale(const QPalette& palette) {
    return secondary(palette);
}

QColor Tokens::Colors::segmentSelection(const QPalette& palette) {
    return Appearance::isDark(palette) ? QColor::fromRgbF(1, 1, 1, 0.18f) : QColor::fromRgbF(1, 1, 1, 1);
}

QColor Tokens::Colors::error() {
    return rgb(0.86, 0.25, 0.22);
}

QColor Tokens::Colors::success() {
    return rgb(0.16, 0.58, 0.36);
}

QColor Tokens::Colors::severity(UsageSeverityToken token, const QPalette& palette) {
    switch (token) {
    case UsageSeverityToken::neutral:
        return Appearance::accentColor(palette);
    case UsageSeverityToken::warning:
        return rgb(0.85, 0.58, 0.10);
    case UsageSeverityToken::critical:
        return error();
    }
    // The switch has no default, so a compiler can warn when a token is added without a colour.
    // This return covers a value outside the enumerators.
    return Appearance::accentColor(palette);
}

QColor Tokens::Colors::provider(uint32_t hex) {
    const auto c = detail::TokenRules::providerRGB(hex);
    return rgb(c.red, c.green, c.blue);
}

// Changes a brand only when the palette is dark and the lightness is below 0.3. The result is 45 %
// brand and 55 % text colour: a grey of 0.1 under white text becomes 0.1 * 0.45 + 0.55 = 0.595.
// The brand's own alpha is kept.
QColor Tokens::Colors::readableProvider(const QColor& brand, const QPalette& palette) {
    if (!Appearance::isDark(palette) || brand.lightnessF() >= 0.3) {
        return brand;
    }
    const QColor light = primary(palette);
    const float mix = 0.55f;
    return QColor::fromRgbF(brand.redF() * (1 - mix) + light.redF() * mix,
                            brand.greenF() * (1 - mix) + light.greenF() * mix,
                            brand.blueF() * (1 - mix) + light.blueF() * mix, brand.alphaF());
}

const Animation& Tokens::Motion::barChange() {
    static const Animation a = Animation::easeOut(0.25);
    return a;
}
const Animation& Tokens::Motion::appear() {
    static const Animation a = Animation::easeOut(0.15);
    return a;
}
const Animation& Tokens::Motion::navigate() {
    static const Animation a = Animation::spring(0.22, 0.85);
    return a;
}
const Animation& Tokens::Motion::number() {
    static const Animation a = Animation::spring(0.3, 0.85);
    return a;
}

std::optional<Animation> Tokens::Motion::respecting(bool reduceMotion, const Animation& animation) {
    if (reduceMotion) {
        return std::nullopt;
    }
    return animation;
}

} // namespace tw
