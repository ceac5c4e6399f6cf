// The process environment as a map, and the home directory rule every path builder shares.
#include "Foundation/Environment.hpp"

#include <cerrno>
#include <pwd.h>
#include <unistd.h>

#include <vector>

// Copies the process environment into a map once, and answers lookups against whichever map the
// caller passes in. flag, present and homeDirectory all go through value, so an unset variable
// reaches them as an absent optional.
extern char** environ;

namespace tw {

const Environment& processEnvironment() {
    static const Environment captured = [] {
        Environment env;
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            const size_t equals = text.find('=');
            // Entries without a name are skipped. The split is at the first '=', so "A=b=c" gives
            // "A" the value "b=c".
            if (equals == std::string_view::npos || equals == 0) {
                continue;
            }
            // The first definition wins, as getenv would find it.
            env.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
        }
        return env;
    }();
    return captured;
}

std::optional<std::string> value(const Environment& environment, std::string_view name) {
    const auto it = environment.find(std::string(name));
    if (it == environment.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool flag(const Environment& environment, std::string_view name) {
    // An absent value compares unequal to "1", so unset gives false, as does "true".
    return value(environment, name) == "1";
}

bool present(const Environment& environment, std::string_view name) {
    return value(environment, name).has_value();
}

std::optional<std::filesystem::path> homeDirectory(const Environment& environment) {
    if (auto home = value(environment, "HOME"); home && !home->empty()) {
        return std::filesystem::path(*home);
    }
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no size to suggest.
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    for (int attempt = 0; attempt < 8; ++attempt) {
        passwd entry{};
        passwd* result = nullptr;
        const int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result);
        // ERANGE means the buffer was too small. Starting from 16384 bytes, the eighth and last
        // try has 2 MiB.
        if (rc == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A user without an entry gives rc 0 and a null result, so both are checked.
        if (rc != 0 || result == nullptr || result->pw_dir == nullptr || result->pw_dir[0] == '\0') {
            return std::nullopt;
        }
        // pw_dir points into buffer; the path copies it before buffer is freed.
        return std::filesystem::path(result->pw_dir);
    }
    return std::nullopt;
}

} // namespace tw
