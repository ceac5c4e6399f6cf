// The projects a scanner keeps one per repository root, handed out in the order every project list
// shows: newest project first, equal times by path.
#pragma once

#include "Support/Model/ProjectUsage.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace tw::detail {

// Copies of the kept projects in that order; absent when none is kept.
template <class Root>
std::optional<std::vector<ProjectUsage>> newestProjectsFirst(const std::map<Root, ProjectUsage>& byRoot) {
    if (byRoot.empty()) {
        return std::nullopt;
    }
    std::vector<const ProjectUsage*> sorted;
    sorted.reserve(byRoot.size());
    for (const auto& [root, project] : byRoot) {
        sorted.push_back(&project);
    }
    std::sort(sorted.begin(), sorted.end(), [](const ProjectUsage* a, const ProjectUsage* b) {
        return a->lastActive != b->lastActive ? a->lastActive > b->lastActive : a->path < b->path;
    });
    std::vector<ProjectUsage> result;
    result.reserve(sorted.size());
    for (const ProjectUsage* project : sorted) {
        result.push_back(*project);
    }
    return result;
}

} // namespace tw::detail
