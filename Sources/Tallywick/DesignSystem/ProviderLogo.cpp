// Logo look-up and cache.
#include "DesignSystem/ProviderLogo.hpp"

#include <QByteArray>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace tw {
namespace {

namespace fs = std::filesystem;

// A provider id is checked, located as a file beside the executable, rendered from SVG and kept in
// a map. The shared cache is created by the first image() call and has no way to drop an entry, so
// a file added or changed later is not picked up for an id already asked for. A logo that cannot
// be found, read or rendered comes out as a null image.
constexpr qint64 largestLogoFile = 1 << 20;
constexpr double logoSide = 128;

// Resolved on the first call and kept. A failed read gives an empty path, which the look-ups treat
// as having no resources; joined to a name it would point into the current directory.
const fs::path& executableDirectory() {
    static const fs::path directory = [] {
        std::error_code error;
        const fs::path exe = fs::read_symlink("/proc/self/exe", error);
        return error ? fs::path() : exe.parent_path();
    }();
    return directory;
}

// Uses the overload that does not throw, so a path that cannot be examined counts as no file.
bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::optional<fs::path> bundleBeside(const fs::path& executableDirectory) {
    if (executableDirectory.empty()) {
        return std::nullopt;
    }
    std::error_code error;
    const fs::path bundle = executableDirectory / "Tallywick_Tallywick.bundle";
    if (fs::is_directory(bundle, error)) {
        return bundle;
    }
    return std::nullopt;
}

} // namespace

bool ProviderLogo::isResourceName(std::string_view name) {
    // Dots and slashes are refused, so a name cannot lead out of its folder: "a/../b" fails, as
    // does "Abc" for its capital.
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

std::optional<fs::path> ProviderLogo::url(const fs::path& executableDirectory, std::string_view name,
                                          std::string_view extension) {
    if (executableDirectory.empty() || !isResourceName(name) || !isResourceName(extension)) {
        return std::nullopt;
    }
    const std::string file = std::string(name) + "." + std::string(extension);
    if (fs::path inResources = executableDirectory / "ProviderLogos" / file; isRegularFile(inResources)) {
        return inResources;
    }
    if (const auto bundle = bundleBeside(executableDirectory)) {
        if (fs::path inBundle = *bundle / file; isRegularFile(inBundle)) {
            return inBundle;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> ProviderLogo::url(std::string_view name, std::string_view extension) {
    return url(executableDirectory(), name, extension);
}

const std::optional<fs::path>& ProviderLogo::packageBundle() {
    static const std::optional<fs::path> bundle = bundleBeside(executableDirectory());
    return bundle;
}

QImage ProviderLogo::loadSVG(const fs::path& file) {
    QFile source(QString::fromStdString(file.string()));
    if (!source.open(QIODevice::ReadOnly) || source.size() > largestLogoFile) {
        return {};
    }
    // Asks for one byte over the limit, so a file that delivers more than the size it reported is
    // still caught: 1048577 bytes come back and are refused.
    const QByteArray bytes = source.read(largestLogoFile + 1);
    if (bytes.size() > largestLogoFile) {
        return {};
    }
    QSvgRenderer renderer(bytes);
    const QSizeF natural = renderer.defaultSize();
    if (!renderer.isValid() || natural.width() <= 0 || natural.height() <= 0) {
        return {};
    }
    // The longer side sets the scale: a 24 by 12 drawing becomes 128 by 64.
    const double scale = logoSide / std::max(natural.width(), natural.height());
    QImage image(std::max(1, static_cast<int>(std::lround(natural.width() * scale))),
                 std::max(1, static_cast<int>(std::lround(natural.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, which would show wherever the drawing leaves gaps.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, image.width(), image.height()));
    return image;
}

ProviderLogo::Cache::Cache(Locate locate, Load load)
    : locate_(std::move(locate))
    , load_(std::move(load)) {}

QImage ProviderLogo::Cache::image(std::string_view providerID) {
    // Refused before the map is touched, so malformed ids take up no entries.
    if (!isResourceName(providerID)) {
        return {};
    }
    // The lock is held through the load, so callers asking for the same new logo wait for one load.
    std::lock_guard guard(lock_);
    if (const auto found = images_.find(providerID); found != images_.end()) {
        return found->second;
    }
    QImage result;
    // Both callables run under the lock, which is not recursive, so neither may ask this same
    // cache for an image.
    if (const auto file = locate_(providerID)) {
        result = load_(*file);
    }
    images_.emplace(std::string(providerID), result);
    return result;
}

QImage ProviderLogo::image(std::string_view providerID) {
    static Cache shared([](std::string_view id) { return url(id, "svg"); });
    return shared.image(providerID);
}

} // namespace tw
