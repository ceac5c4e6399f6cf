// The accounts pane over a real model and coordinator: the empty state, the reorder offers and the
// moves they store, the enabled switch, the removal question (cancel, confirm, closed early), the
// tag filter, sample-data mode and the footer's buttons and two-line message.
#include "Features/Settings/AccountsPane.hpp"

#include "DesignSystem/EmptyStateView.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "Features/AccountSheets/AddAccountSheet.hpp"
#include "Features/AccountSheets/EditAccountSheet.hpp"
#include "Features/PopoverView/TagFilterBar.hpp"
#include "Features/Settings/AccountSettingsCard.hpp"
#include "Features/Settings/StatusChip.hpp"
#include "Features/Settings/ToggleSwitch.hpp"
#include "TallywickTests/Model/ModelBench.hpp"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tw {
namespace {

using test::ModelBench;

// Runs the accounts pane against a real model and config store. The constructor fills the store,
// builds and reloads the model, then puts the pane in a shown window; tests press its buttons and
// menu entries and compare the widgets, the model and the stored config. A click may only start
// work, so bench.settle() comes between an action and a check of its stored result. The window
// owns the pane through Qt parenting, and bench is declared first so that the model outlives both.
struct Pane {
    ModelBench bench;
    std::vector<AccountConfig> accounts;
    AppModel* model = nullptr;
    std::unique_ptr<QWidget> window;
    AccountsPane* pane = nullptr;

    explicit Pane(std::vector<std::string> labels, std::vector<std::vector<std::string>> tags = {}) {
        for (std::size_t index = 0; index < labels.size(); ++index) {
            AccountConfig added = bench.add(ProviderID::poe, labels[index], "sk-key-" + std::to_string(index));
            // The tag list may be shorter than the labels; accounts past its end get no tags.
            if (index < tags.size()) {
                const UUID id = added.id;
                const std::vector<std::string> wanted = tags[index];
                // Tags are written straight to the store, matched by id, before the model exists,
                // so its first reload already sees them. The copy kept in accounts stays as add()
                // returned it.
                bench.configStore->mutate([id, wanted](AppConfig& config) {
                    for (AccountConfig& account : config.accounts) {
                        if (account.id == id) {
                            account.tags = wanted;
                        }
                    }
                });
            }
            accounts.push_back(added);
        }
        // Replies are prepared before the model reloads, so a fetch started by that reload finds
        // an answer.
        bench.serveUsage(10);
        model = &bench.make();
        model->reload();
        // Settling before the pane is built lets it start from loaded accounts rather than from an
        // unfinished reload.
        bench.settle();
        window = std::make_unique<QWidget>();
        window->resize(603, 540);
        pane = new AccountsPane(*model, window.get());
        // No layout manages the pane, so it has to be given the window's size by hand.
        pane->resize(window->size());
        window->show();
    }

    // Loads the config from the store instead of asking the model, so a matching order proves that
    // a move was saved.
    std::vector<std::string> storedOrder() const {
        std::vector<std::string> out;
        for (const AccountConfig& account : bench.configStore->load().accounts) {
            out.push_back(account.label);
        }
        return out;
    }

