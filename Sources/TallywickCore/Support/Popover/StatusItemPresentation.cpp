// The tray items' layout key, texts, symbols, tints and tooltips.
#include "Support/Popover/StatusItemPresentation.hpp"

#include "Foundation/NumberText.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/RawEnum.hpp"
#include "Foundation/Text.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Support/Model/Formatting.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace tw {

namespace {

// Turns account states and display settings into what the tray shows: figure, symbol, tint,
// tooltip and mark letter. Money and counts pass through shortAmount and compactWhole, which round
// first and pick the unit afterwards. A tooltip grows from accountName and tooltipDetail into a
// title and body, which are then joined on one line or two, and the merged item stacks those
// lines. Nothing is kept between calls except the table of mark letters, built once from the
// provider manifest.
std::string_view boolText(bool value) {
    return value ? "true" : "false";
}

// Share of the limit used, 0...100; absent without a limit above 0.
std::optional<double> usedPercent(const AccountState& state) {
    if (!state.snapshot) {
        return std::nullopt;
    }
    return state.snapshot->usedPercent();
}

// A whole number, or thousands and millions with their letter, kept to three digits.
std::string compactWhole(double value) {
    const double magnitude = std::abs(value);
    // A value that rounds to zero loses its minus, so -0.4 reads "0" and not "-0".
    const std::string sign = value < 0 && roundHalfAwayInt64(magnitude) != 0 ? "-" : "";
    // The rounded value is tested, not the raw one: 999.6 rounds to 1000, goes on to the letters
    // and reads "1k" instead of "1000".
    if (roundHalfAwayInt64(magnitude) < 1000) {
        return sign + NumberText::integer(roundHalfAwayInt64(magnitude));
    }
    const char* letters[] = {"k", "M", "B"};
    double scaled = magnitude;
    for (const char* letter : letters) {
        scaled /= 1000;
        // The same test at each step carries a rounding up into the next letter: 999,600 would be
        // 1000k, so it reads "1M".
        if (roundHalfAwayInt64(scaled) < 1000) {
            return sign + NumberText::integer(roundHalfAwayInt64(scaled)) + letter;
        }
    }
    // Reached from 999.5 billion upwards, where the letters run out; the text stays at this
    // ceiling.
    return sign + "999B";
}

// Days to the registrar's next expiry that has not passed yet.
std::optional<int64_t> nextExpiryDays(const UsageSnapshot& snapshot, Date now, const Calendar& calendar) {
    if (!snapshot.domains) {
        return std::nullopt;
    }
    std::optional<int64_t> soonest;
    for (const DomainRecord& domain : *snapshot.domains) {
        const std::optional<int64_t> days = domain.daysLeft(now, calendar);
        // Zero days still counts, and a domain without a day count is passed over.
        if (days && *days >= 0 && (!soonest || *days < *soonest)) {
            soonest = days;
        }
    }
    return soonest;
}

// The sign a tray figure puts before money of `currencyCode`: its own symbol, none where it has
// only its code (which would leave no room for the digits).
std::string currencySign(std::string_view currencyCode) {
    const std::string symbol = Formatting::symbol(currencyCode);
    return symbol.find(' ') == std::string::npos ? symbol : std::string();
}

} // namespace

// Rounds like compactWhole but keeps one decimal between one and ten thousand, and puts the minus
// before the currency sign, as in "-$5". Without a sign the decimal is not used, so 1,540 reads
// "2k" there and "$1.5k" with a dollar sign.
std::string StatusItemPresentation::shortAmount(double value, std::string_view currencySign) {
    if (currencySign.empty()) {
        return compactWhole(value);
    }
    const double magnitude = std::abs(value);
    const int64_t whole = roundHalfAwayInt64(magnitude);
    std::string digits;
    if (whole < 1000) {
        // Counts in hundreds: 1,540 gives 15 and "1.5k", 1,020 gives 10 and "1k". From 9,950 the
        // count reaches 100, and compactWhole takes over with "10k".
        digits = NumberText::integer(whole);
    } else if (const int64_t tenths = roundHalfAwayInt64(magnitude / 100); tenths < 100) {
        // Between one and ten thousand a tenth still fits and tells $1.5k from $1k.
        digits = NumberText::integer(tenths / 10);
        if (tenths % 10 != 0) {
            digits += '.';
            digits += static_cast<char>('0' + tenths % 10);
        }
        digits += 'k';
    } else {
        // Gets the magnitude, not the value, because the minus is added once at the end.
        digits = compactWhole(magnitude);
    }
    // The test on the rounded amount keeps "-$0" from appearing.
    return (value < 0 && whole != 0 ? "-" : "") + std::string(currencySign) + digits;
}

