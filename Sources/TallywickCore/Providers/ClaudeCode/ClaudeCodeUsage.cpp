// Lenient reading of the usage response and the percent snapshot built from it.
#include "Providers/ClaudeCode/ClaudeCodeUsage.hpp"

#include "Foundation/JSONValue.hpp"
#include "Providers/ClaudeCode/ClaudeCodeDescriptor.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/Shared/CapitalizedWords.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/JSONNumber.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace tw {
namespace {

using json = nlohmann::json;

// The pointer refers into the object and is good only while that object lives unchanged. A member
// holding JSON null still gives a non-null pointer, so callers test the type themselves.
const json* member(const json& object, std::string_view key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> stringMember(const json& object, std::string_view key) {
    const json* value = member(object, key);
    return value != nullptr && value->is_string() ? std::optional(value->get<std::string>()) : std::nullopt;
}

// A missing, non-text or unreadable time costs only the reset date; the window itself is kept.
std::optional<Date> resetTime(const json& object) {
    const auto text = stringMember(object, "resets_at");
    return text ? ISO8601::parse(*text) : std::nullopt;
}

// The percentage is what makes a window: without a readable "utilization" nothing is returned. An
// object with utilization 37.5 and no "resets_at" still gives a window at 37.5 with no reset date.
std::optional<ClaudeCodeUsage::Window> window(const json& response, std::string_view key, std::string_view title) {
    const json* object = member(response, key);
    if (object == nullptr || !object->is_object()) {
        return std::nullopt;
    }
    const auto utilization = JSONNumber::parse(member(*object, "utilization"));
    if (!utilization) {
        return std::nullopt;
    }
    return ClaudeCodeUsage::Window{std::string(key), std::string(title), *utilization, resetTime(*object)};
}

// A kind of "seven_day" becomes "seven day" and then "Seven Day".
std::string limitTitle(const std::string& kind) {
    std::string spaced = kind;
    std::replace(spaced.begin(), spaced.end(), '_', ' ');
    return detail::capitalizedWords(spaced);
}

void readLimits(const json& limits, std::vector<ClaudeCodeUsage::Window>& others) {
    // One element that is not an object rejects the whole list and leaves others as it was. An
    // empty array passes and adds nothing.
    if (!limits.is_array() || !std::all_of(limits.begin(), limits.end(), [](const json& e) { return e.is_object(); })) {
        return;
    }
    for (const json& limit : limits) {
        // Only an explicit boolean false drops a limit; an absent flag or one of another type
        // counts as active.
        if (const json* active = member(limit, "is_active");
            active != nullptr && active->is_boolean() && !active->get<bool>()) {
            continue;
        }
        const auto percent = JSONNumber::parse(member(limit, "percent"));
        if (!percent) {
            continue;
        }
        std::optional<std::string> model;
        // A wrong type at either level just leaves the model unset, and the title then comes from
        // the kind.
        if (const json* scope = member(limit, "scope"); scope != nullptr && scope->is_object()) {
            if (const json* named = member(*scope, "model"); named != nullptr && named->is_object()) {
                model = stringMember(*named, "display_name");
            }
        }
        const std::string kind = stringMember(limit, "kind").value_or(stringMember(limit, "group").value_or("limit"));
        const std::string title = model ? "Weekly " + *model : limitTitle(kind);
        // The first window with a title wins. The list already holds the fixed weekly windows, so
        // a limit for model "Opus" is dropped when "seven_day_opus" was read, since both are
        // titled "Weekly Opus". The primary window is not in this list and is not compared.
        if (std::any_of(others.begin(), others.end(), [&](const auto& w) { return w.title == title; })) {
            continue;
        }
        // The id keeps the raw name, as in "limit.seven_day", while the title is the readable
        // form.
        others.push_back({"limit." + (model ? *model : kind), title, *percent, resetTime(limit)});
    }
}

} // namespace

ClaudeCodeUsage ClaudeCodeUsage::parse(std::string_view body, Date) {
    const std::string provider(ClaudeCodeDescriptor::providerName);
    const auto response = detail::parseJSON(body);
    if (!response || !response->is_object()) {
        throw ProviderError::parseFailed(provider, "the usage response was not a JSON object");
    }
    ClaudeCodeUsage usage;
    usage.primary = window(*response, "five_hour", "Session (5 h)");
    // The order matters: snapshot() takes the first entry of others as the main window when the
    // five-hour one is absent.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> weekly{{
        {"seven_day", "Weekly"},
        {"seven_day_opus", "Weekly Opus"},
        {"seven_day_sonnet", "Weekly Sonnet"},
        {"seven_day_oauth_apps", "Weekly apps"},
    }};
    for (const auto& [key, title] : weekly) {
        if (auto found = window(*response, key, title)) {
            usage.others.push_back(std::move(*found));
        }
    }
    // This must follow the fixed keys, because readLimits compares titles with what is already in
    // the list.
    if (const json* limits = member(*response, "limits")) {
        readLimits(*limits, usage.others);
    }
    // A window at 0 percent still counts; only a response without one readable window fails.
    if (!usage.primary && usage.others.empty()) {
        throw ProviderError::parseFailed(provider, "the usage response carried no windows");
    }
    return usage;
}

UsageSnapshot ClaudeCodeUsage::snapshot(const UUID& accountID, std::string sourceLabel,
                                        const std::optional<std::string>& plan, Date fetchedAt) const {
    // Null only when there are no windows at all, which parse() refuses but a value built by hand
    // can have. The snapshot then shows 0 used and 100 remaining.
    const Window* main = primary ? &*primary : (others.empty() ? nullptr : &others.front());
    UsageSnapshot snapshot;
    snapshot.accountID = accountID;
    snapshot.providerID = ProviderID::claudeCode;
    snapshot.used = main != nullptr ? main->utilization : 0;
    snapshot.limit = 100;
    // Remaining stops at zero while used does not: 120 percent gives used 120 and remaining 0, and
    // 37.5 gives 62.5 remaining.
    snapshot.remaining = main != nullptr ? std::max(0.0, 100 - main->utilization) : 100;
    snapshot.unit = UsageUnit::percent;
    snapshot.resetsAt = main != nullptr ? main->resetsAt : std::nullopt;
    snapshot.fetchedAt = fetchedAt;
    snapshot.sourceLabel = std::move(sourceLabel);
    if (plan) {
        snapshot.identity = AccountIdentity{std::nullopt, std::nullopt, detail::capitalizedWords(*plan)};
    }
    for (const Window& other : others) {
        // When the first entry of others serves as the main window, this test keeps it from
        // appearing twice: "seven_day" and "seven_day_opus" without a primary give one extra
        // window, the Opus one.
        if (main == nullptr || other.id != main->id) {
            snapshot.extraWindows.push_back(
                NamedWindow{other.id, other.title, other.utilization, 100, UsageUnit::percent, other.resetsAt});
        }
    }
    return snapshot;
}

} // namespace tw
