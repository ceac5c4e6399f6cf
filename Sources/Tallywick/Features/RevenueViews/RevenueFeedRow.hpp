// One revenue event: a tinted round icon with the kind's symbol, the title over the detail and
// account, and on the right the time with at most one figure under it (the recurring-revenue chip, a
// failed charge in orange, or the signed amount). Assistive technologies read it as one element.
#pragma once

#include <QWidget>

#ifndef Q_MOC_RUN
#include "Features/RevenueViews/RevenueFeedRowModel.hpp"
#include "Support/Portfolio/RevenueBoard.hpp"
#endif

namespace tw {

namespace detail {
class ElidedLabel;
class TokenLabel;
} // namespace detail

class RevenueFeedRow : public QWidget {
    Q_OBJECT

public:
    RevenueFeedRow(const RevenueBoard::Entry& entry, Date now, QWidget* parent = nullptr);
    ~RevenueFeedRow() override;

    // A republished entry updates the row in place; the time is worked out from `now`.
    void setEntry(const RevenueBoard::Entry& entry, Date now);
    const RevenueFeedRowModel::Texts& texts() const { return texts_; }

    // The parts, for tests: the figure is hidden when the event has none.
    const QWidget& icon() const;
    const QWidget& figure() const;

private:
    class Icon;
    class Figure;

    RevenueFeedRowModel::Texts texts_;
    Icon* icon_;
    detail::ElidedLabel* title_;
    detail::ElidedLabel* detail_;
    detail::TokenLabel* time_;
    Figure* figure_;
};

} // namespace tw
