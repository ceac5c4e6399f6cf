// Why a request was sent: the refresh engine passes one of these with every request it records.
#pragma once

#include "Foundation/JSONRawEnum.hpp"
#include "Foundation/RawEnum.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tw {

enum class RefreshReason : uint8_t {
    scheduled, // due accounts the user did not force, and the diagnosis of one account
    manual,    // the user forced a refresh of all accounts
    account,   // one account on the user's request
    window,    // figures that depend on the spend window, after it changed
    probe,     // the connection test of a key
};

namespace detail {

template <> struct RawCases<RefreshReason> {
    static constexpr std::string_view typeName = "RefreshReason";
    struct Row {
        RefreshReason value;
        std::string_view raw;
    };
    static constexpr std::array<Row, 5> rows{{
        {RefreshReason::scheduled, "scheduled"},
        {RefreshReason::manual, "manual"},
        {RefreshReason::account, "account"},
        {RefreshReason::window, "window"},
        {RefreshReason::probe, "probe"},
    }};
    static_assert(isWellFormedRawTable(rows));
};

} // namespace detail

} // namespace tw
