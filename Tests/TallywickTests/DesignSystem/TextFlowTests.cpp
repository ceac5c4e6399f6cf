// Text that wraps where it is shown: help written with breaks at a fixed width flows into the
// width of its label, keeping paragraphs and list items; a typed value of any length wraps inside
// a word-wrapped label instead of widening it.
#include "DesignSystem/LabelledField.hpp"
#include "DesignSystem/TextFlow.hpp"

#include <gtest/gtest.h>

#include <QLabel>

namespace tw {
namespace {

using detail::TextFlow;

// Taken together the cases fix the rule: a lone newline becomes one space and takes the spaces
// around it along, two or more newlines become exactly one blank line, and a newline before a list
// marker stays. "2. Create" opens a step, but "2.5 percent" does not, because no space follows its
// dot.
TEST(TextFlow, foldsLineBreaksInsideSentencesAndKeepsParagraphsAndListItems) {
    const struct {
        const char* name;
        const char* text;
        const char* flowed;
    } cases[] = {
        {"a break mid-sentence", "Run the command for a token that can read\nbilling and nothing else.",
         "Run the command for a token that can read billing and nothing else."},
        {"the indentation after it", "read_analytics is the one\n   people miss",
         "read_analytics is the one people miss"},
        {"spaces before it", "Create an account token. \nA project token will not do.",
         "Create an account token. A project token will not do."},
        {"a paragraph", "First part.\n\nSecond part.", "First part.\n\nSecond part."},
        {"blank lines beyond one", "First part.\n\n\n\nSecond part.", "First part.\n\nSecond part."},
        {"numbered steps", "In your admin:\n1. Settings, Apps\n2. Create an app",
         "In your admin:\n1. Settings, Apps\n2. Create an app"},
        {"a step that runs over a line", "1. Tick read_orders. It is the one\n   people miss\n2. Install",
         "1. Tick read_orders. It is the one people miss\n2. Install"},
        {"bullets", "Either:\n- the key\n\u2022 the token", "Either:\n- the key\n\u2022 the token"},
        {"a break at the end", "Done.\n", "Done."},
        {"a number that opens no step", "Costs rise by\n2.5 percent", "Costs rise by 2.5 percent"},
        {"no breaks", "One line.", "One line."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextFlow::flowing(QString::fromUtf8(c.text)).toStdString(), std::string(c.flowed));
    }
}

// U+200B is the zero-width space, an invisible place where a line may wrap. Taking them all out
// must give back the input, which shows that breakable added nothing else. The text is passed by
// value because remove edits it in place.
QString withoutBreaks(QString text) {
    return text.remove(QChar(0x200B));
}

TEST(TextFlow, breaksOnlyRunsTooLongToWrapAndNeverSplitsACharacter) {
    const QString sentence = QStringLiteral("my-shop is not a myshopify.com address. Use the one under Settings.");
    EXPECT_EQ(TextFlow::breakable(sentence), sentence);

    // With ".example" this is one run of 308 characters without a space, so it has 307 inner gaps;
    // the check for more than 300 breaks asks for one in nearly every gap.
    const QString shop = QString(300, QLatin1Char('a')) + QStringLiteral(".example");
    const QString said = shop + QStringLiteral(" is not a myshopify.com address.");
    const QString broken = TextFlow::breakable(said);
    EXPECT_EQ(withoutBreaks(broken), said);
    EXPECT_GT(broken.count(QChar(0x200B)), 300);
    // The compared ending holds no zero-width space, so a single break added among the ordinary
    // words would fail here.
    EXPECT_TRUE(broken.endsWith(QStringLiteral(" is not a myshopify.com address.")));

    // Characters outside the basic plane, and accents, stay whole.
    const QString emoji = QString(30, QLatin1Char('x')) + QString::fromUtf8("\U0001F600\U0001F600e\u0301");
    // Each emoji is two UTF-16 units, and the accented e is a letter plus a combining mark.
    // Stripping the breaks would join a split pair again and hide the damage, so the contains
    // checks below look at the text with its breaks still in.
    const QString brokenEmoji = TextFlow::breakable(emoji);
    EXPECT_EQ(withoutBreaks(brokenEmoji), emoji);
    EXPECT_TRUE(brokenEmoji.contains(QString::fromUtf8("\U0001F600")));
    EXPECT_TRUE(brokenEmoji.contains(QString::fromUtf8("e\u0301")));
}

TEST(TextFlow, aLongTypedValueWrapsInsideItsLabelInsteadOfWideningIt) {
    const QString said = QString(300, QLatin1Char('a')) + QStringLiteral(" is not a myshopify.com address.");
    QLabel plain(said);
    plain.setWordWrap(true);
    QLabel breakable(TextFlow::breakable(said));
    breakable.setWordWrap(true);
    // Unbroken, the label asks for the whole run's width; broken, it fits the sheet's column.
    EXPECT_GT(plain.minimumSizeHint().width(), 400);
    EXPECT_LE(breakable.minimumSizeHint().width(), 400);
    // Fitting the width is not enough, since a clipped label would fit too: at 300 pixels the text
    // must ask for more than three lines of height.
    EXPECT_GT(breakable.heightForWidth(300), breakable.fontMetrics().height() * 3);
}

TEST(LabelledField, itsHelpWrapsAtTheFieldsWidthNotWhereTheTextBrokeIt) {
    LabelledField field("Access token",
                        std::string("Run the command for a token that can read\nbilling.\n\nOr use the dashboard."),
                        new QLabel);
    // The title and the control passed in are labels as well, so the help is picked by its first
    // word. If no label matches, this stays empty and the comparison at the end fails.
    QString help;
    for (const QLabel* label : field.findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Run"))) {
            help = label->text();
        }
    }
    EXPECT_EQ(help, QStringLiteral("Run the command for a token that can read billing.\n\nOr use the dashboard."));
}

} // namespace
} // namespace tw