    // Compares the whole title and returns null when there is no such entry, which lets a test
    // tell a missing entry from a disabled one.
    QAction* item(AccountSettingsCard* card, const QString& title) const {
        for (QAction* action : card->actionsMenu()->actions()) {
            if (action->text() == title) {
                return action;
            }
        }
        return nullptr;
    }
};

TEST(AccountsPane, withoutAccountsOnlyTheEmptyStateAndTheFooterShow) {
    Pane p({});
    EXPECT_TRUE(p.pane->emptyState()->isVisible());
    EXPECT_FALSE(p.pane->list()->isVisible());
    EXPECT_FALSE(p.pane->tagBar()->isVisible());
    EXPECT_FALSE(p.pane->reorderNote()->isVisible());
    EXPECT_TRUE(p.pane->addButton()->isVisible());

    // The empty state's button opens the sheet and leaves the last failure on show.
    p.model->setActionError(std::string("An earlier failure."));
    // This way in must not clear the failure set just above, whereas the footer's Add button
    // further down must.
    p.pane->emptyState()->button()->click();
    EXPECT_TRUE(p.pane->showingAdd());
    EXPECT_EQ(p.model->actionError(), std::optional<std::string>("An earlier failure."));
    p.pane->addSheet()->reject();
    // Lets the pane handle the closed sheet before it is asked whether one is still open.
    QCoreApplication::processEvents();
    EXPECT_FALSE(p.pane->showingAdd());

    // The footer's button clears it first.
    p.pane->addButton()->click();
    EXPECT_TRUE(p.pane->showingAdd());
    EXPECT_FALSE(p.model->actionError());
    EXPECT_EQ(p.pane->footerText(), QString());
}

TEST(AccountsPane, threeAccountsMoveByOnePlaceAndTheEndsCannotMoveOut) {
    Pane p({"Alpha", "Beta", "Gamma"});
    std::vector<AccountSettingsCard*> cards = p.pane->cards();
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_FALSE(p.pane->tagBar()->isVisible());
    EXPECT_FALSE(p.pane->tagDivider()->isVisible());
    // At the ends the entry stays in the menu but is disabled; with a single account it is absent
    // altogether.
    EXPECT_FALSE(p.item(cards[0], QStringLiteral("Move up"))->isEnabled());
    EXPECT_TRUE(p.item(cards[0], QStringLiteral("Move down"))->isEnabled());
    EXPECT_FALSE(p.item(cards[2], QStringLiteral("Move down"))->isEnabled());

    // Beta at index 1 passes Gamma, which turns Alpha, Beta, Gamma into Alpha, Gamma, Beta.
    p.item(cards[1], QStringLiteral("Move down"))->trigger();
    p.bench.settle();
    EXPECT_EQ(p.storedOrder(), (std::vector<std::string>{"Alpha", "Gamma", "Beta"}));
    // The cards follow the stored order, the same card objects updated in place.
    cards = p.pane->cards();
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[2]->inputs().state.account.label, "Beta");

    // Index 1 now holds Gamma, so moving it up passes Alpha and leaves Gamma, Alpha, Beta. Using
    // the old position of Beta here would describe a different move.
    p.item(cards[1], QStringLiteral("Move up"))->trigger();
    p.bench.settle();
    EXPECT_EQ(p.storedOrder(), (std::vector<std::string>{"Gamma", "Alpha", "Beta"}));
    EXPECT_FALSE(p.model->actionError());
}

TEST(AccountsPane, aSingleAccountOffersNoReordering) {
    Pane p({"Alpha"});
    ASSERT_EQ(p.pane->cards().size(), 1u);
    EXPECT_FALSE(p.pane->cards()[0]->inputs().reorder);
    EXPECT_EQ(p.item(p.pane->cards()[0], QStringLiteral("Move up")), nullptr);
}

TEST(AccountsPane, aTagFilterNarrowsTheCardsTurnsReorderingOffAndKeepsTheBar) {
    Pane p({"Alpha", "Beta", "Gamma"}, {{"Acme"}, {}, {"acme", "Retail"}});
    EXPECT_TRUE(p.pane->tagBar()->isVisible());
    EXPECT_TRUE(p.pane->tagDivider()->isVisible());
    EXPECT_FALSE(p.pane->reorderNote()->isVisible());

    // Letter case does not count: "ACME" matches "Acme" on Alpha and "acme" on Gamma, while Beta
    // has no tags and drops out. The cards are read straight away because the filter takes effect
    // without settling.
    p.model->setActiveTag(std::string("ACME"));
    std::vector<AccountSettingsCard*> cards = p.pane->cards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]->inputs().state.account.label, "Alpha");
    EXPECT_EQ(cards[1]->inputs().state.account.label, "Gamma");
    for (AccountSettingsCard* card : cards) {
        EXPECT_FALSE(card->inputs().reorder);
    }
    EXPECT_TRUE(p.pane->reorderNote()->isVisible());
    EXPECT_EQ(p.pane->reorderNote()->text().toStdString(),
              "Reordering is off while a tag filter is on, because moving an account you cannot see the "
              "neighbours of is a guess.");

    // A tag that no account carries leaves the list empty but keeps the bar, so the filter can
    // still be changed. The empty state is reserved for having no accounts.
    p.model->setActiveTag(std::string("Nobody"));
    EXPECT_TRUE(p.pane->cards().empty());
    EXPECT_TRUE(p.pane->list()->isVisible());
    EXPECT_TRUE(p.pane->tagBar()->isVisible());
    EXPECT_FALSE(p.pane->emptyState()->isVisible());
}

