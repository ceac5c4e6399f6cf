// The five kinds of desktop widget: identity, names, which settings each offers and the sizes it
// can be placed in, plus the three sizes themselves.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace tw {

enum class WidgetFamily { small, medium, large };

// The settings a kind offers: none, a tag, an account or one figure.
enum class WidgetConfiguration { none, tag, account, figure };

struct WidgetKind {
    enum class Id { ledger, account, trend, metric, balances };

    Id id;
    std::string_view kind;
    std::string_view displayName;
    std::string_view description;
    WidgetConfiguration configuration;
    std::vector<WidgetFamily> families;

    bool supports(WidgetFamily family) const;

    // In the order the gallery lists them.
    static const std::vector<WidgetKind>& all();
    static const WidgetKind& of(Id id);
    static std::optional<Id> fromKindString(std::string_view kind);

    // "small", "medium", "large".
    static std::string_view familyName(WidgetFamily family);
    static std::optional<WidgetFamily> familyFromName(std::string_view name);
    // The tile's size in device-independent pixels.
    static std::array<int, 2> size(WidgetFamily family);
};

} // namespace tw
