// The design system's question box: its words shown as plain text, its answers as the design's
// buttons in the order given, and Escape (or closing it) answering with the escape button.
#include "DesignSystem/Alert.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace tw {
namespace {

TEST(Alert, answersWithThePressedButtonAndEscapeIsTheCancelAnswer) {
    const struct {
        const char* name;
        bool escape; // close with Escape instead of pressing a button
        int pressed; // index of the button pressed
        int answer;  // index of the answer reported
        int result;
    } cases[] = {
        {"the destructive answer", false, 1, 1, QDialog::Accepted},
        {"the cancel answer", false, 0, 0, QDialog::Rejected},
        {"Escape", true, -1, 0, QDialog::Rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Alert alert;
        alert.setText(QStringLiteral("Remove <b>Beta</b>?"));
        alert.setInformativeText(QStringLiteral("This deletes the account's key and its usage history."));
        QPushButton* cancel = alert.addButton(QStringLiteral("Cancel"), Alert::Role::cancel);
        QPushButton* remove = alert.addButton(QStringLiteral("Remove"), Alert::Role::destructive);
        alert.setDefaultButton(cancel);
        alert.setEscapeButton(cancel);
        EXPECT_EQ(alert.buttons(), (std::vector<QAbstractButton*>{cancel, remove}));
        EXPECT_EQ(alert.text(), QStringLiteral("Remove <b>Beta</b>?"));
        EXPECT_TRUE(cancel->isDefault());
        // Drawn by the design system, not the platform's square push button.
        EXPECT_FALSE(remove->styleSheet().isEmpty());
        EXPECT_FALSE(cancel->styleSheet().isEmpty());

        std::vector<QAbstractButton*> answers;
        QObject::connect(&alert, &Alert::buttonClicked, [&answers](QAbstractButton* b) { answers.push_back(b); });
        alert.open();
        if (c.escape) {
            QTest::keyClick(&alert, Qt::Key_Escape);
        } else {
            alert.buttons()[static_cast<size_t>(c.pressed)]->click();
        }
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], alert.buttons()[static_cast<size_t>(c.answer)]);
        EXPECT_EQ(alert.result(), c.result);
        EXPECT_FALSE(alert.isVisible());
    }
}

TEST(Alert, showsItsWordsAsPlainText) {
    Alert alert;
    alert.setText(QStringLiteral("Remove <b>Beta</b>?"));
    for (QLabel* label : alert.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
}

} // namespace
} // namespace tw