TEST(AccountsPane, theSwitchStoresTheEnabledFlagAndTheCardFollowsTheStore) {
    Pane p({"Alpha", "Beta"});
    AccountSettingsCard* card = p.pane->cards().at(0);
    EXPECT_TRUE(card->enabledSwitch()->isOn());
    card->enabledSwitch()->click();
    // The click has only asked for the change; the switch keeps showing the given state until the
    // store's answer arrives through settle().
    EXPECT_TRUE(card->enabledSwitch()->isOn());
    p.bench.settle();
    EXPECT_FALSE(p.bench.configStore->load().accounts.at(0).enabled);
    EXPECT_FALSE(card->enabledSwitch()->isOn());
    EXPECT_EQ(card->statusChip()->text(), QStringLiteral("Paused"));
    EXPECT_DOUBLE_EQ(card->opacity(), 0.55);
    EXPECT_EQ(card->enabledSwitch()->toolTip(), QStringLiteral("Hidden from the menu bar"));
}

TEST(AccountsPane, removalAsksFirstAndCancelKeepsTheAccount) {
    Pane p({"Alpha", "Beta"});
    // The ellipsis is part of the title, and item() needs an exact match.
    p.item(p.pane->cards().at(1), QStringLiteral("Remove\u2026"))->trigger();
    ASSERT_NE(p.pane->removalBox(), nullptr);
    EXPECT_EQ(p.pane->removalBox()->text(), QStringLiteral("Remove Beta?"));
    EXPECT_EQ(p.pane->removalBox()->informativeText(),
              QStringLiteral("This deletes the account's Keychain item and its usage history. Other accounts are "
                             "untouched."));
    ASSERT_TRUE(p.pane->confirmingRemoval());
    EXPECT_EQ(p.pane->confirmingRemoval()->account.label, "Beta");

    // The question's own Cancel button.
    QAbstractButton* cancel = nullptr;
    // Finding the button by its text exercises the question's own wiring instead of calling
    // cancelRemoval() directly.
    for (QAbstractButton* button : p.pane->removalBox()->buttons()) {
        if (button->text() == QStringLiteral("Cancel")) {
            cancel = button;
        }
    }
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    p.bench.settle();
    EXPECT_FALSE(p.pane->confirmingRemoval());
    EXPECT_EQ(p.storedOrder(), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST(AccountsPane, confirmingClosesTheQuestionAtOnceAndRemovesExactlyThatAccount) {
    Pane p({"Alpha", "Beta", "Gamma"});
    p.item(p.pane->cards().at(1), QStringLiteral("Remove\u2026"))->trigger();
    QAbstractButton* remove = nullptr;
    for (QAbstractButton* button : p.pane->removalBox()->buttons()) {
        if (button->text() == QStringLiteral("Remove")) {
            remove = button;
        }
    }
    ASSERT_NE(remove, nullptr);
    // Holding the dispatch leaves the confirmed removal pending, which makes the moment between
    // the click and the finished work observable.
    p.bench.dispatch->hold(true);
    remove->click();
    // The question is gone before the removal has finished, and a second ask names the same account.
    EXPECT_FALSE(p.pane->confirmingRemoval());
    // Nothing has been removed yet, so index 1 is still Beta and not Gamma.
    p.item(p.pane->cards().at(1), QStringLiteral("Remove\u2026"))->trigger();
    ASSERT_TRUE(p.pane->confirmingRemoval());
    EXPECT_EQ(p.pane->confirmingRemoval()->account.label, "Beta");
    // The second question is withdrawn before the held work runs, so the one removal that proceeds
    // is the one confirmed earlier.
    p.pane->cancelRemoval();
    // Holding ends before the queue is released; work started by the released steps can then run,
    // and settle() sees it through.
    p.bench.dispatch->hold(false);
    p.bench.dispatch->releaseHeld();
    p.bench.settle();
    EXPECT_EQ(p.storedOrder(), (std::vector<std::string>{"Alpha", "Gamma"}));
    ASSERT_EQ(p.pane->cards().size(), 2u);
    EXPECT_FALSE(p.pane->confirmingRemoval());
}

TEST(AccountsPane, editAndFixOpenTheEditSheetForThatAccount) {
    Pane p({"Alpha", "Beta"});
    p.item(p.pane->cards().at(1), QStringLiteral("Edit\u2026"))->trigger();
    ASSERT_NE(p.pane->editSheet(), nullptr);
    ASSERT_TRUE(p.pane->editing());
    EXPECT_EQ(p.pane->editing()->account.label, "Beta");
    p.pane->editSheet()->reject();
    // After the events have run, the pane must have dropped both the account being edited and its
    // pointer to the sheet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(p.pane->editing());
    EXPECT_EQ(p.pane->editSheet(), nullptr);
}

TEST(AccountsPane, sampleDataBlocksAddingAndItsNoteStandsInForTheRefusal) {
    Pane p({"Alpha"});
    p.model->setShowsSampleData(true);
    p.bench.settle();
    EXPECT_FALSE(p.pane->addButton()->isEnabled());
    // With sample data on, the cards come from the model's sample states while the store still
    // holds Alpha alone; the checks at the end compare against that store.
    EXPECT_EQ(p.pane->cards().size(), p.model->states().size());
    EXPECT_GT(p.pane->cards().size(), 1u);

    // Both attempts are refused and leave an action error in the model, yet the footer shows the
    // sample note in its place.
    p.pane->cards().at(0)->enabledSwitch()->click();
    p.item(p.pane->cards().at(1), QStringLiteral("Move up"))->trigger();
    p.bench.settle();
    ASSERT_TRUE(p.model->actionError());
    EXPECT_EQ(p.pane->footerText(), QStringLiteral("Sample data is on. Turn it off in Advanced to change accounts."));
    EXPECT_TRUE(p.pane->cards().at(0)->enabledSwitch()->isOn());
    EXPECT_EQ(p.storedOrder(), (std::vector<std::string>{"Alpha"}));
    EXPECT_TRUE(p.bench.configStore->load().accounts.at(0).enabled);
}

TEST(AccountsPane, aLongFailureIsCutAfterTwoLinesAndRefreshAllWaitsForTheRunningRefresh) {
    Pane p({"Alpha"});
    const std::string sentence =
        "Could not remove the account: the configuration file could not be written because the disk is full. "
        "Free some space and try again; nothing was removed, and the account keeps its key and its history, "
        "so trying again later is safe and loses nothing at all.";
    p.model->setActionError(sentence);
    QCoreApplication::processEvents();
    auto* line = p.pane->footerMessage();
    // footerText() keeps the full sentence, while the label's own text is the shortened version.
    // Comparing the two shows that the cut affects display alone.
    EXPECT_EQ(p.pane->footerText().toStdString(), sentence);
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(line->text().endsWith(QChar(0x2026)));
    EXPECT_LT(line->text().size(), p.pane->footerText().size());
    // Two line heights plus one pixel, which leaves room for rounding in the font metrics.
    EXPECT_LE(line->height(), 2 * line->fontMetrics().lineSpacing() + 1);

    // With the dispatch held, the refresh cannot finish between the click and the checks, so the
    // button's disabled state can be seen.
    p.bench.dispatch->hold(true);
    p.pane->refreshAllButton()->click();
    EXPECT_TRUE(p.model->isRefreshing());
    EXPECT_FALSE(p.pane->refreshAllButton()->isEnabled());
    p.bench.dispatch->hold(false);
    p.bench.dispatch->releaseHeld();
    p.bench.settle();
    EXPECT_FALSE(p.model->isRefreshing());
    EXPECT_TRUE(p.pane->refreshAllButton()->isEnabled());
}

} // namespace
} // namespace tw
