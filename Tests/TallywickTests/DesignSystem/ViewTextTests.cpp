/*
 * Checks what the small views show and announce by building them and looking through their child
 * widgets, without putting a window on screen. The tests ask which labels and buttons exist, what
 * an assistive tool would read out, and how much room a pill requests. Several search for children
 * by type, so adding a QLabel to one of these views changes the counts expected here.
 */
#include "DesignSystem/EmptyStateView.hpp"
#include "DesignSystem/LabelledField.hpp"
#include "DesignSystem/Pill.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <optional>

namespace tw {
namespace {

// A QLabel left on its default text format would detect this as rich text and render the picture
// and the link. It stands in for any outside text that reaches a view.
const std::string markup = "<img src=\"https://example.com/x.png\"><a href=\"https://example.com\">Fix</a>";

TEST(EmptyStateView, showsAButtonOnlyWithBothATitleAndAnAction) {
    // Counted across all the cases: only the first has a button to click, so a total of one shows
    // that the click ran the action exactly once.
    int runs = 0;
    const std::function<void()> action = [&] { ++runs; };
    const struct {
        std::optional<std::string> title;
        std::function<void()> action;
        bool button;
    } cases[] = {
        {std::string("Add account"), action, true},
        {std::string("Add account"), nullptr, false},
        {std::nullopt, action, false},
        {std::nullopt, nullptr, false},
    };
    for (const auto& c : cases) {
        EmptyStateView view("No accounts", "Connect one.", c.title, c.action);
        ASSERT_EQ(view.button() != nullptr, c.button);
        if (view.button() != nullptr) {
            EXPECT_EQ(view.button()->text(), QStringLiteral("Add account"));
            view.button()->click();
        }
    }
    EXPECT_EQ(runs, 1);
}

TEST(EmptyStateView, announcesTitleMessageAndButtonButNotThePicture) {
    // One pass has no symbol and the other has one, and the same three names are expected from
    // both, so a picture that gained a name would fail the second pass.
    for (const std::optional<std::string>& symbol : {std::optional<std::string>(), std::optional<std::string>("tag")}) {
        EmptyStateView view(
            "Nothing tagged that way", "No enabled account is tagged client-a.", std::string("Clear filter"), [] {},
            symbol);
        QStringList announced;
        for (QWidget* child : view.findChildren<QWidget*>()) {
            // The query can return null for a widget without accessibility support; such children
            // and unnamed ones are skipped, while the names that remain must match in order too.
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(child);
            const QString name = iface != nullptr ? iface->text(QAccessible::Name) : QString();
            if (!name.isEmpty()) {
                announced << name;
            }
        }
        EXPECT_EQ(announced, (QStringList{QStringLiteral("Nothing tagged that way"),
                                          QStringLiteral("No enabled account is tagged client-a."),
                                          QStringLiteral("Clear filter")}));
    }
}

TEST(ViewTexts, showTextThatLooksLikeMarkupLiterally) {
    EmptyStateView empty(markup, markup);
    for (QLabel* label : empty.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text().toStdString(), markup);
    }
    // Without this count the loop above would pass even if the view had no labels at all.
    EXPECT_EQ(empty.findChildren<QLabel*>().size(), 2);

    LabelledField field(markup, markup, new QLineEdit);
    const auto labels = field.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    for (QLabel* label : labels) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }

    Pill pill(markup, Qt::red);
    EXPECT_EQ(pill.text().toStdString(), markup);
}

TEST(LabelledField, addsTheHelpLineOnlyWhenThereIsOne) {
    LabelledField plain("Label", std::nullopt, new QLineEdit);
    LabelledField helped("Host", std::string("Only for a self-hosted server."), new QLineEdit);
    // The input is a QLineEdit and does not count, so the single label is the title.
    EXPECT_EQ(plain.findChildren<QLabel*>().size(), 1);
    const auto labels = helped.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    // findChildren lists children in order, so the last label is the help only as long as it comes
    // after the title.
    EXPECT_TRUE(labels.back()->wordWrap());
}

TEST(Pill, isTheTextWithEightPixelsAtEachSideAndTwoAboveAndBelow) {
    Pill narrow("a", Qt::red);
    Pill wide("a much longer tag", Qt::red);
    const QFontMetricsF metrics(narrow.font());
    // The 16 is eight pixels on each side, and rounding up keeps a fractional text width from
    // being clipped: 6.3 plus 16 becomes 23. Measuring with the pill's own font keeps the test
    // independent of the fonts installed.
    EXPECT_EQ(narrow.sizeHint().width(),
              static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("a")) + 16)));
    EXPECT_EQ(narrow.sizeHint().height(), static_cast<int>(std::ceil(metrics.height() + 4)));
    EXPECT_GT(wide.sizeHint().width(), narrow.sizeHint().width());
}

} // namespace
} // namespace tw
