// The texts of one folder in the projects tab, without Qt: its name, the place line (branch and the
// time of its latest work), the headline figure of the sort in force and the other figures under it.
#pragma once

#include "Foundation/Date.hpp"
#include "Support/Model/ProjectUsage.hpp"

#include <string>

namespace tw {

struct ProjectRowModel {
    struct Texts {
        std::string name;
        std::string place;
        std::string headline;
        std::string detail;
        // The folder's full path, for the tooltip and both menu actions.
        std::string path;
        bool operator==(const Texts&) const = default;
    };

    // Branch, then (except under recent) the time of the project's latest work, joined by " · ".
    static std::string place(const ProjectUsage& project, ProjectUsage::Sort sort, Date now);
    static std::string headline(const ProjectUsage& project, const ProjectUsage::Totals& totals,
                                ProjectUsage::Sort sort, Date now);
    // The figures the headline does not show: cost (when priced), tokens, sessions.
    static std::string detail(const ProjectUsage::Totals& totals, ProjectUsage::Sort sort);
    static Texts texts(const ProjectUsage::Ranked& ranked, ProjectUsage::Sort sort, Date now);
};

} // namespace tw
