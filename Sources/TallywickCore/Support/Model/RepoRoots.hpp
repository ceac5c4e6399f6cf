// Maps a working folder to the root of the git repository that encloses it, so that work done in
// any subfolder of a repository counts for the repository. Resolved roots are cached per folder
// text for the life of one scanner pass.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tw {

namespace detail {

// What the root walk asks of the system: where the home folder is and whether an item exists.
// Tests place the home folder inside a temporary tree; everything else uses `standard()`.
struct RootFileSystem {
    // The user's home folder as text; absent when unknown.
    std::optional<std::string> homeDirectory;
    // True when an item (directory or file) exists at the path, following symbolic links.
    std::function<bool(const std::string& path)> itemExists;

    // This process's home folder (HOME, else the user database) and stat(2).
    static RootFileSystem standard();
};

} // namespace detail

struct RepoRoots {
    // Folder text exactly as a turn names it -> its root.
    std::unordered_map<std::string, std::string> cache;

    // The innermost folder from `folder` upwards that holds a ".git" directory or file, walking
    // the lexically standardised path ("." and empty components dropped, ".." folded; links are
    // not resolved). The walk stops at "/" and at the home folder without consulting either, and
    // a relative folder is not walked at all. Without a repository on the way the result is
    // `folder` unchanged, as the caller wrote it. Never fails: an unreadable or missing folder
    // simply finds no ".git".
    static std::string resolve(std::string_view folder, const detail::RootFileSystem& fileManager);
    static std::string resolve(std::string_view folder);
};

} // namespace tw
