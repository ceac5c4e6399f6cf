// The walk from a working folder up to its repository root.
#include "Support/Model/RepoRoots.hpp"

#include "Foundation/Environment.hpp"

#include <sys/stat.h>

#include <vector>

namespace tw {

namespace {

// "/a/./b//../c/" -> "/a/c"; ".." at the top stays at "/". Only for absolute paths.
std::string standardized(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    if (parts.empty()) {
        return "/";
    }
    std::string out;
    for (const std::string_view part : parts) {
        out += '/';
        out += part;
    }
    return out;
}

std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

bool isWalkable(std::string_view path) {
    // A relative folder has no fixed place to walk from (and walking it could never reach "/"),
    // and an embedded NUL would make the system test a different path than the one named.
    return !path.empty() && path.front() == '/' && path.find('\0') == std::string_view::npos;
}

} // namespace

detail::RootFileSystem detail::RootFileSystem::standard() {
    RootFileSystem system;
    if (auto home = tw::homeDirectory(processEnvironment())) {
        system.homeDirectory = home->string();
    }
    system.itemExists = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0;
    };
    return system;
}

std::string RepoRoots::resolve(std::string_view folder, const detail::RootFileSystem& fileManager) {
    if (!isWalkable(folder)) {
        return std::string(folder);
    }
    // The home text gets the same standardisation as the walk, or a trailing "/" in HOME would let
    // the walk pass the home folder and make a "~/.git" the root of every project.
    std::optional<std::string> home;
    if (fileManager.homeDirectory && isWalkable(*fileManager.homeDirectory)) {
        home = standardized(*fileManager.homeDirectory);
    }
    std::string path = standardized(folder);
    while (path != "/" && path != home) {
        if (fileManager.itemExists && fileManager.itemExists(path + "/.git")) {
            return path;
        }
        std::string parent = parentOf(path);
        if (parent == path) {
            break;
        }
        path = std::move(parent);
    }
    return std::string(folder);
}

std::string RepoRoots::resolve(std::string_view folder) {
    return resolve(folder, detail::RootFileSystem::standard());
}

} // namespace tw
