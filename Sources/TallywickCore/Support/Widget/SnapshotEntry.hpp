// What one placed widget asks to show and the one entry every widget draws: the snapshot it read
// (or the built-in preview) together with the choice its settings made.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/UUID.hpp"
#include "Support/Widget/WidgetSnapshot.hpp"

#include <optional>
#include <string>

namespace tw {

// The empty selection (all three absent) means nothing was chosen: the views fall back to the
// snapshot's default account or to all accounts.
struct Selection {
    std::optional<UUID> accountID;
    std::optional<std::string> metricID;
    std::optional<std::string> tag;

    bool operator==(const Selection&) const = default;
    bool isEmpty() const { return !accountID && !metricID && !tag; }
};

struct SnapshotEntry {
    Date date;
    WidgetSnapshot snapshot;
    Selection selection;

    bool operator==(const SnapshotEntry&) const = default;
};

} // namespace tw
