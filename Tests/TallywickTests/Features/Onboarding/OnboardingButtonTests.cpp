// The walkthrough's buttons: held back, either kind reads as disabled in light and in dark, not as
// an accent button waiting for a click.
#include "Features/Onboarding/OnboardingButton.hpp"

#include <gtest/gtest.h>

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

QPalette palette(QColor window, QColor text) {
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    return p;
}

// `over` drawn with its alpha on the opaque `under`.
QColor composite(const QColor& over, const QColor& under) {
    const double a = over.alphaF();
    return QColor::fromRgbF(static_cast<float>(over.redF() * a + under.redF() * (1 - a)),
                            static_cast<float>(over.greenF() * a + under.greenF() * (1 - a)),
                            static_cast<float>(over.blueF() * a + under.blueF() * (1 - a)));
}

double luminance(const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(OnboardingButton, aHeldBackButtonReadsDisabledInBothAppearances) {
    const struct {
        const char* name;
        QPalette palette;
    } appearances[] = {
        {"light", palette(QColor(0xf2, 0xf2, 0xf4), Qt::black)},
        {"dark", palette(QColor(0x2a, 0x2a, 0x2d), Qt::white)},
    };
    for (const auto& appearance : appearances) {
        const QColor window = appearance.palette.color(QPalette::Window);
        for (const bool prominent : {true, false}) {
            SCOPED_TRACE(std::string(appearance.name) + (prominent ? " prominent" : " standard"));
            const OnboardingButton::Look on = OnboardingButton::look(prominent, true, appearance.palette);
            const OnboardingButton::Look off = OnboardingButton::look(prominent, false, appearance.palette);
            const QColor offGround = composite(off.ground, window);
            // A grey plate, never a tint of the accent.
            EXPECT_LT(offGround.hslSaturationF(), 0.1) << offGround.name().toStdString();
            // Its words stand back from the plate, further than an enabled button's do.
            const double offContrast = contrast(composite(off.text, offGround), offGround);
            const double onContrast =
                contrast(composite(on.text, composite(on.ground, window)), composite(on.ground, window));
            EXPECT_LT(offContrast, onContrast);
            // Still legible.
            EXPECT_GT(offContrast, 1.8);
        }
    }
}

} // namespace
} // namespace tw
