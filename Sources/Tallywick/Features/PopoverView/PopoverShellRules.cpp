// The popover shell's rules.
#include "Features/PopoverView/PopoverShellRules.hpp"

#include "Foundation/Text.hpp"
#include "Support/Model/Formatting.hpp"

#include <algorithm>
#include <utility>

namespace tw {

// Works out, from values passed in, what the popover's fixed rows say and how its navigation
// moves; no state is kept between calls and the current time is an argument. The three navigation
// functions return a whole new state for the caller to store. A selection is then looked up in the
// filtered accounts by `detailState`, and that result, not the bare id, decides the header's title
// and Back button, while the tag bar goes by the id itself.
PopoverShellRules::Navigation PopoverShellRules::initial(std::optional<UUID> initialSelection,
                                                         const PopoverStart& start) {
    Navigation navigation;
    navigation.selection = std::move(initialSelection);
    navigation.tab = start.tab.value_or(AccountTab::overview);
    navigation.showsDomains = start.showsDomains;
    return navigation;
}

PopoverShellRules::Navigation PopoverShellRules::navigated(std::optional<UUID> to) {
    Navigation navigation;
    navigation.selection = std::move(to);
    return navigation;
}

PopoverShellRules::Navigation PopoverShellRules::showingDomains(Navigation from) {
    from.showsDomains = true;
    return from;
}

// Returns a copy, so the result stays valid after a temporary `filtered` list is gone.
std::optional<AccountState> PopoverShellRules::detailState(const std::vector<AccountState>& filtered,
                                                           const std::optional<UUID>& selection) {
    if (!selection) {
        return std::nullopt;
    }
    const auto match = std::find_if(filtered.begin(), filtered.end(),
                                    [&](const AccountState& state) { return state.id() == *selection; });
    if (match == filtered.end()) {
        return std::nullopt;
    }
    return *match;
}

bool PopoverShellRules::showsTagBar(bool hasTags, const Navigation& navigation) {
    return hasTags && !navigation.selection && !navigation.showsDomains;
}

// The domain board wins over an open account. A selection without a match arrives as an empty
// `detail`, so the title falls back to the app's name and the badge to the count.
PopoverShellRules::Header PopoverShellRules::header(const Navigation& navigation,
                                                    const std::optional<AccountState>& detail, int64_t count) {
    Header header;
    header.showsBack = navigation.showsDomains || detail.has_value();
    if (navigation.showsDomains) {
        header.title = "Domains";
    } else if (detail) {
        header.title = detail->account.label;
    } else {
        header.title = "Tallywick";
        if (count > 0) {
            header.badge = count;
        }
    }
    return header;
}

std::string PopoverShellRules::bannerText(const AvailableUpdate& update) {
    return "Tallywick " + update.version + " is available";
}

bool PopoverShellRules::offersDownload(const AvailableUpdate& update) {
    const URL& url = update.downloadURL;
    return url.scheme() && Text::asciiLowercased(*url.scheme()) == "https" && url.host() && !url.host()->empty();
}

std::optional<PopoverShellRules::EmptyState>
PopoverShellRules::emptyState(int64_t count, const std::optional<std::string>& activeTag) {
    // The count is taken after filtering, so with a tag active 0 can mean that accounts exist but
    // none carries it; the action then clears the filter instead of opening the settings.
    if (count > 0) {
        return std::nullopt;
    }
    EmptyState state;
    if (activeTag) {
        state.title = "Nothing tagged that way";
        state.message = "No enabled account is tagged " + *activeTag + ".";
        state.actionTitle = "Clear filter";
        state.action = EmptyState::Action::clearFilter;
        state.symbol = "tag";
    } else {
        state.title = "Connect your first account";
        state.message = "Add a storefront or processor to see money in, or a service you pay for to see what it costs.";
        state.actionTitle = "Add an account";
        state.action = EmptyState::Action::openSettings;
    }
    return state;
}

std::optional<std::string> PopoverShellRules::footerText(const std::optional<Date>& newestFigures, bool lastPassFailed,
                                                         Date now) {
    if (!newestFigures) {
        return lastPassFailed ? std::optional<std::string>("Refresh failed") : std::nullopt;
    }
    // Figures stamped this very moment, or by a clock a little ahead, are as fresh as can be, never
    // a time to come.
    const Date read = *newestFigures < now ? *newestFigures : now.addingTimeInterval(-1);
    std::string text = "Updated " + Formatting::relative(read, now);
    if (lastPassFailed) {
        text += " \u00B7 refresh failed";
    }
    return text;
}

} // namespace tw
