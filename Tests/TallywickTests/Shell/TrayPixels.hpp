// What the tray picture tests look for in a picture's pixels.
#pragma once

#include <QColor>
#include <QImage>

#include <cstdlib>

namespace tw::test {

// True when some pixel at least `minimumAlpha` opaque is within `tolerance` of `colour` in every channel.
inline bool hasColour(const QImage& image, const QColor& colour, int tolerance, int minimumAlpha) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > minimumAlpha && std::abs(pixel.red() - colour.red()) < tolerance &&
                std::abs(pixel.green() - colour.green()) < tolerance &&
                std::abs(pixel.blue() - colour.blue()) < tolerance) {
                return true;
            }
        }
    }
    return false;
}

} // namespace tw::test
