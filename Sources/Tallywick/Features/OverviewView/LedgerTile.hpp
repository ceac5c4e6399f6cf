// One tile of the money ledger: a dot and a heading, the first currency's amount large in the tile's
// tint (shrinking to 60 % of its size before it would not fit), further currencies smaller beneath,
// or a dash when the side holds no money, on a rounded card with a hairline edge.
#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "Features/OverviewView/LedgerModel.hpp"
#endif

namespace tw {

class LedgerTile : public QWidget {
    Q_OBJECT

public:
    explicit LedgerTile(const detail::LedgerModel::Tile& tile, QWidget* parent = nullptr);

    void setTile(const detail::LedgerModel::Tile& tile);

    QString title() const;
    // The amount texts, the big one first; empty when the tile shows a dash.
    QStringList amounts() const;
    // The big figure's size now, as a share of its full 20 px.
    double figureScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The big figure's font at full size.
    static QFont figureFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF content() const;

    detail::LedgerModel::Tile tile_;
};

} // namespace tw
