// The ledger block: tiles of equal height and the net line under them.
#include "Features/OverviewView/MoneyLedger.hpp"

#include "DesignSystem/RollingNumber.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/OverviewView/LedgerTile.hpp"
#include "Features/OverviewView/OverviewPalette.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace tw {
namespace {

// Shows a ledger model as a row of tiles above a net line and an invitation, and keeps its widgets
// alive from one model to the next. The constructor builds the three fixed containers first,
// because layoutTiles and layoutNet reach into them; setLedger then runs the same two steps for
// each changed model. Tiles and net entries are matched to the model by position: surplus ones are
// deleted from the end, existing ones get new contents and lacking ones are created.
QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// Captures the name, not a colour, so the colour is worked out from whichever palette the label
// passes in.
detail::TokenLabel::ColorRole role(detail::OverviewColor name) {
    return [name](const QPalette& palette) { return detail::OverviewPalette::color(name, palette); };
}

} // namespace

MoneyLedger::MoneyLedger(const detail::LedgerModel& ledger, QWidget* parent)
    : QWidget(parent)
    , ledger_(ledger) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    tileRow_ = new QWidget(this);
    auto* tiles = new QHBoxLayout(tileRow_);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(8);
    column->addWidget(tileRow_);

    netLine_ = new QWidget(this);
    auto* net = new QHBoxLayout(netLine_);
    net->setContentsMargins(0, 0, 0, 0);
    net->setSpacing(12);
    net->addWidget(new detail::TokenLabel(QStringLiteral("Net"), Tokens::Typography::caption(),
                                          role(detail::OverviewColor::tertiaryText), netLine_),
                   0, Qt::AlignVCenter);
    // Takes up the spare width so that "Net" and the entries stay together on the left; it must
    // remain the last item.
    net->addStretch(1);
    column->addWidget(netLine_);

    invitation_ = new detail::TokenLabel(QStringLiteral(""), Tokens::Typography::caption(),
                                         role(detail::OverviewColor::tertiaryText), this);
    invitation_->setWordWrap(true);
    column->addWidget(invitation_);

    layoutTiles();
    layoutNet();
}

void MoneyLedger::setLedger(const detail::LedgerModel& ledger) {
    if (ledger == ledger_) {
        return;
    }
    ledger_ = ledger;
    layoutTiles();
    layoutNet();
}

void MoneyLedger::layoutTiles() {
    // The cast relies on the constructor having given tileRow_ a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(tileRow_->layout());
    while (tiles_.size() > ledger_.tiles.size()) {
        // Deleting a widget also takes it out of its parent and layout, so only the pointer in
        // tiles_ is left to drop.
        delete tiles_.back();
        tiles_.pop_back();
    }
    for (std::size_t i = 0; i < ledger_.tiles.size(); ++i) {
        if (i < tiles_.size()) {
            // Reuse goes by position, not meaning: when revenue disappears, the tile that showed
            // "Money in" takes over "Money out" and the second one is deleted.
            tiles_[i]->setTile(ledger_.tiles[i]);
        } else {
            auto* tile = new LedgerTile(ledger_.tiles[i], tileRow_);
            row->addWidget(tile, 1, Qt::AlignTop);
            tiles_.push_back(tile);
        }
    }
    // Both tiles take the height of the taller one.
    int height = 0;
    for (LedgerTile* tile : tiles_) {
        // Asks for the size hint rather than the current height, which was fixed by an earlier
        // pass and would keep the tiles from shrinking again. Hints of 50 and 67 give both tiles
        // 67.
        height = std::max(height, tile->sizeHint().height());
    }
    for (LedgerTile* tile : tiles_) {
        tile->setFixedHeight(height);
    }
    tileRow_->setVisible(!tiles_.empty());
}

void MoneyLedger::layoutNet() {
    auto* line = static_cast<QHBoxLayout*>(netLine_->layout());
    while (net_.size() > ledger_.net.size()) {
        // The amount and percent labels are children of the box and go with it, so the whole entry
        // must leave net_ at once.
        delete net_.back().box;
        net_.pop_back();
    }
    for (std::size_t i = 0; i < ledger_.net.size(); ++i) {
        const detail::LedgerModel::NetEntry& entry = ledger_.net[i];
        if (i >= net_.size()) {
            NetEntry parts;
            parts.box = new QWidget(netLine_);
            auto* box = new QHBoxLayout(parts.box);
            box->setContentsMargins(0, 0, 0, 0);
            box->setSpacing(3);
            parts.amount =
                new RollingNumber(qt(entry.amount), Tokens::Typography::metric(), role(entry.color), parts.box);
            parts.percent = new detail::TokenLabel(QString(), Tokens::Typography::caption(),
                                                   role(detail::OverviewColor::tertiaryText), parts.box);
            box->addWidget(parts.amount, 0, Qt::AlignVCenter);
            box->addWidget(parts.percent, 0, Qt::AlignVCenter);
            // After "Net" and the entries before it, ahead of the closing stretch.
            line->insertWidget(static_cast<int>(i) + 1, parts.box);
            net_.push_back(parts);
        }
        NetEntry& parts = net_[i];
        parts.amount->setValue(qt(entry.amount));
        // Set again on each pass, because a reused entry may now hold another currency or have
        // turned from gain to loss.
        parts.amount->setColorRole(role(entry.color));
        parts.percent->setText(entry.percent ? qt(*entry.percent) : QString());
        parts.percent->setVisible(entry.percent.has_value());
    }
    netLine_->setVisible(!ledger_.net.empty());
    invitation_->setText(ledger_.invitation ? qt(*ledger_.invitation) : QString());
    invitation_->setVisible(ledger_.invitation.has_value());
}

std::vector<std::pair<QString, QString>> MoneyLedger::netEntries() const {
    std::vector<std::pair<QString, QString>> entries;
    for (const NetEntry& parts : net_) {
        // isHidden() reports only whether the label itself was hidden. isVisible() would also be
        // false while the window is not yet shown, and the percents would be lost.
        entries.emplace_back(parts.amount->value(), !parts.percent->isHidden() ? parts.percent->text() : QString());
    }
    return entries;
}

bool MoneyLedger::showsNet() const {
    // Answers from the model, so the result holds even before the widget is on screen.
    return !ledger_.net.empty();
}

bool MoneyLedger::showsInvitation() const {
    return ledger_.invitation.has_value();
}

} // namespace tw
