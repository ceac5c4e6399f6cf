// Renders the symbol drawings: reads the SVG resource once per name, sets the stroke weight, draws it
// into a transparent image and recolours it, keeping the results in a small cache.
#include "SFSymbols/SymbolTable.hpp"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

namespace tw {
namespace {

// Every drawing sets this on its root group, in units of its 24-unit square; the weight replaces it.
constexpr std::string_view drawnStroke = "stroke-width=\"1.8\"";
constexpr double drawingUnits = 24;

bool isSymbolName(std::string_view name) {
    // Names are lower-case words joined by dots; anything else could walk the resource tree.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
    });
}

QString resourcePath(std::string_view name) {
    return QStringLiteral(":/symbols/") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
           QStringLiteral(".svg");
}

double strokeFor(SymbolWeight weight) {
    switch (weight) {
    case SymbolWeight::regular:
        return 1.6;
    case SymbolWeight::medium:
        return 1.8;
    case SymbolWeight::semibold:
        return 2.05;
    case SymbolWeight::bold:
        return 2.3;
    }
    return 1.8;
}

// The stroke, in drawing units, for `weight` in a square of `side` device pixels: no thinner than
// `minimumStroke` pixels, since a stroke under a pixel only greys the pixels it crosses.
double strokeUnits(SymbolWeight weight, int side, double minimumStroke) {
    return std::max(strokeFor(weight), minimumStroke * drawingUnits / side);
}

// Black is ink and white a cut-out: the ink of a pixel is its coverage times its darkness.
void recolour(QImage& image, const QColor& color) {
    const int red = color.red();
    const int green = color.green();
    const int blue = color.blue();
    const double alpha = color.alphaF();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const double coverage = qAlpha(pixel) / 255.0;
            const double darkness = 1.0 - (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / (3.0 * 255.0);
            const int ink = static_cast<int>(std::lround(std::clamp(coverage * darkness * alpha, 0.0, 1.0) * 255.0));
            line[x] = qRgba(red, green, blue, ink);
        }
    }
}

class Cache {
public:
    QImage image(std::string_view name, double pointSize, const QColor& color, SymbolWeight weight, double ratio,
                 double minimumStroke) {
        const int side = std::max(1, static_cast<int>(std::ceil(SymbolTable::boxSize(pointSize) * ratio)));
        const Key key{std::string(name), side, color.rgba(), strokeUnits(weight, side, minimumStroke), ratio};
        std::lock_guard lock(mutex_);
        if (const auto found = images_.find(key); found != images_.end()) {
            return found->second;
        }
        QImage result;
        if (const auto svg = source(key.name)) {
            QByteArray text = *svg;
            text.replace(QByteArray(drawnStroke.data(), static_cast<qsizetype>(drawnStroke.size())),
                         QByteArrayLiteral("stroke-width=\"") + QByteArray::number(key.stroke, 'f', 2) + '"');
            QSvgRenderer renderer(text);
            if (renderer.isValid()) {
                result = QImage(side, side, QImage::Format_ARGB32);
                result.fill(Qt::transparent);
                QPainter painter(&result);
                painter.setRenderHint(QPainter::Antialiasing);
                renderer.render(&painter, QRectF(0, 0, side, side));
                painter.end();
                recolour(result, color);
                result.setDevicePixelRatio(ratio);
            }
        }
        // Views ask with a handful of sizes and colours; a bound keeps a misbehaving caller harmless.
        if (images_.size() > 2048) {
            images_.clear();
        }
        images_.emplace(key, result);
        return result;
    }

private:
    struct Key {
        std::string name;
        int side;
        QRgb rgba;
        double stroke; // in drawing units
        double ratio;
        bool operator<(const Key& o) const {
            return std::tie(name, side, rgba, stroke, ratio) < std::tie(o.name, o.side, o.rgba, o.stroke, o.ratio);
        }
    };

    // Called with the lock held.
    std::optional<QByteArray> source(const std::string& name) {
        if (const auto found = sources_.find(name); found != sources_.end()) {
            return found->second;
        }
        std::optional<QByteArray> bytes;
        QFile file(resourcePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            bytes = file.readAll();
        }
        sources_.emplace(name, bytes);
        return bytes;
    }

    std::mutex mutex_;
    std::map<Key, QImage> images_;
    std::map<std::string, std::optional<QByteArray>> sources_;
};

Cache& cache() {
    static Cache shared;
    return shared;
}

} // namespace

bool SymbolTable::contains(std::string_view name) {
    return isSymbolName(name) && QFile::exists(resourcePath(name));
}

std::vector<std::string> SymbolTable::names() {
    std::vector<std::string> result;
    QDirIterator it(QStringLiteral(":/symbols"));
    while (it.hasNext()) {
        const QString file = it.next().section(QLatin1Char('/'), -1);
        if (file.endsWith(QStringLiteral(".svg"))) {
            result.push_back(file.chopped(4).toStdString());
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

double SymbolTable::boxSize(double pointSize) {
    // The drawings leave a little air inside their 24-unit square, as glyphs do inside a line.
    return std::max(1.0, pointSize * 1.3);
}

QImage SymbolTable::image(std::string_view name, double pointSize, const QColor& color, SymbolWeight weight,
                          double devicePixelRatio, double minimumStroke) {
    if (!contains(name) || !(pointSize > 0 && pointSize <= 512) || !(devicePixelRatio > 0) ||
        !(minimumStroke >= 0 && minimumStroke <= 8)) {
        return {};
    }
    return cache().image(name, pointSize, color, weight, std::min(devicePixelRatio, 8.0), minimumStroke);
}

} // namespace tw
