// Light and dark palettes close to the popover's own grounds.
#include "GalleryPalette.hpp"

#include <QColor>

namespace tw::gallery {
namespace {

// Turns an appearance into a full QPalette: paletteFor picks one set of seventeen colours, build
// spreads it over the three colour groups, and suffixFor names the same choice in file names. The
// fields are filled by position, so their order must match both initializer lists in paletteFor.
// They are all QColor, so two swapped entries would still compile and only show up as wrong
// colours in the renders.
struct Roles {
    QColor window, windowText, base, alternateBase, text, button, buttonText, highlight, highlightedText, placeholder,
        light, midlight, mid, dark, shadow, tooltipBase, tooltipText;
};

// Gives the three groups the same colours first and dims the disabled text afterwards. An inactive
// window therefore looks like an active one, which keeps renders independent of focus.
QPalette build(const Roles& r) {
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, r.window);
        p.setColor(group, QPalette::WindowText, r.windowText);
        p.setColor(group, QPalette::Base, r.base);
        p.setColor(group, QPalette::AlternateBase, r.alternateBase);
        p.setColor(group, QPalette::Text, r.text);
        p.setColor(group, QPalette::Button, r.button);
        p.setColor(group, QPalette::ButtonText, r.buttonText);
        p.setColor(group, QPalette::Highlight, r.highlight);
        p.setColor(group, QPalette::HighlightedText, r.highlightedText);
        p.setColor(group, QPalette::PlaceholderText, r.placeholder);
        p.setColor(group, QPalette::Light, r.light);
        p.setColor(group, QPalette::Midlight, r.midlight);
        p.setColor(group, QPalette::Mid, r.mid);
        p.setColor(group, QPalette::Dark, r.dark);
        p.setColor(group, QPalette::Shadow, r.shadow);
        p.setColor(group, QPalette::ToolTipBase, r.tooltipBase);
        p.setColor(group, QPalette::ToolTipText, r.tooltipText);
        p.setColor(group, QPalette::BrightText, Qt::white);
        // Links have no field of their own and follow the highlight colour.
        p.setColor(group, QPalette::Link, r.highlight);
    }
    // Disabled text is the window text at 35% opacity, so it fades towards the ground it is drawn
    // on. This has to follow the loop, which writes full-strength text into the Disabled group
    // too.
    QColor disabled = r.windowText;
    disabled.setAlphaF(0.35f);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    return p;
}

} // namespace

QPalette paletteFor(Appearance appearance) {
    if (appearance == Appearance::dark) {
        return build({QColor(0x2a, 0x2a, 0x2d), QColor(0xf2, 0xf2, 0xf5), QColor(0x1f, 0x1f, 0x22),
                      QColor(0x26, 0x26, 0x29), QColor(0xf2, 0xf2, 0xf5), QColor(0x3a, 0x3a, 0x3e),
                      QColor(0xf2, 0xf2, 0xf5), QColor(0x0a, 0x84, 0xff), Qt::white, QColor(0x8e, 0x8e, 0x93),
                      QColor(0x4a, 0x4a, 0x4f), QColor(0x3f, 0x3f, 0x44), QColor(0x22, 0x22, 0x25),
                      QColor(0x16, 0x16, 0x18), Qt::black, QColor(0x3a, 0x3a, 0x3e), QColor(0xf2, 0xf2, 0xf5)});
    }
    // Light is the fallback for any value other than dark; suffixFor chooses the same way, so a
    // file name agrees with its colours.
    return build({QColor(0xf2, 0xf2, 0xf4), QColor(0x1d, 0x1d, 0x1f), Qt::white, QColor(0xf6, 0xf6, 0xf8),
                  QColor(0x1d, 0x1d, 0x1f), QColor(0xfb, 0xfb, 0xfc), QColor(0x1d, 0x1d, 0x1f),
                  QColor(0x00, 0x7a, 0xff), Qt::white, QColor(0x8e, 0x8e, 0x93), Qt::white, QColor(0xe8, 0xe8, 0xeb),
                  QColor(0xc7, 0xc7, 0xcc), QColor(0xa0, 0xa0, 0xa6), QColor(0x60, 0x60, 0x66),
                  QColor(0xff, 0xff, 0xff), QColor(0x1d, 0x1d, 0x1f)});
}

const char* suffixFor(Appearance appearance) {
    return appearance == Appearance::dark ? "dark" : "light";
}

} // namespace tw::gallery
