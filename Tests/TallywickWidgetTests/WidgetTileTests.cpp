// The drawn tiles: every kind in every size draws from the preview, an empty snapshot and a rich
// one; where a click leads; the meter's red from 90 percent; and the --render command, called
// directly and as the real program, writing a PNG of the family's size at the asked scale.
#include "RenderCommand.hpp"
#include "WidgetTile.hpp"

#include "Support/TempDirectory.hpp"
#include "Support/Widget/Timelines.hpp"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using test::TempDirectory;

// Checks tiles as images and link strings, with no window involved. Entries come from the built-in
// preview or from accounts made by hand here, WidgetTile::render() turns them into an image, and
// the tests sample its size and pixels. The render command is then tried in two ways, as a direct
// call with an error string and as a child process with an exit code. Both use 0 for success and 2
// for bad arguments, and the direct call is also seen to give 1 when the picture cannot be
// written.
WidgetSnapshot::Account cost(const char* label, double used) {
    WidgetSnapshot::Account a;
    a.id = UUID();
    a.label = label;
    a.ledgerSide = LedgerSide::cost;
    a.accentHex = 0x3366CC;
    a.symbolName = "sparkles";
    a.unit = UsageUnit::usd;
    a.usedPercent = used;
    return a;
}

// The selection is left empty, so no account or tag is chosen. An empty list is allowed and gives
// a tile with nothing to report.
SnapshotEntry entryOf(std::vector<WidgetSnapshot::Account> accounts) {
    return {Date{}, WidgetSnapshot(1, Date{}, "Last 7 days", 7, std::move(accounts)), {}};
}

// Pixels clearly red (the meter's warning fill), as a fraction of the image is not needed: any count.
bool hasRed(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The alpha limit skips faint, blended edges. The accent set in cost() is 0x3366CC,
            // whose red part is 0x33 = 51, so it cannot be taken for the warning colour.
            if (c.alpha() > 200 && c.red() > 200 && c.green() < 90 && c.blue() < 90) {
                return true;
            }
        }
    }
    return false;
}

TEST(WidgetTile, everyKindDrawsInEverySizeItOffersFromAnyEntry) {
    // The figures 95 and 30 lie on either side of the 90 percent limit, so both meter colours are
    // drawn.
    const std::vector<SnapshotEntry> entries{Timelines::previewEntry(), entryOf({}),
                                             entryOf({cost("A", 95), cost("B", 30)})};
    for (const WidgetKind& kind : WidgetKind::all()) {
        for (const WidgetFamily family : kind.families) {
            for (const SnapshotEntry& entry : entries) {
                for (const bool dark : {false, true}) {
                    // At scale 1 a point is a pixel, so the image can be compared with the
                    // family's size directly.
                    const QImage image = WidgetTile::render(kind.id, family, entry, WidgetTile::fixedPalette(dark), 1);
                    const auto [width, height] = WidgetKind::size(family);
                    EXPECT_EQ(image.size(), QSize(width, height));
                    // The card fills the middle; the corners stay clear.
                    EXPECT_EQ(image.pixelColor(width / 2, height - 3).alpha(), 255);
                    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
                }
            }
        }
    }
}

TEST(WidgetTile, linksFollowTheKindAndTheAccountShown) {
    const SnapshotEntry preview = Timelines::previewEntry();
    // The preview's first account is the one these tiles are expected to lead to.
    const std::string store = "tallywick://account/" + preview.snapshot.accounts[0].id.uuidString();
    EXPECT_EQ(WidgetTile::link(WidgetKind::Id::ledger, preview), "tallywick://open");
    EXPECT_EQ(WidgetTile::link(WidgetKind::Id::balances, preview), "tallywick://open");
    for (const WidgetKind::Id id : {WidgetKind::Id::account, WidgetKind::Id::trend, WidgetKind::Id::metric}) {
        EXPECT_EQ(WidgetTile::link(id, preview), store);
        // Without accounts these kinds have no link at all, while the ledger below still opens the
        // application, as its link names no account.
        EXPECT_FALSE(WidgetTile::link(id, entryOf({})));
    }
    EXPECT_EQ(WidgetTile::link(WidgetKind::Id::ledger, entryOf({})), "tallywick://open");
}