// Fills the share and the text separately. The text comes from the first source that exists: the
// percentage if the style asks for it, the amount left, the spend reading, then the days to the
// next domain expiry. With none of them the text stays empty.
StatusFigure StatusItemPresentation::figure(const AccountState& state, DisplaySettings::StatusItemStyle style, Date now,
                                            const Calendar& calendar) {
    using Style = DisplaySettings::StatusItemStyle;
    if (style == Style::iconOnly || !state.snapshot) {
        return {};
    }
    const UsageSnapshot& s = *state.snapshot;
    StatusFigure figure;
    const std::optional<double> percent = s.usedPercent();
    if (percent) {
        // Set before the style is looked at, so a text style carries the share as well; 25 percent
        // becomes 0.25.
        figure.share = *percent / 100;
    }
    if (style == Style::bar) {
        return figure;
    }
    const std::optional<double> left = s.remainingValue();
    // The percentage style without a usable limit has no percentage, and falls through to the
    // amounts below.
    if (percent && style == Style::percentage) {
        figure.text = NumberText::integer(roundHalfAwayInt64(*percent)) + "%";
    } else if (left) {
        // Only the usd unit gets a sign. A percent quota goes in as a bare number and has its "%"
        // added afterwards.
        figure.text = shortAmount(*left, s.unit == UsageUnit::usd ? "$" : "");
        if (s.unit == UsageUnit::percent) {
            figure.text += '%';
        }
    } else if (s.spendSummary) {
        // Today's figure where the service gives one, else the window's: a report without days
        // must not read as a day with no sales.
        const SpendSummary& spend = *s.spendSummary;
        figure.text = shortAmount(spend.reading(now, calendar).value,
                                  spend.unit == UsageUnit::usd ? currencySign(spend.currencyCode) : "");
    } else if (const std::optional<int64_t> days = nextExpiryDays(s, now, calendar)) {
        figure.text = compactWhole(static_cast<double>(*days));
    }
    return figure;
}

// Joins the three settings and the account ids into one text, so two layouts can be compared as
// strings. The ids keep the order of the states, so moving an account changes the key just as
// adding one does.
std::string StatusItemPresentation::layoutKey(const DisplaySettings& display,
                                              const std::vector<AccountState>& menuBarStates) {
    std::string ids;
    for (const AccountState& state : menuBarStates) {
        if (!ids.empty()) {
            ids += ',';
        }
        ids += state.id().uuidString();
    }
    std::string key;
    key += boolText(display.mergeIcons);
    key += '|';
    key += rawValue(display.statusItemStyle);
    key += '|';
    key += boolText(display.showLabels);
    key += '|';
    key += ids;
    return key;
}

// With no accounts there is nothing to split into separate items, so the answer is merged whatever
// the setting says.
bool StatusItemPresentation::isMerged(const DisplaySettings& display, const std::vector<AccountState>& menuBarStates) {
    return display.mergeIcons || menuBarStates.empty();
}

std::string StatusItemPresentation::accountText(const AccountState& state, const DisplaySettings& display,
                                                bool isStale) {
    std::string text = state.statusText(display.statusItemStyle, display.showLabels);
    // An empty text stays empty, so a symbol standing alone gets no dot beside it.
    if (isStale && !text.empty()) {
        text += staleDot;
    }
    return text;
}

std::string StatusItemPresentation::mergedTitle(const std::optional<AccountState>& leader, std::size_t accountCount,
                                                const DisplaySettings& display) {
    if (!leader) {
        return {};
    }
    std::string text = leader->statusText(display.statusItemStyle, display.showLabels);
    // The leader is not counted again: three accounts add "+2", with a space before it only when
    // the leader has text of its own.
    if (accountCount > 1 && display.mergedShowsCount) {
        if (!text.empty()) {
            text += ' ';
        }
        text += '+';
        text += std::to_string(accountCount - 1);
    }
    return text;
}

