// The program's desktop services: one instance per session with links handed over, ending stale
// widget processes by their executable, the window picture and the tray image.
#include "SFSymbols/SymbolTable.hpp"
#include "Shell/SingleInstance.hpp"
#include "Shell/StaleWidget.hpp"
#include "Shell/StatusItemRenderer.hpp"
#include "Shell/WindowSnapshot.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/Popover/StatusItemPresentation.hpp"
#include "Support/TempDirectory.hpp"
#include "TallywickTests/PrivateBus.hpp"
#include "TallywickTests/Shell/TrayPixels.hpp"

#include <QImage>
#include <QLabel>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tw {
namespace {

// Each SingleInstance gets a bus connection of its own, so three objects in this one process stand
// for three processes of a session. The first claim takes the role, and the later ones find it
// taken and hand their link over.
TEST(SingleInstance, TheSecondProcessHandsItsLinkToTheFirst) {
    test::PrivateBus bus;
    if (!bus.isRunning()) {
        GTEST_SKIP() << bus.problem().toStdString();
    }
    SingleInstance first(bus.connect(QStringLiteral("first")));
    std::vector<QString> opened;
    // Set before the claim, so no link can be handed over while nobody listens.
    first.onOpen = [&opened](const QString& url) { opened.push_back(url); };
    ASSERT_EQ(first.claim(QString()), SingleInstance::Claim::first);

    SingleInstance second(bus.connect(QStringLiteral("second")));
    EXPECT_EQ(second.claim(QStringLiteral("tallywick://account/x")), SingleInstance::Claim::forwarded);
    SingleInstance third(bus.connect(QStringLiteral("third")));
    EXPECT_EQ(third.claim(QString()), SingleInstance::Claim::forwarded);
    // The third claim carried no link and still arrives, as an empty string, so a plain second
    // start is noticed too. The test runs no event loop of its own before this check: both
    // handovers must be complete when claim returns.
    EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("tallywick://account/x"), QString()}));
}

TEST(SingleInstance, RunsAloneWithoutABus) {
    // No socket exists at this address, so the connection is never made. The claim must then
    // answer alone, which lets the program go on without a bus.
    SingleInstance alone(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), QStringLiteral("none")));
    EXPECT_EQ(alone.claim(QString()), SingleInstance::Claim::alone);
}

TEST(StaleWidget, MatchesTheExecutableLinkEvenAfterTheFileWasReplaced) {
    struct Case {
        std::string link;
        bool runs;
    };
    // Linux appends " (deleted)" to the link once the running file has been unlinked, as happens
    // when an update replaces it. The "/./" row needs the path normalised, the "X" row rules out a
    // comparison by prefix, and the last two leave no path at all once the suffix is gone.
    const Case cases[] = {
        {"/opt/tw/TallywickWidget", true},
        {"/opt/tw/TallywickWidget (deleted)", true},
        {"/opt/tw/./TallywickWidget", true},
        {"/opt/other/TallywickWidget", false},
        {"/opt/tw/TallywickWidgetX", false},
        {"", false},
        {" (deleted)", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StaleWidget::runs(c.link, "/opt/tw/TallywickWidget"), c.runs) << c.link;
    }
}

