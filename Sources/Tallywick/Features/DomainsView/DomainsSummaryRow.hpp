// The overview's single row for the whole domain board: title, how many domains and how many are due
// soon, a badge with the most urgent figure, and a click that opens the board. It reads only the
// board handed to it and the current time.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Support/Model/DomainBoard.hpp"
#endif

#include <functional>
#include <memory>

class QAbstractButton;

namespace tw {

namespace detail {
struct DomainsSummary;
}

class DomainsSummaryRow : public QWidget {
    Q_OBJECT

public:
    DomainsSummaryRow(DomainBoard board, std::function<void()> action, QWidget* parent = nullptr);
    ~DomainsSummaryRow() override;

    // A republished board updates the row in place.
    void setBoard(DomainBoard board);

    // The texts and badge colour shown now, and the button that opens the board.
    const detail::DomainsSummary& summary() const;
    QAbstractButton* button() const;

private:
    struct Parts;
    DomainBoard board_;
    std::function<void()> action_;
    std::unique_ptr<detail::DomainsSummary> summary_;
    std::unique_ptr<Parts> parts_;
};

} // namespace tw