TEST(WidgetTile, balanceMetersTurnRedFromNinetyPercent) {
    const QPalette light = WidgetTile::fixedPalette(false);
    EXPECT_TRUE(
        hasRed(WidgetTile::render(WidgetKind::Id::balances, WidgetFamily::medium, entryOf({cost("A", 95)}), light, 1)));
    // 89 is just under the limit and 95 above it. The account is otherwise the same, so the red
    // can come only from the meter.
    EXPECT_FALSE(
        hasRed(WidgetTile::render(WidgetKind::Id::balances, WidgetFamily::medium, entryOf({cost("A", 89)}), light, 1)));
}

TEST(WidgetRender, writesThePNGOfTheAskedSizeAndScale) {
    const TempDirectory folder;
    struct Case {
        QStringList arguments;
        QSize size;
    };
    const QString out = QString::fromStdString((folder / "tile.png").string());
    // The cases also pin the defaults. Large is 364 by 382 points, so 728 by 764 without --scale
    // means a scale of 2. Without --family, 510 / 3 = 170 means the small size. Kinds are accepted
    // with or without their prefix, and in lower case.
    const std::vector<Case> cases{
        {{"--kind", "Ledger", "--family", "medium", "--scale", "1"}, QSize(364, 170)},
        {{"--kind", "TallywickBalances", "--family", "large", "--appearance", "dark"}, QSize(728, 764)},
        {{"--kind", "metric", "--preview", "--scale", "3"}, QSize(510, 510)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The cases share one path, so the old picture is removed lest it be read as the result of
        // a later run.
        std::filesystem::remove(folder / "tile.png");
        std::string error;
        // No such file exists: a missing snapshot must not make the command fail.
        QStringList arguments{"TallywickWidget", "--render",
                              "--out",           out,
                              "--snapshot",      QString::fromStdString((folder / "none.json").string())};
        arguments += c.arguments;
        EXPECT_EQ(RenderCommand::run(arguments, error), 0) << error;
        EXPECT_EQ(QImage(out).size(), c.size);
    }
}

TEST(WidgetRender, refusesBadArgumentsAndWritesNothing) {
    const TempDirectory folder;
    const QString out = QString::fromStdString((folder / "tile.png").string());
    // Besides unknown words, these cover a size the kind does not offer and a missing --out. nan
    // has its own case because comparisons with it are false, so a test for scale <= 0 alone would
    // let it pass.
    const std::vector<QStringList> cases{
        {"--kind", "Clock", "--out", out},
        {"--kind", "Metric", "--family", "large", "--out", out},
        {"--kind", "Metric"},
        {"--kind", "Metric", "--out", out, "--scale", "0"},
        {"--kind", "Metric", "--out", out, "--scale", "nan"},
        {"--kind", "Metric", "--out", out, "--appearance", "sepia"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        std::string error;
        EXPECT_EQ(RenderCommand::run(QStringList{"TallywickWidget", "--render"} + arguments, error), 2);
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(std::filesystem::exists(folder / "tile.png"));
    }
    std::string error;
    // The arguments are valid here, but the target folder does not exist and is not created, hence
    // 1 and not 2.
    EXPECT_EQ(RenderCommand::run({"TallywickWidget", "--render", "--kind", "Metric", "--out",
                                  QString::fromStdString((folder / "no/such/folder/tile.png").string())},
                                 error),
              1);
}

TEST(WidgetRender, theProgramWritesAPNG) {
    const TempDirectory folder;
    const QString out = QString::fromStdString((folder / "account.png").string());
    QProcess program;
    // The macro must expand to a string literal, because QStringLiteral takes nothing else.
    program.start(QStringLiteral(TW_WIDGET_PROGRAM),
                  {"--render", "--kind", "Account", "--family", "large", "--scale", "2", "--out", out});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(QImage(out).size(), QSize(728, 764));

    // The same QProcess may be started again because the first run has been waited for.
    program.start(QStringLiteral(TW_WIDGET_PROGRAM), {"--render", "--kind", "Nope", "--out", out});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 2);
    // The message has to name the option that was wrong.
    EXPECT_TRUE(program.readAllStandardError().contains("--kind"));
}

} // namespace
} // namespace tw
