// The tag filter bar's decisions without Qt: which tags get a segment of their own, the segments'
// titles and on-states, what a pick makes of the active tag, and which tags the More list shows for
// a search. Segments compare tags exactly as spelled; the search ignores case in the user's locale.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct TagFilterModel {
    TagFilterModel() = delete;

    // From this many tags on, three segments and More stand for the rest.
    static constexpr std::size_t moreFrom = 5;
    static constexpr std::size_t segmentsWithMore = 3;

    // Every tag up to four; from five the first three, the third giving way to an active tag that
    // is not among them (even one no account carries any more).
    static std::vector<std::string> visible(const std::vector<std::string>& tags,
                                            const std::optional<std::string>& activeTag);

    struct Segment {
        enum class Kind { all, tag, more };
        Kind kind = Kind::all;
        std::string title;
        bool isOn = false;
        bool hasChevron = false;
        // The tag a click picks (kind `tag` only).
        std::optional<std::string> tag;
        bool operator==(const Segment&) const = default;
    };
    // "All", one per visible tag, then "More N" from five tags on.
    static std::vector<Segment> segments(const std::vector<std::string>& tags,
                                         const std::optional<std::string>& activeTag);

    // The active tag after picking `tag` (none: "All"); picking the active tag again clears it.
    static std::optional<std::string> picked(const std::optional<std::string>& activeTag,
                                             const std::optional<std::string>& tag);

    // The More list: every tag for an empty query, else those containing it ignoring case, in order.
    static std::vector<std::string> matching(const std::vector<std::string>& tags, std::string_view query);
};

} // namespace tw
