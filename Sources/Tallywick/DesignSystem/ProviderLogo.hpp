// Finds, loads and remembers provider logos: "<provider id>.svg" in a "ProviderLogos" folder beside
// the executable, else at the top of a "Tallywick_Tallywick.bundle" folder beside it. Images are
// QImages, so the cache may be asked from any thread; each file is loaded once, under the cache's
// lock, and a missing logo is remembered as well.
#pragma once

#include <QImage>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct ProviderLogo {
    // The logo of `providerID` from the shared cache, or a null image.
    static QImage image(std::string_view providerID);
    // The file of resource `name` with `extension` in the application's resources, or nothing.
    static std::optional<std::filesystem::path> url(std::string_view name, std::string_view extension);
    // The resource bundle beside the executable, decided once; absent when there is none.
    static const std::optional<std::filesystem::path>& packageBundle();

    // Only names of lower-case letters, digits and hyphens ever become part of a path.
    static bool isResourceName(std::string_view name);
    // The look-up of url() for resources kept beside `executableDirectory`.
    static std::optional<std::filesystem::path> url(const std::filesystem::path& executableDirectory,
                                                    std::string_view name, std::string_view extension);
    // An SVG file drawn into an image whose longer side is 128 pixels; null when it is not a readable
    // drawing of at most 1 MiB.
    static QImage loadSVG(const std::filesystem::path& file);

    class Cache {
    public:
        using Locate = std::function<std::optional<std::filesystem::path>(std::string_view providerID)>;
        using Load = std::function<QImage(const std::filesystem::path&)>;

        explicit Cache(Locate locate, Load load = loadSVG);
        QImage image(std::string_view providerID);

    private:
        std::mutex lock_;
        // A null image records that the provider has no logo.
        std::map<std::string, QImage, std::less<>> images_;
        Locate locate_;
        Load load_;
    };
};

} // namespace tw
