// Stand-in until the domain views are built: a plain button row that opens the board.
#include "Features/DomainsView/DomainsSummaryRow.hpp"

#include <QHBoxLayout>
#include <QPushButton>

namespace tw {

DomainsSummaryRow::DomainsSummaryRow(DomainBoard board, std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , board_(std::move(board))
    , action_(std::move(action)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(QStringLiteral("Domains"), this);
    button->setFlat(true);
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this] {
        if (action_) {
            action_();
        }
    });
}

DomainsSummaryRow::~DomainsSummaryRow() = default;

void DomainsSummaryRow::setBoard(DomainBoard board) {
    board_ = std::move(board);
}

} // namespace tw
