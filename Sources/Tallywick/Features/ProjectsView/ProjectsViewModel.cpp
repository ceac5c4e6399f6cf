// Offered sorts, the sort in force, the header and the visible rows of the projects tab.
#include "Features/ProjectsView/ProjectsViewModel.hpp"

#include "Foundation/NumberText.hpp"

#include <algorithm>

namespace tw {

// Works out what the tab offers and shows from its arguments alone, keeping nothing between calls.
// The list from sorts() is what sortInForce() checks a stored choice against. visibleRows() and
// toggleTitle() share the limit collapsedRows, so a toggle appears exactly when collapsing would
// hide a folder.
std::vector<ProjectUsage::Sort> ProjectsViewModel::sorts(std::span<const ProjectUsage> projects) {
    const bool priced = std::any_of(projects.begin(), projects.end(), [](const ProjectUsage& project) {
        // Only the presence of a cost counts, so a day with a cost of 0 still makes the cost sort
        // available.
        return std::any_of(project.days.begin(), project.days.end(),
                           [](const ProjectUsage::Day& day) { return day.cost.has_value(); });
    });
    std::vector<ProjectUsage::Sort> out;
    for (const ProjectUsage::Sort sort : allCases<ProjectUsage::Sort>()) {
        if (sort != ProjectUsage::Sort::cost || priced) {
            out.push_back(sort);
        }
    }
    return out;
}

ProjectUsage::Sort ProjectsViewModel::sortInForce(const std::optional<std::string>& stored,
                                                  const std::vector<ProjectUsage::Sort>& offered) {
    const ProjectUsage::Sort wanted =
        stored ? fromRaw<ProjectUsage::Sort>(*stored).value_or(ProjectUsage::Sort::cost) : ProjectUsage::Sort::cost;
    // A stored "cost" with no priced day left is not in the list and falls through to tokens.
    if (std::find(offered.begin(), offered.end(), wanted) != offered.end()) {
        return wanted;
    }
    return ProjectUsage::Sort::tokens;
}

std::string ProjectsViewModel::header(size_t ranked, std::string_view windowTitle) {
    return NumberText::integer(static_cast<int64_t>(ranked)) + (ranked == 1 ? " folder" : " folders") + " \u00B7 " +
           std::string(windowTitle);
}

size_t ProjectsViewModel::visibleRows(size_t ranked, bool showsAll) {
    return showsAll ? ranked : std::min(ranked, collapsedRows);
}

std::optional<std::string> ProjectsViewModel::toggleTitle(size_t ranked, bool showsAll) {
    // At the limit nothing is hidden: 8 folders give no title, 9 give "Show all 9".
    if (ranked <= collapsedRows) {
        return std::nullopt;
    }
    if (showsAll) {
        return "Show fewer";
    }
    return "Show all " + NumberText::integer(static_cast<int64_t>(ranked));
}

} // namespace tw
