// The list of revenue events, newest first: one row per entry with an indented faint divider after
// each row whose id differs from the last entry's, or a wrapping note when there is nothing to list.
// Rows are kept and refilled by position, so a republished feed updates in place and entries that
// share an id all show.
#pragma once

#include <QString>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "Foundation/Date.hpp"
#include "Support/Portfolio/RevenueBoard.hpp"
#endif

#include <functional>
#include <vector>

class QVBoxLayout;

namespace tw {

class RevenueFeedRow;

namespace detail {
class TokenLabel;
} // namespace detail

class RevenueFeed : public QWidget {
    Q_OBJECT

public:
    RevenueFeed(std::vector<RevenueBoard::Entry> entries, const QString& emptyNote, QWidget* parent = nullptr);
    ~RevenueFeed() override;

    void setEntries(std::vector<RevenueBoard::Entry> entries);
    // The source of "now" for the rows' times (tests and scenes pin it); the current moment by default.
    void setClock(std::function<Date()> clock);

    // For tests: the rows and whether each is followed by a divider; the empty note's label.
    const std::vector<RevenueFeedRow*>& rows() const { return rows_; }
    std::vector<bool> visibleDividers() const;
    const detail::TokenLabel& emptyNote() const { return *note_; }

private:
    class Rule;
    void rebuild();

    std::vector<RevenueBoard::Entry> entries_;
    std::function<Date()> clock_;
    QVBoxLayout* column_;
    detail::TokenLabel* note_;
    std::vector<RevenueFeedRow*> rows_;
    std::vector<Rule*> rules_;
};

} // namespace tw