std::string StatusItemPresentation::mergedSymbol(DisplaySettings::MergedIcon icon,
                                                 const std::optional<AccountState>& leader, bool hasText) {
    using Icon = DisplaySettings::MergedIcon;
    switch (icon) {
    case Icon::leader:
        return leader ? leader->statusSymbolName() : std::string(defaultGauge);
    case Icon::app:
        return "line.3.horizontal.decrease";
    case Icon::severity: {
        // A needed action outranks the gauge, even when the leader still has a percentage.
        if (leader && leader->needsUserAction) {
            return "exclamationmark.triangle.fill";
        }
        const std::optional<double> p = leader ? usedPercent(*leader) : std::nullopt;
        if (!p) {
            return std::string(defaultGauge);
        }
        // The cuts lie about half way between neighbouring needles, so the nearest one shows: 41.9
        // still gives the 33 needle and 42 gives the 50 one.
        if (*p < 17) {
            return "gauge.with.dots.needle.0percent";
        }
        if (*p < 42) {
            return "gauge.with.dots.needle.33percent";
        }
        if (*p < 59) {
            return "gauge.with.dots.needle.50percent";
        }
        if (*p < 84) {
            return "gauge.with.dots.needle.67percent";
        }
        return "gauge.with.dots.needle.100percent";
    }
    case Icon::none:
        // The symbol is left out only when there is text, so the item does not end up blank.
        return hasText ? std::string() : std::string(defaultGauge);
    }
    return std::string(defaultGauge);
}

// The share of the limit decides once there is a snapshot; needsUserAction is looked at only while
// there is none.
StatusTint StatusItemPresentation::tint(const AccountState& state) {
    if (!state.snapshot) {
        return state.needsUserAction ? StatusTint::red : StatusTint::none;
    }
    const std::optional<double> p = usedPercent(state);
    if (!p) {
        return StatusTint::none;
    }
    // The higher bound has to be tested first, since a share of 96 meets both.
    if (*p >= 95) {
        return StatusTint::red;
    }
    if (*p >= 75) {
        return StatusTint::orange;
    }
    return StatusTint::none;
}

// Adds the setting and the missing account to tint's rule; either one gives no tint.
StatusTint StatusItemPresentation::tintIfEnabled(const DisplaySettings& display,
                                                 const std::optional<AccountState>& state) {
    if (!display.colorBySeverity || !state) {
        return StatusTint::none;
    }
    return tint(*state);
}

// Uses the trimmed label, adding the provider in brackets unless the label already names it in any
// letter case: "Work" becomes "Work (Claude Code)", while "my claude code" stays as it is.
std::string StatusItemPresentation::accountName(const AccountState& state) {
    const std::string label = Text::trimmed(state.account.label);
    const std::string& provider = state.descriptor.displayName;
    if (label.empty()) {
        return provider;
    }
    if (provider.empty() || Text::localizedCaseInsensitiveContains(label, provider)) {
        return label;
    }
    return label + " (" + provider + ")";
}

// Collects the used share, the amount left and the reset time, whichever exist, and joins them
// with commas. Without a snapshot the error message stands in, or a fixed text when there is no
// error.
std::string StatusItemPresentation::tooltipDetail(const AccountState& state, Date now) {
    if (!state.snapshot) {
        return state.errorMessage.value_or("not fetched yet");
    }
    const UsageSnapshot& snapshot = *state.snapshot;
    std::vector<std::string> parts;
    if (const std::optional<double> p = snapshot.usedPercent()) {
        // Cut, not rounded: 99.6 reads "99% used", so 100 appears only when the whole limit is
        // gone. The share lies within 0 to 100, so the cast to int cannot overflow.
        parts.push_back(std::to_string(static_cast<int>(std::trunc(*p))) + "% used");
    }
    std::optional<double> left = snapshot.remaining;
    if (!left && snapshot.limit) {
        // Worked out only where the provider reports nothing left; use above the limit gives 0,
        // while a reported negative passes through unchanged.
        left = std::max(*snapshot.limit - snapshot.used, 0.0);
    }
    if (left) {
        parts.push_back(Formatting::amount(*left, snapshot.unit) + " left");
    }
    if (snapshot.resetsAt) {
        parts.push_back("resets " + Formatting::relative(*snapshot.resetsAt, now));
    }
    // The spend reading and, after it, the domain expiry are substitutes: they appear only when no
    // earlier part was added.
    if (parts.empty() && snapshot.spendSummary) {
        parts.push_back(Formatting::readingText(*snapshot.spendSummary, now));
    }
    if (parts.empty()) {
        if (const std::optional<int64_t> days = nextExpiryDays(snapshot, now, Calendar::tallywick())) {
            parts.push_back("next expiry in " + NumberText::integer(*days) + (*days == 1 ? " day" : " days"));
        }
    }
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += parts[i];
    }
    return text;
}