// A copy of sleep(1) under the widget's name, started from `dir`.
pid_t startCopy(const std::filesystem::path& dir) {
    // The directory is part of what is tested: two calls give two processes that share a name and
    // differ in path. The pid may be -1 when fork fails, so the caller checks it before use.
    std::filesystem::create_directories(dir);
    const std::filesystem::path copy = dir / "TallywickWidget";
    std::filesystem::copy_file("/bin/sleep", copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    const pid_t pid = ::fork();
    // The child does nothing but exec or leave. _exit skips the exit handlers and stream buffers
    // copied from the test process, which would otherwise run or be written a second time. The
    // copy sleeps 30 seconds, so one left behind by a failed test ends by itself.
    if (pid == 0) {
        ::execl(copy.c_str(), "TallywickWidget", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// The signal that ended `pid`, waiting at most `tries` times 10 ms; 0 when it is still running.
int endedBy(pid_t pid, int tries = 500) {
    for (int i = 0; i < tries; ++i) {
        int status = 0;
        // WNOHANG makes waitpid return 0 at once while the child runs, so the loop can keep its
        // own time limit. Success also reaps the child: asking again about the same pid would run
        // through the tries and give 0.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // A normal exit, such as 127 after a failed exec, gives -1, which keeps 0 for a
            // process that is still running.
            return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

TEST(StaleWidget, EndsTheInstalledWidgetAndLeavesASameNamedProgramElsewhere) {
    test::TempDirectory dir;
    const pid_t installed = startCopy(dir / "installed");
    const pid_t elsewhere = startCopy(dir / "elsewhere");
    ASSERT_GT(installed, 0);
    ASSERT_GT(elsewhere, 0);
    // Both run under the same name; wait until the installed one has its executable in place.
    for (int i = 0; i < 500; ++i) {
        // Between fork and exec the link still names the test program, and a search by executable
        // would miss the child. The error code form is used because reading the link may fail, and
        // that should mean another try, not an exception.
        std::error_code error;
        const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(installed) + "/exe", error);
        if (!error && exe.filename() == "TallywickWidget") {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    EXPECT_EQ(StaleWidget::end(dir / "installed" / "TallywickWidget"), 1);
    // The signal takes effect some time after it is sent, so this polls for up to 5 s. Reading the
    // signal number also tells a SIGTERM from a SIGKILL or a normal exit.
    EXPECT_EQ(endedBy(installed), SIGTERM);
    // On success the 20 tries of 10 ms are used up in full, because the process has to be alive at
    // the end of them.
    EXPECT_EQ(endedBy(elsewhere, 20), 0) << "the same name elsewhere keeps running";
    ::kill(elsewhere, SIGKILL);
    ::waitpid(elsewhere, nullptr, 0);
    // A second argument naming a directory that does not exist must give a count of 0, not an
    // exception.
    EXPECT_EQ(StaleWidget::end(dir / "installed" / "TallywickWidget", dir / "no-proc"), 0);
}

TEST(StaleWidget, ReadsTheModificationTimeToTheNanosecond) {
    test::TempDirectory dir;
    const std::filesystem::path file = dir / "w";
    std::ofstream(file) << "x";
    // The first entry leaves the access time as it is; the second sets 1,700,000,000 s plus
    // 250,000,000 ns. A quarter second has an exact binary form, so the comparison below can ask
    // for equality without a tolerance.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 250'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(StaleWidget::modificationTime(file), 1'700'000'000.25);
    EXPECT_EQ(StaleWidget::modificationTime(dir / "missing"), std::nullopt);
}

TEST(WindowSnapshot, WritesTheWindowAtTheScaleAndReplacesTheFileWhole) {
    test::TempDirectory dir;
    test::CapturingLogger logger;
    QLabel window(QStringLiteral("Hello"));
    window.resize(120, 80);
    const std::string path = (dir / "shot.png").string();
    // Content that is no picture: if it survived a write, the image read back would be null and
    // its size would not match.
    std::ofstream(path) << "old";

    // The same path is written three times, so each round also replaces a finished picture. At 0.5
    // the 120 by 80 window gives 60 by 40 pixels.
    for (const double scale : {1.0, 2.0, 0.5}) {
        ASSERT_TRUE(WindowSnapshot::write(&window, path, scale, logger));
        const QImage image(QString::fromStdString(path));
        EXPECT_EQ(image.size(), QSize(int(120 * scale), int(80 * scale))) << scale;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
    EXPECT_TRUE(logger.contains("wrote " + path));

    EXPECT_FALSE(WindowSnapshot::write(nullptr, path, 2, logger));
    EXPECT_TRUE(logger.contains("no window to draw"));
    EXPECT_FALSE(WindowSnapshot::write(&window, (dir / "missing" / "shot.png").string(), 2, logger));
    EXPECT_TRUE(logger.contains("write failed: "));
}

TEST(StatusItemRenderer, DrawsSymbolAndTextOnTheTrayStrip) {
    const QColor ink(Qt::black);
    const QImage symbolOnly = StatusItemRenderer::makeImage("gauge.with.dots.needle.33percent", "", {}, ink, 1);
    ASSERT_FALSE(symbolOnly.isNull());
    EXPECT_EQ(symbolOnly.height(), 22);
    const QImage both = StatusItemRenderer::makeImage("gauge.with.dots.needle.33percent", "42%", {}, ink, 1);
    // The margin of 3 pixels shows that the text takes room of its own beyond a rounding
    // difference.
    EXPECT_GT(both.width(), symbolOnly.width() + 3);
    // The picture carries its meaning as text: the figure where there is one, else the symbol's
    // name.
    EXPECT_EQ(both.text(QStringLiteral("Description")), QStringLiteral("42%"));
    EXPECT_EQ(symbolOnly.text(QStringLiteral("Description")), QStringLiteral("gauge.with.dots.needle.33percent"));

    const QImage textOnly = StatusItemRenderer::makeImage("", "42%", {}, ink, 1);
    ASSERT_FALSE(textOnly.isNull());
    EXPECT_LT(textOnly.width(), both.width());
    // A null image is the answer when there is nothing to draw, and also for an unknown symbol,
    // even though the text beside it could have been drawn.
    EXPECT_TRUE(StatusItemRenderer::makeImage("", "", {}, ink, 1).isNull());
    EXPECT_TRUE(StatusItemRenderer::makeImage("no.such.symbol", "42%", {}, ink, 1).isNull());

    // Hi-DPI: twice the pixels for the same points.
    const QImage sharp = StatusItemRenderer::makeImage("gauge.with.dots.needle.33percent", "42%", {}, ink, 2);
    EXPECT_EQ(sharp.height(), 44);

    // A tint colours the ink; untinted the given text colour is used.
    const auto hasColour = [](const QImage& image, const QColor& colour) {
        return test::hasColour(image, colour, 40, 200);
    };
    const QImage red =
        StatusItemRenderer::makeImage("gauge.with.dots.needle.33percent", "99%", QColor(Qt::red), ink, 2);
    EXPECT_TRUE(hasColour(red, Qt::red));
    // The tint must replace the given ink entirely, in the symbol as well as in the figure.
    EXPECT_FALSE(hasColour(red, Qt::black));
    const QImage light = StatusItemRenderer::makeImage("gauge.with.dots.needle.33percent", "9%", {}, Qt::white, 2);
    EXPECT_TRUE(hasColour(light, Qt::white));
}

// How many rows the tallest glyph of the figure covers, in device pixels: the ink below the symbol
// and clear of the gauge, per connected run of inked columns. Signs are drawn smaller than digits,
// so the tallest is a digit.
int tallestGlyphHeight(const QImage& image, const TrayIconLayout& layout) {
    const double ratio = image.devicePixelRatio();
    // The layout is in points and the image in device pixels, hence the ratio. Rounding up here
    // and down at the gauge leaves out the rows and columns a neighbour partly covers, whose ink
    // would otherwise be measured as part of a digit.
    const int top = layout.symbol.isEmpty() ? 0 : static_cast<int>(std::ceil(layout.symbol.bottom() * ratio));
    // An upright gauge limits the figure on the right, one lying across limits it from below, so
    // at most one of the two bounds shrinks.
    const bool upright = !layout.gauge.isEmpty() && !layout.gaugeAcross;
    const int right = upright ? static_cast<int>(std::floor(layout.gauge.left() * ratio)) : image.width();
    const int bottom = layout.gaugeAcross ? static_cast<int>(std::floor(layout.gauge.top() * ratio)) : image.height();
    // Faint edge pixels, up to 64 of 255, do not count, or smoothing would make a glyph seem
    // taller.
    const auto inked = [&image](int x, int y) { return image.pixelColor(x, y).alpha() > 64; };
    const auto columnInked = [&](int x) {
        for (int y = top; y < bottom; ++y) {
            if (inked(x, y)) {
                return true;
            }
        }
        return false;
    };
    int tallest = 0;
    for (int first = 0; first < right;) {
        if (!columnInked(first)) {
            ++first;
            continue;
        }
        int last = first;
        while (last + 1 < right && columnInked(last + 1)) {
            ++last;
        }
        // Starts inside out, so the first inked pixel sets both ends. A run has at least one such
        // pixel, so the height is valid: rows 12 to 19 give 8.
        int highest = image.height();
        int lowest = -1;
        for (int x = first; x <= last; ++x) {
            for (int y = top; y < bottom; ++y) {
                if (inked(x, y)) {
                    highest = std::min(highest, y);
                    lowest = std::max(lowest, y);
                }
            }
        }
        tallest = std::max(tallest, lowest - highest + 1);
        first = last + 1;
    }
    // Without ink this is 0, which fails the caller's minimum.
    return tallest;
}

TEST(StatusItemRenderer, DrawsEachKindOfItemForTheSquareSlotWithLegibleFigures) {
    const QColor ink(Qt::black);
    struct Kind {
        const char* name;
        TrayIcon icon;
    };
    // The braces give the symbol name, the figure's text and share, the tint, the ink, then the
    // monogram and its colour.
    const Kind kinds[] = {
        {"a pool in percent", {"sparkles", {"42%", 0.42}, std::nullopt, ink}},
        {"a full pool, tinted", {"sparkles", {"100%", 1.0}, QColor(Qt::red), ink}},
        {"an amount", {"creditcard", {"$18", std::nullopt}, std::nullopt, ink}},
        {"a day's takings of three digits", {"creditcard", {"$412", std::nullopt}, std::nullopt, ink}},
        {"takings in thousands", {"creditcard", {"$4.2k", std::nullopt}, std::nullopt, ink}},
        {"a registrar's days beside its letter", {"globe", {"12", std::nullopt}, std::nullopt, ink, "N", Qt::red}},
        {"a provider's disc without a symbol", {"", {"$42", std::nullopt}, std::nullopt, ink, "F", Qt::blue}},
        {"the merged figure alone", {"", {"7", std::nullopt}, std::nullopt, ink}},
        {"the merged figure alone for a pool", {"", {"$42", 0.5}, std::nullopt, ink}},
    };
    for (const Kind& kind : kinds) {
        ASSERT_TRUE(kind.icon.symbolName.empty() || SymbolTable::contains(kind.icon.symbolName)) << kind.name;
        for (const int side : {22, 24}) {
            for (const double ratio : {1.0, 2.0}) {
                const QImage image = StatusItemRenderer::trayImage(kind.icon, QSize(side, side), ratio);
                ASSERT_EQ(image.size(), QSize(side, side) * ratio);
                const bool marked = !kind.icon.monogram.empty();
                const bool symbol = !kind.icon.symbolName.empty();
                // Rebuilt from the icon's parts to tell the measuring where the figure sits. A
                // monogram alone takes the symbol's place, as in the "F" row; the last argument is
                // true where both are present, as in the "N" row.
                const TrayIconLayout layout = TrayIconLayout::make(
                    QSizeF(side, side), symbol || marked, true, kind.icon.figure.share.has_value(), symbol && marked);
                const int height = tallestGlyphHeight(image, layout);
                EXPECT_GE(height, TrayIconLayout::minimumDigitHeight * ratio)
                    << kind.name << " at " << side << " px, " << ratio << "x";
                EXPECT_LE(height, side * ratio) << kind.name;
            }
        }
    }

    // Trays set items edge to edge: a figure too long for its box even at its narrowest ("€1.1k")
    // still leaves a clear column between it and the same item's figure beside it, or the two read
    // as one ("€1.1k$1.1k").
    for (const char* text : {"€1.1k", "$4.2k", "€12.5k", "100%"}) {
        for (const int side : {22, 24}) {
            for (const double ratio : {1.0, 2.0}) {
                const QImage image = StatusItemRenderer::trayImage(
                    {"creditcard", {text, std::nullopt}, std::nullopt, ink}, QSize(side, side), ratio);
                // The strongest ink of a column of two such items set side by side.
                const auto strongest = [&](int column) {
                    // Both items are the same picture, so columns past its width start again at
                    // its left edge: in a 22 pixel image, column 22 is x 0.
                    const int x = column < image.width() ? column : column - image.width();
                    int alpha = 0;
                    for (int y = 0; y < image.height(); ++y) {
                        alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
                    }
                    return alpha;
                };
                // One point on each side of the seam: columns 21 and 22 for a 22 pixel image, 42
                // to 45 at twice the ratio. It is enough that one of them stays at half ink or
                // less from top to bottom.
                const int edge = static_cast<int>(ratio);
                int clearest = 255;
                for (int column = image.width() - edge; column < image.width() + edge; ++column) {
                    clearest = std::min(clearest, strongest(column));
                }
                EXPECT_LE(clearest, 128) << text << " at " << side << " px, " << ratio << "x";
            }
        }
    }

    // Two registrar accounts with different days, or pools with different shares, never look alike.
    const auto draw = [](const TrayIcon& icon) { return StatusItemRenderer::trayImage(icon, QSize(22, 22), 1); };
    EXPECT_NE(draw({"globe", {"12", std::nullopt}, std::nullopt, ink}),
              draw({"globe", {"5", std::nullopt}, std::nullopt, ink}));
    EXPECT_NE(draw({"sparkles", {"", 0.2}, std::nullopt, ink}), draw({"sparkles", {"", 0.8}, std::nullopt, ink}));
    // Equal input must give equal pixels, or the differences found above would prove nothing about
    // the figures.
    EXPECT_EQ(draw({"globe", {"12", std::nullopt}, std::nullopt, ink}),
              draw({"globe", {"12", std::nullopt}, std::nullopt, ink}));

    // The gauge fills by the share: more ink at 80 % than at 20 %.
    const auto inkOf = [](const QImage& image) {
        // Summing alpha counts a half covered edge pixel as half, so a small change of the fill
        // still shows.
        double sum = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                sum += image.pixelColor(x, y).alphaF();
            }
        }
        return sum;
    };
    EXPECT_GT(inkOf(draw({"sparkles", {"", 0.8}, std::nullopt, ink})),
              inkOf(draw({"sparkles", {"", 0.2}, std::nullopt, ink})));

    // Every part stays inside the slot, and the symbol alone fills most of it.
    for (const int side : {16, 22, 24, 48}) {
        for (const bool share : {false, true}) {
            const TrayIconLayout layout = TrayIconLayout::make(QSizeF(side, side), true, true, share);
            const QRectF slot(0, 0, side, side);
            EXPECT_TRUE(slot.contains(layout.symbol) && slot.contains(layout.figure)) << side;
            EXPECT_LT(layout.symbol.bottom(), layout.figure.top()) << side;
            if (share) {
                EXPECT_TRUE(slot.contains(layout.gauge) && layout.gauge.left() >= layout.figure.right()) << side;
            }
            // Without a symbol the gauge lies under the figure instead of beside it. With no share
            // there is no gauge to place, so its position is not checked.
            const TrayIconLayout alone = TrayIconLayout::make(QSizeF(side, side), false, true, share);
            EXPECT_TRUE(slot.contains(alone.figure) && (!share || alone.gauge.top() > alone.figure.bottom())) << side;
        }
        // With neither figure nor gauge the symbol gets at least 80 % of the side: 17.6 of 22.
        EXPECT_GE(TrayIconLayout::make(QSizeF(side, side), true, false, false).symbol.width(), side * 0.8);
    }
}

} // namespace
} // namespace tw
