// The domain board's decisions without Qt: the problem rows, whether the filter field and the
// registrar names show, and for a query the due, later and acknowledged lists with their titles and
// the no-match text. Days left are worked out once per board, so a keystroke only filters.
#pragma once

#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Foundation/UUID.hpp"
#include "Support/Model/DomainBoard.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::detail {

class DomainsBoardModel {
public:
    // The board shows the filter field from this many domains, acknowledged ones included.
    static constexpr size_t filterFieldThreshold = 9;

    DomainsBoardModel(DomainBoard board, Date now, const Calendar& calendar = Calendar::tallywick());

    const DomainBoard& board() const { return board_; }
    Date now() const { return now_; }

    // One registrar account whose domains could not be read, or whose last refresh failed while
    // its earlier list still shows; "Fix" only when the user has to act. An account that has simply
    // not been read yet is no failure and carries no error mark.
    struct Problem {
        UUID accountID;
        std::string text;
        bool showsFix = false;
        bool isFailure = true;
        bool operator==(const Problem&) const = default;
    };
    // Accounts without a list first, then failing accounts that still list domains, each in the
    // board's order.
    const std::vector<Problem>& problems() const { return problems_; }

    bool showsFilterField() const;
    // True when the unacknowledged domains come from more than one account; the same for every list.
    bool showsRegistrar() const { return showsRegistrar_; }

    // A row of a list: the entry (owned by the board) and its days left today.
    struct Row {
        const DomainBoard::Entry* entry = nullptr;
        std::optional<int64_t> daysLeft;
    };

    struct Lists {
        std::vector<Row> due;
        std::vector<Row> later;
        std::vector<Row> acknowledged;
        std::string laterTitle;
        // The acknowledged list unfolds while the user asked for it or while a query is typed.
        bool acknowledgedOpen = false;
        std::optional<std::string> noMatchText;
    };
    // The lists for `query` as typed and the user's fold choice.
    Lists lists(std::string_view query, bool showsAcknowledged) const;

    // The query the lists filter by: spaces and tabs trimmed at both ends, lower-cased.
    static std::string processedQuery(std::string_view query);
    static std::string dueTitle();
    static std::string acknowledgedTitle(size_t count);
    static std::string noMatchText(std::string_view query);
    // Days left of each entry, in order. Neighbouring entries mostly expire on the same day, so the
    // calendar is asked once per day met rather than once per entry.
    static std::vector<std::optional<int64_t>> daysLeft(const std::vector<DomainBoard::Entry>& entries, Date now,
                                                        const Calendar& calendar);

private:
    std::vector<Row> filtered(const std::vector<DomainBoard::Entry>& entries,
                              const std::vector<std::optional<int64_t>>& days, const std::vector<uint32_t>& registrars,
                              const std::string& query, const std::vector<bool>& registrarMatches) const;

    DomainBoard board_;
    Date now_;
    std::vector<Problem> problems_;
    bool showsRegistrar_ = false;
    // Parallel to the board's entries and acknowledged entries: days left, and the index of the
    // entry's registrar label in `registrarLabels_` (lower-cased once, not per keystroke).
    std::vector<std::optional<int64_t>> entryDays_;
    std::vector<std::optional<int64_t>> acknowledgedDays_;
    std::vector<uint32_t> entryRegistrars_;
    std::vector<uint32_t> acknowledgedRegistrars_;
    std::vector<std::string> registrarLabels_;
};

} // namespace tw::detail