// With one half empty the other stands alone without a separator; joining the two then gives just
// the half that has text.
std::string StatusItemPresentation::TrayTooltip::oneLine() const {
    if (body.empty() || title.empty()) {
        return title + body;
    }
    return title + " \u2014 " + body;
}

// Follows the same rule as oneLine, with a line break as the separator.
std::string StatusItemPresentation::TrayTooltip::lines() const {
    if (body.empty() || title.empty()) {
        return title + body;
    }
    return title + "\n" + body;
}

std::string StatusItemPresentation::tooltip(const AccountState& state, Date now) {
    return trayTooltip(state, now).oneLine();
}

// Gives each account its own line, in the order of the states; an empty list gives an empty text.
std::string StatusItemPresentation::tooltip(const std::vector<AccountState>& menuBarStates, Date now) {
    std::string text;
    for (std::size_t i = 0; i < menuBarStates.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += tooltip(menuBarStates[i], now);
    }
    return text;
}

StatusItemPresentation::TrayTooltip StatusItemPresentation::trayTooltip(const AccountState& state, Date now) {
    return {accountName(state), tooltipDetail(state, now)};
}

// The body may hold several lines, one for each account. Without accounts it is empty, and the
// title is then all that oneLine and lines give.
StatusItemPresentation::TrayTooltip StatusItemPresentation::trayTooltip(const std::vector<AccountState>& menuBarStates,
                                                                        Date now) {
    return {"Tallywick", tooltip(menuBarStates, now)};
}

// Falls back to the provider's name when the label is blank. The figure follows after a space, or
// stands alone if no name is left.
std::string StatusItemPresentation::trayLabel(const AccountState& state, std::string_view figure) {
    const std::string label = Text::trimmed(state.account.label);
    std::string text = AccountState::shortLabel(label.empty() ? state.descriptor.displayName : label, 12);
    if (!figure.empty()) {
        if (!text.empty()) {
            text += ' ';
        }
        text += figure;
    }
    return text;
}

// Trims first so that a leading blank is not taken for the letter.
std::string StatusItemPresentation::monogram(std::string_view name) {
    return Text::uppercased(Text::firstCharacter(Text::trimmed(name)));
}

