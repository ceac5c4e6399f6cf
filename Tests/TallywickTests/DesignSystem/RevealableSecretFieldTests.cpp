/*
 * Tests a key field whose eye button switches between masked and readable text. Toggling changes
 * the echo mode of one line edit together with the button's symbol, tooltip and spoken label, and
 * the typed value stays as it was. The tests also follow the keyboard focus, which has to return
 * to the field after each click, and check that accessibility and input-method hints hold in both
 * states.
 */
#include "DesignSystem/RevealableSecretField.hpp"
#include "DesignSystem/SecretFieldPresentation.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace tw {
namespace {

// What has to change together in one state. A test compares all four at once, so a button that
// says one thing while the field does another is caught.
struct Shown {
    const char* symbol;
    const char* tooltip;
    const char* label;
    QLineEdit::EchoMode echo;
};

const Shown hidden{"eye", "Show, to check a paste that may be cut short", "Show the key", QLineEdit::Password};
const Shown revealed{"eye.slash", "Hide", "Hide the key", QLineEdit::Normal};

void expectShows(const RevealableSecretField& field, const Shown& shown) {
    EXPECT_EQ(field.eyeButton()->property("symbolName").toString(), QString::fromLatin1(shown.symbol));
    EXPECT_EQ(field.eyeButton()->toolTip(), QString::fromLatin1(shown.tooltip));
    EXPECT_EQ(field.eyeButton()->accessibleName(), QString::fromLatin1(shown.label));
    EXPECT_EQ(field.field()->echoMode(), shown.echo);
}

TEST(RevealableSecretField, eachClickOnTheEyeSwitchesSymbolTooltipAndLabelAndKeepsTheValue) {
    RevealableSecretField field(QStringLiteral("Paste the API key"));
    field.setText(QStringLiteral("sk-test-123"));
    expectShows(field, hidden);
    // The field starts hidden, so three clicks go there, back and there again; this also covers a
    // second reveal.
    for (const Shown* next : {&revealed, &hidden, &revealed}) {
        field.eyeButton()->click();
        expectShows(field, *next);
        EXPECT_EQ(field.text(), QStringLiteral("sk-test-123"));
    }
    EXPECT_EQ(detail::SecretFieldPresentation::forState(false).symbolName, "eye");
    EXPECT_EQ(detail::SecretFieldPresentation::forState(true).symbolName, "eye.slash");
}

TEST(RevealableSecretField, focusIsInTheFieldAfterEveryClickSoTypingGoesOn) {
    QWidget window;
    auto* field = new RevealableSecretField(QStringLiteral("Paste the API key"), &window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    // Keyboard focus is given to widgets of the active window, so the focus checks below mean
    // nothing before this succeeds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QString seen;
    QObject::connect(field, &RevealableSecretField::textChanged, [&](const QString& text) { seen = text; });
    // Focus starts in another widget, so the click has to move it into the field and not merely
    // leave it there.
    other->setFocus();
    QTest::mouseClick(field->eyeButton(), Qt::LeftButton);
    EXPECT_TRUE(field->field()->hasFocus());
    // Keys go to whichever widget has the focus, not straight to the field; text typed after a
    // lost focus would be missing from the final value.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
    QTest::mouseClick(field->eyeButton(), Qt::LeftButton);
    EXPECT_TRUE(field->field()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("c"));
    // "c" lands behind "ab", so the second click neither selected the text, which typing would
    // then replace, nor moved the cursor to the front.
    EXPECT_EQ(field->text(), QStringLiteral("abc"));
    EXPECT_EQ(seen, QStringLiteral("abc"));
}

TEST(RevealableSecretField, assistiveTechnologiesSeeOneFieldInBothStates) {
    RevealableSecretField field(QStringLiteral("Paste the API key"));
    // The first round sees the hidden state and the second the revealed one.
    for (int round = 0; round < 2; ++round) {
        int editable = 0;
        // Counts editable children by accessible role. A design with one field per state, swapped
        // on toggle, could expose two here.
        for (QWidget* child : field.findChildren<QWidget*>()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(child);
            if (iface != nullptr && iface->role() == QAccessible::EditableText) {
                ++editable;
            }
        }
        EXPECT_EQ(editable, 1);
        field.toggle();
    }
}

TEST(RevealableSecretField, offersNoPredictionAndMarksTheInputSensitive) {
    RevealableSecretField field(QStringLiteral("Paste the API key"));
    for (int round = 0; round < 2; ++round) {
        const Qt::InputMethodHints hints = field.field()->inputMethodHints();
        // Checked in both rounds because Qt's echo mode and input hints are separate settings, and
        // switching the first must not lose the second.
        EXPECT_TRUE(hints.testFlag(Qt::ImhSensitiveData));
        EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText));
        field.toggle();
    }
    EXPECT_EQ(field.field()->placeholderText(), QStringLiteral("Paste the API key"));
}

} // namespace
} // namespace tw
