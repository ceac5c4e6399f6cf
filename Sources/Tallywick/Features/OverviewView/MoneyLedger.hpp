// The overview's money ledger: the Money in and Money out tiles side by side at one height, and under
// them the net line (what is kept per currency, with its margin) or the invitation to add a paid
// provider. Nothing in it takes clicks; a new ledger updates it in place.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Features/OverviewView/LedgerModel.hpp"
#endif

#include <vector>

namespace tw {

class LedgerTile;
class RollingNumber;

namespace detail {
class TokenLabel;
} // namespace detail

class MoneyLedger : public QWidget {
    Q_OBJECT

public:
    explicit MoneyLedger(const detail::LedgerModel& ledger, QWidget* parent = nullptr);

    void setLedger(const detail::LedgerModel& ledger);

    const std::vector<LedgerTile*>& tiles() const { return tiles_; }
    // The net line's amounts in order, each with its percent (empty when none).
    std::vector<std::pair<QString, QString>> netEntries() const;
    bool showsNet() const;
    bool showsInvitation() const;

private:
    struct NetEntry {
        QWidget* box = nullptr;
        RollingNumber* amount = nullptr;
        detail::TokenLabel* percent = nullptr;
    };

    void layoutTiles();
    void layoutNet();

    detail::LedgerModel ledger_;
    QWidget* tileRow_;
    std::vector<LedgerTile*> tiles_;
    QWidget* netLine_;
    std::vector<NetEntry> net_;
    detail::TokenLabel* invitation_;
};

} // namespace tw