// Tells apart providers whose tray symbols look the same. No symbol gives the name's first letter,
// a symbol no other provider shares gives an empty text, and a shared one gives the letter the
// table assigned.
std::string StatusItemPresentation::markLetter(const ProviderDescriptorSummary& descriptor) {
    // Symbols that read alike at the tray's size count as one: both of these are code brackets.
    const auto look = [](std::string_view symbol) -> std::string_view {
        return symbol == "curlybraces" ? "chevron.left.forwardslash.chevron.right" : symbol;
    };
    // For each look two or more providers of the manifest share, each provider's letter: its first
    // one, or where a provider before it has that, the first of its other capitals, initials of its
    // other words and consonants that none before it has ("ChatGPT Codex" after "Claude Code": G).
    static const std::map<std::string, std::map<std::string, std::string>, std::less<>> shared = [&look] {
        // Runs once, on the first call. The names under each look keep the manifest's order, which
        // settles who chooses first, so reordering the manifest can change letters.
        std::map<std::string, std::vector<std::string>, std::less<>> byLook;
        for (const ProviderDescriptor& provider : ProviderManifest::all()) {
            if (!provider.symbolName.empty()) {
                byLook[std::string(look(provider.symbolName))].push_back(provider.displayName);
            }
        }
        std::map<std::string, std::map<std::string, std::string>, std::less<>> letters;
        for (const auto& [key, names] : byLook) {
            if (names.size() < 2) {
                continue;
            }
            // Starts afresh for each look, so the same letter may serve in two groups whose
            // symbols already differ.
            std::vector<std::string> taken;
            for (const std::string& name : names) {
                // The order of this list is the order of preference. Repeats in it do no harm,
                // because the search below skips whatever is taken.
                std::vector<std::string> choices{monogram(name)};
                for (std::size_t i = 1; i < name.size(); ++i) {
                    if (name[i] >= 'A' && name[i] <= 'Z') {
                        choices.push_back(std::string(1, name[i]));
                    }
                }
                for (std::size_t space = name.find(' '); space != std::string::npos;
                     space = name.find(' ', space + 1)) {
                    // Also covers words that start in lower case, which the search for capitals
                    // passes over.
                    choices.push_back(monogram(std::string_view(name).substr(space + 1)));
                }
                for (std::size_t i = 1; i < name.size(); ++i) {
                    const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
                    // Brings ASCII capitals to lower case first so that one test covers both;
                    // vowels are left out, and so are digits and bytes beyond ASCII.
                    if (c >= 'a' && c <= 'z' && std::string_view("aeiou").find(c) == std::string_view::npos) {
                        choices.push_back(std::string(1, static_cast<char>(c - 'a' + 'A')));
                    }
                }
                const auto free = std::find_if(choices.begin(), choices.end(), [&taken](const std::string& letter) {
                    return !letter.empty() && std::find(taken.begin(), taken.end(), letter) == taken.end();
                });
                // When every choice is taken the first one is used again, so letters in a crowded
                // group can repeat.
                letters[key][name] = free != choices.end() ? *free : choices.front();
                taken.push_back(letters[key][name]);
            }
        }
        return letters;
    }();
    if (descriptor.symbolName.empty()) {
        return monogram(descriptor.displayName);
    }
    const auto group = shared.find(look(descriptor.symbolName));
    if (group == shared.end()) {
        return {};
    }
    const auto own = group->second.find(descriptor.displayName);
    // A provider that shares the look but whose name is not in the table still gets its first
    // letter.
    return own != group->second.end() ? own->second : monogram(descriptor.displayName);
}

// Prefers the place below the item and goes above it when the menu would pass the screen's bottom.
// Without usable item geometry the pointer's position is returned as it is, with no check against
// the screen.
std::pair<int, int> ContextMenuPlacement::origin(const std::optional<ContextMenuRect>& item, int pointerX, int pointerY,
                                                 int menuHeight, const ContextMenuRect& screen) {
    if (!item || item->width <= 0 || item->height <= 0) {
        return {pointerX, pointerY};
    }
    constexpr int gap = 4;
    const int below = item->y + item->height + gap;
    if (below + menuHeight <= screen.y + screen.height) {
        return {item->x, below};
    }
    // On a screen from 0 to 1080, an item at 1050 and 24 high puts "below" at 1078; a menu of 200
    // does not fit, so it opens at 1050 - 4 - 200 = 846. The maximum keeps its top on the screen
    // when there is too little room above.
    return {item->x, std::max(screen.y, item->y - gap - menuHeight)};
}

StatusImageLayout StatusImageLayout::make(double symbolWidth, double symbolHeight, std::optional<double> textWidth,
                                          double capHeight) {
    // Halves round away from zero, so a 13 px symbol sits 5 px down rather than 4.
    const auto rounded = [](double value) { return std::round(value); };
    StatusImageLayout layout;
    // The text's width is rounded up by itself before the sum is, so a fraction of a pixel does
    // not cut off the last glyph.
    layout.width = std::ceil(symbolWidth + (textWidth ? std::ceil(*textWidth) + gap : 0));
    layout.symbolY = rounded((height - symbolHeight) / 2);
    // Without a symbol the text starts at the left edge, with no gap before it.
    layout.textX = symbolWidth > 0 ? symbolWidth + gap : 0;
    // Centres the capitals, not the whole line box: their top lies at (height - capHeight) / 2,
    // and the baseline is one cap height lower.
    layout.baselineY = rounded((height + capHeight) / 2);
    return layout;
}

} // namespace tw
