// What the tray shows for the accounts: whether one item per account or one merged item, the key
// that says when the items must be made again, each item's text, symbol, tint and tooltip. Colours
// are named, not drawn: the tray controller maps them to the palette.
#pragma once

#include "Config/DisplaySettings.hpp"
#include "Foundation/Calendar.hpp"
#include "Foundation/Date.hpp"
#include "Support/Model/AccountState.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {

enum class StatusTint : uint8_t { none, orange, red };

// What a square tray slot shows beside the symbol: a figure of a few characters ("42%" for a share
// in percent, "$18", "$4.2k", "62k", a registrar's days to its next expiry) and, for a pool, the
// share of it used, which the slot draws as a gauge. Money keeps its currency sign and percentages
// their "%", so an amount and a share never read alike.
struct StatusFigure {
    std::string text;
    std::optional<double> share; // 0...1

    bool empty() const { return text.empty() && !share; }
    bool operator==(const StatusFigure&) const = default;
};

struct StatusItemPresentation {
    // The symbol of the merged item when nothing better is known.
    static constexpr std::string_view defaultGauge = "gauge.with.dots.needle.33percent";
    // Appended to the text of an account whose reading is stale.
    static constexpr std::string_view staleDot = "\u00B7";

    // Merge flag, style, label flag and the enabled accounts' ids in order, joined by "|": a change
    // to any of them changes the set of items.
    static std::string layoutKey(const DisplaySettings& display, const std::vector<AccountState>& menuBarStates);
    // One merged item when asked for, and always when no account is enabled.
    static bool isMerged(const DisplaySettings& display, const std::vector<AccountState>& menuBarStates);

    // An account item's text: its status text, with the stale dot when it is stale and not empty.
    static std::string accountText(const AccountState& state, const DisplaySettings& display, bool isStale);

    // The merged item's text: the leader's status text and, when asked, "+" and the number of the others.
    static std::string mergedTitle(const std::optional<AccountState>& leader, std::size_t accountCount,
                                   const DisplaySettings& display);
    // The merged item's symbol; empty means the text alone.
    static std::string mergedSymbol(DisplaySettings::MergedIcon icon, const std::optional<AccountState>& leader,
                                    bool hasText);

    static StatusTint tint(const AccountState& state);
    static StatusTint tintIfEnabled(const DisplaySettings& display, const std::optional<AccountState>& state);

    // The slot's figure for an account in `style`: nothing for the icon-only style or without a reading.
    static StatusFigure figure(const AccountState& state, DisplaySettings::StatusItemStyle style, Date now,
                               const Calendar& calendar);
    // A count in at most three digits with its thousands letter: "412", "62k", "3M". Money (a
    // non-empty `currencySign`) keeps the sign in front: "$18", "$412", "$4.2k", "$62k", "-$3".
    static std::string shortAmount(double value, std::string_view currencySign);

    // Who the item stands for: the account's label, and the provider's name after it in parentheses
    // where the label is not that name already ("Stripe", "Shop (Stripe)").
    static std::string accountName(const AccountState& state);
    // What the tooltip says of the account after its name: the share used, the amount left and the
    // next reset that apply, else a summary's figure ("$412 today", "€1,100 in 30 days"); without
    // a reading its error or "not fetched yet". Empty when nothing applies.
    static std::string tooltipDetail(const AccountState& state, Date now);
    // "Stripe — $412 today": the name, and the detail after a dash where there is one.
    static std::string tooltip(const AccountState& state, Date now);
    // Every account's tooltip, one per line; empty without accounts.
    static std::string tooltip(const std::vector<AccountState>& menuBarStates, Date now);

    // A tooltip as hosts with a title show it: the name on top, the detail beneath.
    struct TrayTooltip {
        std::string title;
        std::string body;

        // "title — body", either alone where the other is empty.
        std::string oneLine() const;
        // The title on the first line, the body beneath it.
        std::string lines() const;

        bool operator==(const TrayTooltip&) const = default;
    };
    static TrayTooltip trayTooltip(const AccountState& state, Date now);
    // The merged item's: the application's name over every account's line.
    static TrayTooltip trayTooltip(const std::vector<AccountState>& menuBarStates, Date now);

    // The text a host that shows labels puts beside the icon: the account's name, cut short, and
    // the item's figure ("Stripe $412"); the name alone without a figure.
    static std::string trayLabel(const AccountState& state, std::string_view figure);
    // The first letter of `name`, upper-cased.
    static std::string monogram(std::string_view name);
    // The letter that tells the provider's item apart where its symbol does not: for a provider
    // without a symbol, and for one whose symbol, or one that reads alike, other providers of the
    // manifest share (the registrars' globe, the code brackets); letters differ within a share.
    // Empty where the symbol is the provider's own.
    static std::string markLetter(const ProviderDescriptorSummary& descriptor);
};

// A rectangle on screen, in device-independent pixels.
struct ContextMenuRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where the item's menu opens: 4 px below the item, aligned with its left edge, where the item's
// place is known (above it when a tray along the bottom leaves no room below); else at the pointer.
struct ContextMenuPlacement {
    static std::pair<int, int> origin(const std::optional<ContextMenuRect>& item, int pointerX, int pointerY,
                                      int menuHeight, const ContextMenuRect& screen);
};

// Where the tray image's parts go, in device-independent pixels from the top left: the symbol at the
// left edge, centred; the text 3 px after it with its capitals centred on the image's middle.
struct StatusImageLayout {
    static constexpr double height = 22;
    static constexpr double gap = 3;
    static constexpr double symbolPointSize = 13;
    static constexpr double fontPixelSize = 11.5;

    double width = 0;
    double symbolY = 0;
    double textX = 0;
    double baselineY = 0;

    bool operator==(const StatusImageLayout&) const = default;

    // `textWidth` absent for no text; a symbol size of 0 for the text alone.
    static StatusImageLayout make(double symbolWidth, double symbolHeight, std::optional<double> textWidth,
                                  double capHeight);
};

} // namespace tw
