// The ledger's and the account row's widgets: tiles of unequal content at one height, the big
// figure shrinking no further than 60 %, the net line's entries, and a row that runs its action once
// per click, keeps its tooltip on the second line's text and fades its hover in and out.
#include "Features/OverviewView/AccountSummaryRow.hpp"
#include "Features/OverviewView/AccountSummaryRowModel.hpp"
#include "Features/OverviewView/LedgerTile.hpp"
#include "Features/OverviewView/MoneyLedger.hpp"

#include "TallywickCoreTests/AccountStates.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace tw {
namespace {

using detail::LedgerModel;
using test::accountState;
using test::moneySummary;

LedgerModel ledgerOf(const std::vector<AccountState>& states) {
    return LedgerModel(PortfolioSummary(states, 30, std::nullopt));
}

TEST(MoneyLedger, tilesTakeTheTallerOnesHeightAndTheNetLineItsEntries) {
    const LedgerModel model = ledgerOf({
        accountState(LedgerSide::revenue, "Shop", moneySummary(900, "USD")),
        accountState(LedgerSide::revenue, "Shop EU", moneySummary(300, "EUR")),
        accountState(LedgerSide::revenue, "Shop UK", moneySummary(200, "GBP")),
        accountState(LedgerSide::cost, "Tool", moneySummary(100, "USD")),
    });
    MoneyLedger ledger(model);
    ledger.resize(336, 200);
    ledger.show();
    ASSERT_EQ(ledger.tiles().size(), 2u);
    EXPECT_EQ(ledger.tiles()[0]->amounts().size(), 3);
    EXPECT_EQ(ledger.tiles()[1]->amounts().size(), 1);
    EXPECT_GT(ledger.tiles()[0]->sizeHint().height(), ledger.tiles()[1]->sizeHint().height());
    EXPECT_EQ(ledger.tiles()[0]->height(), ledger.tiles()[1]->height());
    EXPECT_EQ(ledger.tiles()[0]->width(), ledger.tiles()[1]->width());
    const std::vector<std::pair<QString, QString>> net = {{"$800", "89%"}};
    EXPECT_EQ(ledger.netEntries(), net);
    EXPECT_FALSE(ledger.showsInvitation());

    // Money in alone: one tile across the row and the invitation in place of the net line.
    ledger.setLedger(ledgerOf({accountState(LedgerSide::revenue, "Shop", moneySummary(900, "USD"))}));
    ASSERT_EQ(ledger.tiles().size(), 1u);
    EXPECT_EQ(ledger.tiles()[0]->title(), "Money in");
    EXPECT_FALSE(ledger.showsNet());
    EXPECT_TRUE(ledger.showsInvitation());
}

TEST(LedgerTile, theBigFigureShrinksToFitButNoFurtherThanSixtyPercent) {
    LedgerModel::Tile tile{"Money out",
                           detail::OverviewColor::secondaryText,
                           {{"USD", "$1,234,567,890"}},
                           detail::OverviewColor::primaryText};
    LedgerTile view(tile);
    view.resize(600, view.sizeHint().height());
    EXPECT_DOUBLE_EQ(view.figureScale(), 1.0);
    view.resize(60, view.sizeHint().height());
    EXPECT_DOUBLE_EQ(view.figureScale(), 0.6);
    view.resize(150, view.sizeHint().height());
    EXPECT_GT(view.figureScale(), 0.6);
    EXPECT_LT(view.figureScale(), 1.0);
}

TEST(AccountSummaryRow, clicksHoverAndTooltip) {
    detail::AccountSummaryRowModel texts;
    texts.label = "Router";
    texts.usedPercent = 42;
    texts.subtitle = "58 of 100 credits left";
    texts.headline = "42%";
    int clicks = 0;
    AccountSummaryRow row(texts, 0x336699, "openrouter", [&] { ++clicks; });
    row.resize(320, row.sizeHint().height());
    row.show();
    EXPECT_TRUE(row.showsBar());
    // The bar takes the second line; the tooltip still reads it.
    EXPECT_EQ(row.toolTip(), "58 of 100 credits left");

    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(150, row.height() / 2));
    EXPECT_EQ(clicks, 1);

    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.isHovering());
    row.hoverFade().finish();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.isHovering());

    texts.usedPercent.reset();
    texts.subtitle = "$2.50 today";
    texts.headline = "$2.50";
    row.setTexts(texts);
    EXPECT_FALSE(row.showsBar());
    EXPECT_EQ(row.toolTip(), "$2.50 today");
    EXPECT_EQ(row.headline(), "$2.50");
}

} // namespace
} // namespace tw
