// Domain board lists.
#include "Features/DomainsView/DomainsBoardModel.hpp"

#include "Foundation/Text.hpp"

#include <map>
#include <set>

namespace tw::detail {
namespace {

// Prepares a board once and then answers each query from the prepared data. The constructor builds
// the problem rows, the days left and a table of lower-cased registrar labels, with index vectors
// running parallel to the board's entries. For each query, lists() first decides which labels
// match, then filters both entry lists by position and splits the open ones into due and later. An
// account without an error message reads as not loaded yet.
std::string problemText(const AccountState& state) {
    return state.account.label + ": " + state.errorMessage.value_or("not loaded yet");
}

} // namespace

std::vector<std::optional<int64_t>> DomainsBoardModel::daysLeft(const std::vector<DomainBoard::Entry>& entries,
                                                                Date now, const Calendar& calendar) {
    std::vector<std::optional<int64_t>> days;
    days.reserve(entries.size());
    std::optional<DateInterval> day;
    int64_t dayValue = 0;
    for (const auto& entry : entries) {
        const auto& expiry = entry.domain.expiresAt;
        if (!expiry) {
            days.emplace_back();
            continue;
        }
        // The last day worked out serves as a one-item cache. Its end is exclusive, so an expiry
        // at exactly the next midnight is counted anew, while two expiries at 09:00 and 17:00 of
        // one day share a value.
        if (day && day->start <= *expiry && *expiry < day->end()) {
            days.emplace_back(dayValue);
            continue;
        }
        const auto value = entry.domain.daysLeft(now, calendar);
        days.push_back(value);
        // Dropping the old interval first keeps dayValue from being paired with a day it was not
        // worked out for.
        day.reset();
        if (value) {
            day = calendar.dateInterval(Calendar::Component::day, *expiry);
            dayValue = *value;
        }
    }
    return days;
}

DomainsBoardModel::DomainsBoardModel(DomainBoard board, Date now, const Calendar& calendar)
    : board_(std::move(board))
    , now_(now) {
    for (const auto* list : {&board_.unavailable, &board_.failing}) {
        for (const AccountState& state : *list) {
            problems_.push_back(
                {state.id(), problemText(state), state.needsUserAction, state.errorMessage.has_value()});
        }
    }

    std::set<UUID> accounts;
    // Two different accounts settle the question, so the scan stops there. Acknowledged entries
    // are not looked at.
    for (const auto& entry : board_.entries) {
        accounts.insert(entry.accountID);
        if (accounts.size() > 1) {
            break;
        }
    }
    showsRegistrar_ = accounts.size() > 1;

    entryDays_ = daysLeft(board_.entries, now, calendar);
    acknowledgedDays_ = daysLeft(board_.acknowledged, now, calendar);

    std::map<std::string, uint32_t, std::less<>> labels;
    const auto index = [&](const DomainBoard::Entry& entry) {
        // The size before the insertion is the index the new label will get. With two labels
        // stored, a third gets 2, and meeting it again returns 2 without growing the table. Open
        // and acknowledged entries share these indices.
        auto [it, added] = labels.try_emplace(entry.registrar, static_cast<uint32_t>(registrarLabels_.size()));
        if (added) {
            registrarLabels_.push_back(Text::lowercased(entry.registrar));
        }
        return it->second;
    };
    entryRegistrars_.reserve(board_.entries.size());
    for (const auto& entry : board_.entries) {
        entryRegistrars_.push_back(index(entry));
    }
    acknowledgedRegistrars_.reserve(board_.acknowledged.size());
    for (const auto& entry : board_.acknowledged) {
        acknowledgedRegistrars_.push_back(index(entry));
    }
}

bool DomainsBoardModel::showsFilterField() const {
    // Reaching the threshold is enough: 6 open and 3 acknowledged domains make 9 and show the
    // field.
    return board_.entries.size() + board_.acknowledged.size() >= filterFieldThreshold;
}

std::string DomainsBoardModel::processedQuery(std::string_view query) {
    return Text::lowercased(Text::trimmedWhitespaces(query));
}

std::string DomainsBoardModel::dueTitle() {
    return "Due within " + std::to_string(DomainBoard::dueDays) + " days";
}

std::string DomainsBoardModel::acknowledgedTitle(size_t count) {
    return "Acknowledged (" + std::to_string(count) + ")";
}

std::string DomainsBoardModel::noMatchText(std::string_view query) {
    return "No domain matches \u201C" + std::string(query) + "\u201D.";
}

std::vector<DomainsBoardModel::Row> DomainsBoardModel::filtered(const std::vector<DomainBoard::Entry>& entries,
                                                                const std::vector<std::optional<int64_t>>& days,
                                                                const std::vector<uint32_t>& registrars,
                                                                const std::string& query,
                                                                const std::vector<bool>& registrarMatches) const {
    std::vector<Row> rows;
    rows.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        // Domain names are compared as the registrar stored them; only the label is lower-cased.
        if (query.empty() || registrarMatches[registrars[i]] ||
            entries[i].domain.name.find(query) != std::string::npos) {
            // The row points into the board held by this model, so it must not outlive the model.
            // Entry, days and registrar are matched by position alone, which is why the vectors
            // must keep the board's order and length.
            rows.push_back({&entries[i], days[i]});
        }
    }
    return rows;
}

DomainsBoardModel::Lists DomainsBoardModel::lists(std::string_view query, bool showsAcknowledged) const {
    const std::string processed = processedQuery(query);
    // One verdict per label spares a text search per entry. For an empty query they all stay
    // false, which does no harm because filtered() then accepts each entry before looking at them.
    std::vector<bool> registrarMatches(registrarLabels_.size(), false);
    if (!processed.empty()) {
        for (size_t i = 0; i < registrarLabels_.size(); ++i) {
            registrarMatches[i] = registrarLabels_[i].find(processed) != std::string::npos;
        }
    }

    Lists lists;
    // Exactly dueDays left still counts as due, and so does a negative figure for an expired
    // domain. An entry without days goes to later. Both lists keep the board's order.
    for (const Row& row : filtered(board_.entries, entryDays_, entryRegistrars_, processed, registrarMatches)) {
        (row.daysLeft && *row.daysLeft <= DomainBoard::dueDays ? lists.due : lists.later).push_back(row);
    }
    lists.acknowledged =
        filtered(board_.acknowledged, acknowledgedDays_, acknowledgedRegistrars_, processed, registrarMatches);
    lists.laterTitle = lists.due.empty() ? "Nothing due in the next " + std::to_string(DomainBoard::dueDays) + " days"
                                         : std::string("Later");
    // A typed query, even one of spaces only, shows what it finds among acknowledged domains too.
    lists.acknowledgedOpen = showsAcknowledged || !query.empty();
    if (lists.acknowledged.empty() && lists.due.empty() && lists.later.empty() && !query.empty()) {
        lists.noMatchText = noMatchText(query);
    }
    return lists;
}

} // namespace tw::detail
