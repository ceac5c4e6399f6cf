// The projects tab's choices, without Qt: the sorts offered for the projects at hand, the sort in
// force for a stored setting (which is never written back), the header, how many rows show and the
// show-all toggle's title.
#pragma once

#include "Support/Model/ProjectUsage.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct ProjectsViewModel {
    // The user-defaults key of the chosen sort, a raw value of ProjectUsage::Sort.
    static constexpr std::string_view sortKey = "projectsSort";
    static constexpr size_t collapsedRows = 8;
    static constexpr std::string_view sortLabel = "Sort by";
    static constexpr std::string_view emptyNote = "No work in any folder over this range.";
    static constexpr std::string_view footnote =
        "Read from the assistant's own logs on this computer. A folder inside a git repository counts toward the "
        "repository.";
    static constexpr std::string_view revealTitle = "Show in Folder";
    static constexpr std::string_view copyTitle = "Copy Path";

    // Tokens, sessions and recent always; cost first, only when some day of some project has a cost.
    static std::vector<ProjectUsage::Sort> sorts(std::span<const ProjectUsage> projects);
    // The stored raw value read as a sort (cost when absent or unknown), kept when offered, else tokens.
    static ProjectUsage::Sort sortInForce(const std::optional<std::string>& stored,
                                          const std::vector<ProjectUsage::Sort>& offered);
    // "12 folders · 7d".
    static std::string header(size_t ranked, std::string_view windowTitle);
    static size_t visibleRows(size_t ranked, bool showsAll);
    // "Show all 12" or "Show fewer"; absent for 8 or fewer folders.
    static std::optional<std::string> toggleTitle(size_t ranked, bool showsAll);
};

} // namespace tw
