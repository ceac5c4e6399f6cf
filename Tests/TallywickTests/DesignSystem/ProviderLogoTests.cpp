/*
 * Tests how a provider's logo is found, loaded, cached and drawn. An identifier is turned into a
 * file path by a look-up that tries two folders, the file is rendered to an image, and a cache in
 * front of both steps keeps the result, including the result that there is none. The tests build
 * their own folder tree in a temporary directory and count calls through the functions they hand
 * to the cache. The last two cover the dot widget, which falls back to a plain dot and otherwise
 * paints the logo's shape in a tint.
 */
#include "DesignSystem/ProviderLogo.hpp"

#include "DesignSystem/ProviderDot.hpp"
#include "Support/TempDirectory.hpp"

#include <gtest/gtest.h>

#include <QPainter>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace tw {
namespace {

namespace fs = std::filesystem;

// A drawing twice as wide as it is high, so a test can tell whether the aspect ratio survives
// loading.
constexpr const char* logo =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 10"><rect width="20" height="10"/></svg>)";

// A temporary root with the two folders the look-up searches. Both exist from the start, so a test
// decides by the files it writes which folder answers.
struct LogoFolder {
    test::TempDirectory root;
    LogoFolder() {
        fs::create_directories(root / "ProviderLogos");
        fs::create_directories(root / "Tallywick_Tallywick.bundle");
    }
    void resource(const std::string& file, const char* text = logo) const {
        test::writeFile(root / "ProviderLogos" / file, text);
    }
    void bundled(const std::string& file, const char* text = logo) const {
        test::writeFile(root / "Tallywick_Tallywick.bundle" / file, text);
    }
};

TEST(ProviderLogo, looksInTheResourceFolderFirstThenInTheBundle) {
    LogoFolder folder;
    folder.resource("stripe.svg");
    folder.bundled("stripe.svg");
    folder.bundled("openai.svg");
    const fs::path& root = folder.root.path();
    // The file is present in both folders here, so this result shows the order of the search and
    // not just that a file was found.
    EXPECT_EQ(ProviderLogo::url(root, "stripe", "svg"), root / "ProviderLogos" / "stripe.svg");
    EXPECT_EQ(ProviderLogo::url(root, "openai", "svg"), root / "Tallywick_Tallywick.bundle" / "openai.svg");
    EXPECT_EQ(ProviderLogo::url(root, "mistral", "svg"), std::nullopt);
}

TEST(ProviderLogo, onlyPlainIdentifiersFormAPath) {
    LogoFolder folder;
    folder.resource("stripe.svg");
    // This file really exists one level above the logo folder, so the refusal of "../secret" below
    // cannot be explained by a missing file.
    test::writeFile(folder.root / "secret.svg", logo);
    const fs::path& root = folder.root.path();
    // Upper case, spaces, dots, slashes and the empty name are all refused. "stripe/../stripe"
    // would lead back to an existing logo, yet it is refused for its form.
    for (const char* name : {"../secret", "..", "", "Stripe", "stripe/../stripe", "/etc/passwd", "a b", "stripe.svg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ProviderLogo::url(root, name, "svg"), std::nullopt);
    }
    // The extension is checked as well as the name, since it also becomes part of the path.
    EXPECT_EQ(ProviderLogo::url(root, "stripe", "../svg"), std::nullopt);
    folder.resource("cloudflare-ai-gateway.svg");
    EXPECT_TRUE(ProviderLogo::url(root, "cloudflare-ai-gateway", "svg").has_value());
}

TEST(ProviderLogo, loadsDrawingsAndRefusesWhatIsNotOne) {
    LogoFolder folder;
    folder.resource("wide.svg");
    folder.resource("broken.svg", "<svg this is not");
    folder.resource("text.svg", "just some words");
    const QImage wide = ProviderLogo::loadSVG(folder.root / "ProviderLogos" / "wide.svg");
    ASSERT_FALSE(wide.isNull());
    // The 20 by 10 drawing is enlarged to 128 by 64, which keeps its ratio of two to one.
    EXPECT_EQ(wide.width(), 128);
    EXPECT_EQ(wide.height(), 64);
    // Malformed markup, plain text and an absent file all give a null image, so a caller needs
    // just one check.
    EXPECT_TRUE(ProviderLogo::loadSVG(folder.root / "ProviderLogos" / "broken.svg").isNull());
    EXPECT_TRUE(ProviderLogo::loadSVG(folder.root / "ProviderLogos" / "text.svg").isNull());
    EXPECT_TRUE(ProviderLogo::loadSVG(folder.root / "ProviderLogos" / "absent.svg").isNull());
}

TEST(ProviderLogo, theCacheRemembersLogosAndMissesWithoutTouchingTheDiskAgain) {
    LogoFolder folder;
    folder.resource("stripe.svg");
    std::atomic<int> lookups = 0;
    // The look-up captures the folder and the counter by reference, so both are declared before
    // the cache and outlive it.
    ProviderLogo::Cache cache([&](std::string_view id) {
        ++lookups;
        return ProviderLogo::url(folder.root.path(), id, "svg");
    });
    EXPECT_FALSE(cache.image("stripe").isNull());
    EXPECT_TRUE(cache.image("mistral").isNull());
    // The files change afterwards; the cache answers as before.
    fs::remove(folder.root / "ProviderLogos" / "stripe.svg");
    // A logo that appears after a miss is not picked up by this cache, because the miss itself was
    // remembered.
    folder.resource("mistral.svg");
    EXPECT_FALSE(cache.image("stripe").isNull());
    EXPECT_TRUE(cache.image("mistral").isNull());
    // One look-up for each of the two names; the repeated requests added none.
    EXPECT_EQ(lookups.load(), 2);
    // Names that could leave the folder are refused before any look-up.
    EXPECT_TRUE(cache.image("../stripe").isNull());
    EXPECT_EQ(lookups.load(), 2);
}

TEST(ProviderLogo, twoThreadsAskingForTheSameNewLogoLoadItOnce) {
    LogoFolder folder;
    folder.resource("stripe.svg");
    std::atomic<int> loads = 0;
    ProviderLogo::Cache cache([&](std::string_view id) { return ProviderLogo::url(folder.root.path(), id, "svg"); },
                              [&](const fs::path& file) {
                                  // Counts real loads. Without a shared wait in the cache, both
                                  // threads would get here during the pause and the count would be
                                  // 2.
                                  ++loads;
                                  // A slow disk: the second caller arrives while the first still loads.
                                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                  return ProviderLogo::loadSVG(file);
                              });
    QImage first;
    QImage second;
    std::thread a([&] { first = cache.image("stripe"); });
    std::thread b([&] { second = cache.image("stripe"); });
    // Both threads must be joined before the images are read, since each thread writes one of them
    // without a lock.
    a.join();
    b.join();
    EXPECT_EQ(loads.load(), 1);
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(first, second);
}

TEST(ProviderDot, showsTheBrandDotWhenNoLogoIsInstalled) {
    // No logos ship beside the test program.
    ProviderDot withId(0x112233, std::string("stripe"), 8);
    ProviderDot without(0x112233, std::nullopt, 8);
    EXPECT_FALSE(withId.showsLogo());
    EXPECT_EQ(withId.sizeHint(), QSize(8, 8));
    EXPECT_EQ(without.sizeHint(), QSize(8, 8));
}

TEST(ProviderDot, drawsALogoAsATintedShapeFittedIntoItsBox) {
    // A wide red logo: only its shape counts, drawn in the tint, centred at its own aspect ratio.
    QImage logoImage(40, 20, QImage::Format_ARGB32_Premultiplied);
    logoImage.fill(Qt::red);
    QImage canvas(16, 16, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The painter lives in its own scope so that it has finished with the canvas before the
        // pixels are read.
        QPainter painter(&canvas);
        ProviderDot::paintTemplate(painter, QRectF(0, 0, 16, 16), logoImage, QColor(0, 0, 255, 128));
    }
    const QColor inside = canvas.pixelColor(8, 8);
    EXPECT_EQ(inside.red(), 0);
    EXPECT_EQ(inside.blue(), 255);
    // The tint's own alpha carries over to the painted shape; the tolerance of 2 allows for
    // rounding in premultiplied colour.
    EXPECT_NEAR(inside.alpha(), 128, 2);
    // A 40 by 20 logo fitted into 16 by 16 becomes 16 by 8, centred on rows 4 to 11. Rows 1 and 14
    // therefore stay empty, while row 8 is painted from column 0 to column 15.
    EXPECT_EQ(canvas.pixelColor(8, 1).alpha(), 0);
    EXPECT_EQ(canvas.pixelColor(8, 14).alpha(), 0);
    EXPECT_GT(canvas.pixelColor(0, 8).alpha(), 0);
    EXPECT_GT(canvas.pixelColor(15, 8).alpha(), 0);
}

} // namespace
} // namespace tw
