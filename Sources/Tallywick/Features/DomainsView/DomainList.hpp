// One list of the domain board on its card: as tall as all its rows, but only the rows that lie on
// screen (and a few beyond) exist as widgets. It follows every ancestor's move and resize, so it
// learns of scrolling in whatever scroll area holds the board, and reuses rows as they scroll by.
// A row keeps its state while its entry stays in view.
#pragma once

#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "Features/DomainsView/DomainsBoardModel.hpp"
#endif

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tw {
class DomainRow;
}

namespace tw::detail {

class DomainList : public QWidget {
    Q_OBJECT

public:
    // `onToggle` receives the domain of a row whose control was used.
    DomainList(bool acknowledged, std::function<void(const DomainRecord&)> onToggle, QWidget* parent = nullptr);
    ~DomainList() override;

    // The rows point into the board the caller keeps alive until the next call.
    void setRows(std::vector<DomainsBoardModel::Row> rows, bool showsRegistrar);

    size_t rowCount() const { return rows_.size(); }
    int rowHeight() const { return rowHeight_; }
    // The row widgets that exist now, top to bottom.
    std::vector<DomainRow*> builtRows() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Horizontal padding between the card's edge and the rows.
    static constexpr int sidePadding = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The part of the list not clipped by its ancestors, in its own coordinates.
    QRect exposedRect() const;
    void watchAncestors();
    void placeRows();

    bool acknowledged_;
    std::function<void(const DomainRecord&)> onToggle_;
    std::vector<DomainsBoardModel::Row> rows_;
    bool showsRegistrar_ = false;
    int rowHeight_ = 0;
    std::vector<QPointer<QWidget>> watched_;
    // Built rows by the key of their entry; spare rows wait hidden for reuse.
    std::unordered_map<std::string, DomainRow*> built_;
    std::vector<DomainRow*> spare_;
};

} // namespace tw::detail
