// The settings account card on screen: "Fix" and the error line appear on their own conditions (also
// on a paused card), each control leaves through its own callback, and tags take a row only when
// there are some.
#include "Features/Settings/AccountSettingsCard.hpp"

#include "AppKit/SystemColors.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/PopoverView/SymbolButton.hpp"
#include "Features/Settings/StatusChip.hpp"
#include "Features/Settings/ToggleSwitch.hpp"
#include "Support/TestDates.hpp"

#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

// Drives one settings card through complete input snapshots and reads the result back from its
// child widgets. A Recorder hands out callbacks that append a word to its list, so a test can
// compare the order of calls as well as their number. Those callbacks capture the recorder's
// address, which is why it is declared before the card and outlives it. inputs() builds the
// snapshot, and setInputs() replaces what the card shows. The card has to be shown before
// visibility is checked, since a child of a hidden window reports itself invisible.
struct Recorder {
    std::vector<std::string> calls;

    // The lambdas fill Callbacks by position, and the five without a parameter have the same
    // shape, so two swapped entries would still compile and would surface just as wrong words in
    // calls.
    AccountSettingsCard::Callbacks callbacks() {
        return {[this](bool on) { calls.push_back(on ? "enable" : "disable"); },
                [this] { calls.push_back("edit"); },
                [this] { calls.push_back("remove"); },
                [this] { calls.push_back("refresh"); },
                [this] { calls.push_back("up"); },
                [this] { calls.push_back("down"); }};
    }
};

AccountSettingsCard::Inputs inputs(bool enabled, bool needsUser, std::optional<std::string> error) {
    AccountSettingsCard::Inputs in;
    in.state.descriptor.displayName = "Poe";
    in.state.account.label = "Poe points";
    in.state.account.enabled = enabled;
    in.state.needsUserAction = needsUser;
    in.state.errorMessage = std::move(error);
    // A fixed moment keeps texts that depend on the time from varying with the clock of the
    // machine.
    in.now = test::dateAt("2025-03-12T12:00:00Z");
    return in;
}

TEST(AccountSettingsCard, fixAndTheErrorLineFollowTheirOwnConditionsEvenWhenPaused) {
    Recorder recorder;
    AccountSettingsCard card(recorder.callbacks());
    card.show();
    struct Case {
        const char* name;
        bool enabled;
        bool needsUser;
        std::optional<std::string> error;
        const char* status;
        bool fix;
        // Empty stands for a hidden error line, so this one field sets both the expected
        // visibility and the colour.
        std::optional<QColor> errorColour;
    };
    const QPalette palette = card.palette();
    const Case cases[] = {
        {"paused, needs the user, with an error", false, true, "Key rejected.", "Paused", true,
         Tokens::Colors::error()},
        {"needs the user without an error", true, true, std::nullopt, "Needs attention", true, std::nullopt},
        {"an error the user need not act on", true, false, "Timed out.", "Error", false,
         SystemColors::orangeText(palette)},
        {"all well", true, false, std::nullopt, "Waiting", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One card runs through the four cases in turn, so leftovers would show: the error line
        // appears in the first, must go in the second, return in the third and go again in the
        // fourth.
        card.setInputs(inputs(c.enabled, c.needsUser, c.error));
        EXPECT_EQ(card.statusChip()->text().toStdString(), c.status);
        EXPECT_EQ(card.fixButton()->isVisible(), c.fix);
        EXPECT_EQ(card.errorLabel()->isVisible(), c.errorColour.has_value());
        if (c.errorColour) {
            EXPECT_EQ(card.errorLabel()->text().toStdString(), *c.error);
            EXPECT_EQ(card.errorLabel()->palette().color(QPalette::WindowText), *c.errorColour);
            // Plain text makes a message that contains markup appear literally instead of being
            // rendered.
            EXPECT_EQ(card.errorLabel()->textFormat(), Qt::PlainText);
        }
        EXPECT_DOUBLE_EQ(card.opacity(), c.enabled ? 1.0 : 0.55);
    }
}

TEST(AccountSettingsCard, everyControlLeavesThroughItsOwnCallback) {
    Recorder recorder;
    AccountSettingsCard card(recorder.callbacks());
    AccountSettingsCard::Inputs in = inputs(true, true, std::nullopt);
    // Up is allowed and down is not, so the menu holds a disabled entry that the loop below skips;
    // "down" must therefore be missing from the recorded calls.
    in.reorder = AccountSettingsCardModel::Reorder{true, false};
    card.setInputs(in);
    card.show();

    card.fixButton()->click();
    card.enabledSwitch()->click();
    for (QAction* action : card.actionsMenu()->actions()) {
        if (!action->isSeparator() && action->isEnabled()) {
            action->trigger();
        }
    }
    // Fix gives the first "edit" and the switch, which was on, gives "disable". The menu then adds
    // "refresh", "edit", "up" and "remove" in its own order; "edit" occurs twice because Fix and
    // the menu entry share a callback.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"edit", "disable", "refresh", "edit", "up", "remove"}));
    // The switch reported the wish and still shows the state it was given.
    EXPECT_TRUE(card.enabledSwitch()->isOn());
    EXPECT_EQ(card.enabledSwitch()->toolTip(), QStringLiteral("Showing in the tray"));
    EXPECT_EQ(card.menuButton()->toolTip(), QStringLiteral("Refresh, edit, reorder or remove"));
}

TEST(AccountSettingsCard, tagsTakeARowOnlyWhenThereAreSome) {
    // Empty callbacks are enough here, since nothing is clicked.
    AccountSettingsCard card({});
    card.show();
    AccountSettingsCard::Inputs in = inputs(true, false, std::nullopt);
    card.setInputs(in);
    const int bare = card.sizeHint().height();
    EXPECT_FALSE(card.tagRow()->isVisible());

    in.state.account.tags = {"Acme", "<b>Retail</b>"};
    card.setInputs(in);
    EXPECT_TRUE(card.tagRow()->isVisible());
    EXPECT_GT(card.sizeHint().height(), bare);
    std::vector<QString> names;
    // Direct children stand for one chip each; a recursive search would also collect widgets
    // inside the chips and spoil the list of names.
    for (QWidget* chip : card.tagRow()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        names.push_back(chip->accessibleName());
    }
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Acme"), QStringLiteral("<b>Retail</b>")}));

    in.state.account.tags.clear();
    card.setInputs(in);
    EXPECT_FALSE(card.tagRow()->isVisible());
    // Equality with the first height shows that the row gives back its spacing too, not just its
    // chips.
    EXPECT_EQ(card.sizeHint().height(), bare);
}

} // namespace
} // namespace tw
