// One folder's row texts.
#include "Features/ProjectsView/ProjectRowModel.hpp"

#include "Foundation/NumberText.hpp"
#include "Support/Model/Formatting.hpp"

#include <vector>

namespace tw {

namespace {

// Turns one ranked project into the strings of its row. The sort in force decides where a figure
// goes: the one sorted by becomes the headline and is left out of the smaller lines, so it does
// not appear twice. Everything is computed from the arguments, and the current time is passed in,
// so place and headline measure the age of the latest work from the same instant.
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        // Nothing has been written before the first part, so no separator leads the line, and an
        // empty list gives an empty string.
        if (!out.empty()) {
            out += " \u00B7 ";
        }
        out += part;
    }
    return out;
}

std::string dollars(double cost) {
    return "$" + Formatting::money(cost);
}

std::string sessionsText(int64_t sessions) {
    // Only exactly 1 takes the singular, so zero reads "0 sessions".
    return NumberText::integer(sessions) + (sessions == 1 ? " session" : " sessions");
}

} // namespace

// Sorted by recent, a project without a branch gets an empty line, because the time has moved to
// the headline.
std::string ProjectRowModel::place(const ProjectUsage& project, ProjectUsage::Sort sort, Date now) {
    std::vector<std::string> parts;
    if (project.branch) {
        parts.push_back(*project.branch);
    }
    if (sort != ProjectUsage::Sort::recent) {
        parts.push_back(Formatting::relative(project.lastActive, now));
    }
    return joined(parts);
}

std::string ProjectRowModel::headline(const ProjectUsage& project, const ProjectUsage::Totals& totals,
                                      ProjectUsage::Sort sort, Date now) {
    switch (sort) {
    case ProjectUsage::Sort::cost:
        // A headline has to show something, so an unknown cost reads as zero here, whereas the
        // detail line leaves it out.
        return dollars(totals.cost.value_or(0));
    case ProjectUsage::Sort::tokens:
        return Formatting::compact(static_cast<double>(totals.tokens));
    case ProjectUsage::Sort::sessions:
        return NumberText::integer(totals.sessions);
    case ProjectUsage::Sort::recent:
        return Formatting::relative(project.lastActive, now);
    }
    return {};
}

// The order is fixed as cost, tokens, sessions, minus the one sorted by. Sorting by tokens gives
// cost and sessions; sorting by recent gives all three, or two when the cost is unknown.
std::string ProjectRowModel::detail(const ProjectUsage::Totals& totals, ProjectUsage::Sort sort) {
    std::vector<std::string> parts;
    if (sort != ProjectUsage::Sort::cost && totals.cost) {
        parts.push_back(dollars(*totals.cost));
    }
    if (sort != ProjectUsage::Sort::tokens) {
        parts.push_back(Formatting::compact(static_cast<double>(totals.tokens)) + " tokens");
    }
    if (sort != ProjectUsage::Sort::sessions) {
        parts.push_back(sessionsText(totals.sessions));
    }
    return joined(parts);
}

ProjectRowModel::Texts ProjectRowModel::texts(const ProjectUsage::Ranked& ranked, ProjectUsage::Sort sort, Date now) {
    Texts out;
    out.name = ranked.project.name();
    out.place = place(ranked.project, sort, now);
    out.headline = headline(ranked.project, ranked.totals, sort, now);
    out.detail = detail(ranked.totals, sort);
    out.path = ranked.project.path;
    return out;
}

} // namespace tw
