// The tag filter bar's rules.
#include "Features/PopoverView/TagFilterModel.hpp"

#include "Foundation/Text.hpp"

#include <algorithm>
#include <iterator>

namespace tw {

// Building the segments starts from the visible tags and derives the on-states and the More count
// from them, while picking and searching work on their arguments alone. Nothing is kept between
// calls, so a caller passes the present tags and active tag each time.
std::vector<std::string> TagFilterModel::visible(const std::vector<std::string>& tags,
                                                 const std::optional<std::string>& activeTag) {
    if (tags.size() < moreFrom) {
        return tags;
    }
    // The early return leaves at least five tags here, so stepping three past the beginning stays
    // in range.
    std::vector<std::string> shown(tags.begin(), tags.begin() + segmentsWithMore);
    // Keeps the filter in force in sight: with tags a, b, c, d, e and e active, the result is a,
    // b, e.
    if (activeTag && std::find(shown.begin(), shown.end(), *activeTag) == shown.end()) {
        shown.back() = *activeTag;
    }
    return shown;
}

std::vector<TagFilterModel::Segment> TagFilterModel::segments(const std::vector<std::string>& tags,
                                                              const std::optional<std::string>& activeTag) {
    std::vector<Segment> out;
    out.push_back({Segment::Kind::all, "All", !activeTag.has_value(), false, std::nullopt});
    const std::vector<std::string> shown = visible(tags, activeTag);
    for (const std::string& tag : shown) {
        out.push_back({Segment::Kind::tag, tag, activeTag && *activeTag == tag, false, tag});
    }
    if (tags.size() >= moreFrom) {
        // More is never marked on, because in this branch an active tag has a segment of its own.
        // Seven tags with three shown read "More 4".
        out.push_back(
            {Segment::Kind::more, "More " + std::to_string(tags.size() - shown.size()), false, true, std::nullopt});
    }
    return out;
}

std::optional<std::string> TagFilterModel::picked(const std::optional<std::string>& activeTag,
                                                  const std::optional<std::string>& tag) {
    if (!tag || (activeTag && *activeTag == *tag)) {
        return std::nullopt;
    }
    return tag;
}

std::vector<std::string> TagFilterModel::matching(const std::vector<std::string>& tags, std::string_view query) {
    if (query.empty()) {
        return tags;
    }
    std::vector<std::string> out;
    std::copy_if(tags.begin(), tags.end(), std::back_inserter(out),
                 [&](const std::string& tag) { return Text::localizedCaseInsensitiveContains(tag, query); });
    return out;
}

} // namespace tw
