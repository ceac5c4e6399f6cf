// The tabs of an account's detail in the popover: the card itself, the live revenue feed, recurring
// revenue and a coding assistant's folders. The raw text is also what TALLYWICK_SNAPSHOT_TAB names.
#pragma once

#include "Foundation/RawEnum.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace tw {

enum class AccountTab : uint8_t { overview, activity, mrr, projects };

namespace detail {

struct AccountTabRow {
    AccountTab value;
    std::string_view raw;
    std::string_view title;
};

template <> struct RawCases<AccountTab> {
    static constexpr std::array<AccountTabRow, 4> rows{{
        {AccountTab::overview, "overview", "Overview"},
        {AccountTab::activity, "activity", "Activity"},
        {AccountTab::mrr, "mrr", "MRR"},
        {AccountTab::projects, "projects", "Projects"},
    }};
    static_assert(isWellFormedRawTable(rows));
};

} // namespace detail

// The text on the tab's segment, shown as it stands (never translated).
constexpr std::string_view title(AccountTab tab) {
    return detail::rawRow(tab).title;
}

} // namespace tw
