// Every one-line text of the recap, drawn for real in the Linux UI font: the sample accounts' story
// for this month and this year and a story without figures, every slide once its figure has landed
// and the poster, at the window's, the video's and the poster's scales. Each line keeps its whole
// text, shrinks no further than its design lets it, and its width, measured in the font it was drawn
// in on the device it was drawn on, stays inside its box. A line too long for any box is still cut.
#include "AppKit/FittedText.hpp"
#include "Features/Wrapped/WrappedPoster.hpp"
#include "Features/Wrapped/WrappedSlideView.hpp"
#include "Foundation/Clock.hpp"
#include "Support/Catalogue/SampleData.hpp"
#include "Support/Recap/WrappedPeriod.hpp"
#include "Support/Recap/WrappedRecap.hpp"
#include "Support/Recap/WrappedTiming.hpp"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tw {
namespace {

struct Story {
    std::string name;
    WrappedRecap recap;
};

std::vector<Story> stories() {
    const Date now = Date::now();
    const Clock::ScopedOverride clock(now);
    const Calendar calendar = Calendar::tallywick();
    const std::vector<AccountState> states = SampleData::states(now);
    std::vector<Story> out;
    for (const WrappedPeriod& period :
         {WrappedPeriod::thisMonth(now, calendar), WrappedPeriod::thisYear(now, calendar)}) {
        out.push_back(
            {period.title(now, calendar), WrappedRecap(states, period.window(now, calendar).interval(now, calendar),
                                                       period.title(now, calendar), calendar)});
    }
    out.push_back({"no figures", WrappedRecap({}, DateInterval(now, 86400.0), "Today", calendar)});
    return out;
}

std::vector<FittedText::Line> linesOf(double scale, const std::function<void(QPainter&)>& paint) {
    std::vector<FittedText::Line> lines;
    const FittedText::Observer observer([&lines](const FittedText::Line& line) { lines.push_back(line); });
    QImage image(static_cast<int>(WrappedTiming::canvasWidth * scale),
                 static_cast<int>(WrappedTiming::canvasHeight * scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paint(painter);
    return lines;
}

void expectFits(const std::vector<FittedText::Line>& lines, const std::string& where) {
    EXPECT_FALSE(lines.empty()) << where;
    for (const FittedText::Line& line : lines) {
        EXPECT_EQ(line.shown, line.text) << where << ": cut to \"" << line.shown.toStdString() << "\" at "
                                         << line.font.pixelSize() << " px in a box " << line.box.width()
                                         << " wide, whole it is "
                                         << QFontMetricsF(line.font).horizontalAdvance(line.text);
        EXPECT_LE(line.width, line.box.width() + 0.01) << where << ": \"" << line.shown.toStdString() << "\" is "
                                                       << line.width << " wide in a box of " << line.box.width();
    }
}

TEST(WrappedTextFit, everyLineOfEverySlideAndThePosterKeepsItsWholeTextInsideItsBox) {
    for (const Story& story : stories()) {
        for (const double scale : {1.0, 2.0, 3.0}) {
            const std::string at = " at " + std::to_string(static_cast<int>(scale)) + "x";
            for (size_t i = 0; i < story.recap.slides.size(); ++i) {
                // Every element has landed by this moment, the item rows included.
                const double time = (static_cast<double>(i) + 0.8) * WrappedTiming::secondsPerSlide;
                const std::string where =
                    story.name + ", slide " + std::string(rawValue(story.recap.slides[i].kind)) + at;
                expectFits(linesOf(scale, [&](QPainter& p) { WrappedPlayer::paint(p, story.recap, time); }), where);
            }
            expectFits(linesOf(scale, [&](QPainter& p) { WrappedPoster::paint(p, story.recap); }),
                       story.name + ", poster" + at);
        }
    }
}

TEST(WrappedTextFit, aLineShrinksToItsLeastSizeThenIsCut) {
    const QString text = QStringLiteral("An account name far too long for any row of the recap");
    const std::vector<FittedText::Line> lines = linesOf(2, [&](QPainter& p) {
        QFont font;
        font.setPixelSize(36);
        FittedText::draw(p, QRectF(0, 0, 150, 40), text, font, Qt::AlignLeft | Qt::AlignVCenter, 0.5);
    });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].font.pixelSize(), 18);
    EXPECT_TRUE(lines[0].shown.endsWith(QChar(0x2026)));
    EXPECT_LE(lines[0].width, 150);
}

} // namespace
} // namespace tw
