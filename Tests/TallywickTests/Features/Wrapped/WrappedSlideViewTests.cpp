// Drawing the recap: nothing at all without slides, the badge letter of an account without a logo,
// the poster's figures, and a slide's text block that enters, lands and fades with its progress.
#include "Features/Wrapped/WrappedPoster.hpp"
#include "Features/Wrapped/WrappedSlideView.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tw {
namespace {

using Kind = WrappedRecap::Kind;

WrappedRecap storyOf(std::vector<WrappedRecap::Slide> slides) {
    WrappedRecap recap({}, DateInterval(Date::now(), 86400.0), "March so far", Calendar(TimeZone::utc()));
    recap.slides = std::move(slides);
    return recap;
}

WrappedRecap::Slide slide(Kind kind, std::optional<double> value, std::string headline = "") {
    WrappedRecap::Slide s;
    s.kind = kind;
    s.kicker = "Kicker";
    s.value = value;
    s.headline = std::move(headline);
    s.caption = "Caption";
    return s;
}

QImage draw(const WrappedRecap& recap, double time) {
    QImage image(360, 640, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    WrappedPlayer::paint(painter, recap, time);
    return image;
}

// The slide drawn without its text block: the same slide at the very end of its time, when the
// block has faded out completely (the background depends on the time, so it is drawn at that time).
QImage withoutText(const WrappedRecap::Slide& s, double progress, double time) {
    QImage image(360, 640, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    WrappedRecap::Slide bare = s;
    bare.kicker.clear();
    bare.value.reset();
    bare.headline.clear();
    bare.caption.clear();
    bare.items.clear();
    WrappedSlideView::paint(painter, bare, "March so far", 0, 1, progress, time);
    return image;
}

TEST(WrappedPlayer, drawsNothingForARecapWithoutSlides) {
    const QImage image = draw(storyOf({}), 1.0);
    for (const QPoint at : {QPoint(0, 0), QPoint(180, 320), QPoint(359, 639)}) {
        EXPECT_EQ(image.pixel(at), 0u);
    }
}

TEST(WrappedPlayer, theTextBlockIsHiddenAtTheStartAndTheEndOfASlide) {
    const WrappedRecap::Slide s = slide(Kind::revenue, 1234.56);
    const WrappedRecap recap = storyOf({s});
    // At progress 0 and past the end the text block is invisible: the picture equals the bare slide.
    EXPECT_EQ(draw(recap, 0), withoutText(s, 0, 0));
    EXPECT_EQ(draw(recap, 99), withoutText(s, 1, 99));
    // Once landed it is there.
    EXPECT_NE(draw(recap, 1.6), withoutText(s, 0.5, 1.6));
}

TEST(WrappedItemRow, theBadgeShowsTheFirstCharacterOfTheName) {
    EXPECT_EQ(WrappedItemRow::badgeLetter("Stripe"), "S");
    EXPECT_EQ(WrappedItemRow::badgeLetter("\u00C9lan"), "\u00C9");
    EXPECT_EQ(WrappedItemRow::badgeLetter("\U0001F44D\U0001F3FD team"), "\U0001F44D\U0001F3FD")
        << "a character is what the reader sees, not a byte";
    EXPECT_EQ(WrappedItemRow::badgeLetter(""), "");
}

TEST(WrappedPoster, statsAreTheSlidesWithFiguresInOrder) {
    const WrappedRecap recap = storyOf({slide(Kind::intro, std::nullopt), slide(Kind::revenue, 10),
                                        slide(Kind::stack, 3, "tools did the work"), slide(Kind::payback, 2.5),
                                        slide(Kind::outro, std::nullopt)});
    std::vector<Kind> kinds;
    for (const auto& s : WrappedPoster::stats(recap)) {
        kinds.push_back(s.kind);
    }
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::revenue, Kind::stack, Kind::payback}));
    EXPECT_TRUE(WrappedPoster::stats(storyOf({slide(Kind::intro, std::nullopt)})).empty());
}

} // namespace
} // namespace tw
