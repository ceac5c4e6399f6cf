// The overview's single row for the whole domain board: title, how many domains and how many are due
// soon, a badge with the most urgent figure, and a click that opens the board. It reads only the
// board handed to it and the current time.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Support/Model/DomainBoard.hpp"
#endif

#include <functional>

namespace tw {

class DomainsSummaryRow : public QWidget {
    Q_OBJECT

public:
    DomainsSummaryRow(DomainBoard board, std::function<void()> action, QWidget* parent = nullptr);
    ~DomainsSummaryRow() override;

    // A republished board updates the row in place.
    void setBoard(DomainBoard board);

private:
    struct Parts;
    DomainBoard board_;
    std::function<void()> action_;
};

} // namespace tw
