// Finding and loading the recap's media library with dlopen, once per process.
#include "Features/Wrapped/Media/WrappedMediaLibrary.hpp"

#include <atomic>
#include <dlfcn.h>
#include <system_error>

namespace tw::detail {
namespace {

constexpr const char* libraryName = "libtallywick-recap-media.so";

struct Loaded {
    const RecapMediaModule* module = nullptr;
    std::string error;
};

// Kept apart from the cached result so that it can be asked about without starting a load.
std::atomic<bool> loadedOnce{false};

// Tries the candidates in order and returns the first that yields a module. Failures on the way
// are joined with "; " and shown only if no candidate works.
Loaded load() {
    std::string reasons;
    for (const auto& path : WrappedMediaLibrary::candidates()) {
        std::error_code missing;
        // The error-code form does not throw; a path that is absent or cannot be checked is
        // skipped without a reason.
        if (!std::filesystem::exists(path, missing)) {
            continue;
        }
        // Kept for the life of the process: its code runs until the program ends.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            // Read at once, because dlerror reports the latest failure and then clears it.
            const char* why = ::dlerror();
            reasons += std::string(reasons.empty() ? "" : "; ") + (why != nullptr ? why : path.string());
            continue;
        }
        // A library without this symbol gives a null entry and is rejected just like one whose
        // entry returns null.
        const auto entry = reinterpret_cast<RecapMediaEntry>(::dlsym(handle, recapMediaEntryPoint));
        const RecapMediaModule* module = entry != nullptr ? entry() : nullptr;
        if (module == nullptr) {
            reasons +=
                std::string(reasons.empty() ? "" : "; ") + path.string() + " is not this version's media library";
            ::dlclose(handle);
            continue;
        }
        loadedOnce = true;
        return {module, {}};
    }
    // No reason was collected, so no candidate was found at all.
    if (reasons.empty()) {
        reasons = std::string(libraryName) + " is not installed beside the program";
    }
    return {nullptr, "The recap's video and sound library could not be loaded (" + reasons +
                         "). Reinstall Tallywick to export the recap and hear its sound."};
}

// The static runs the load once, even with several threads calling. A failure is kept too: a
// library installed later is noticed only after a restart.
const Loaded& loaded() {
    static const Loaded once = load();
    return once;
}

} // namespace

const RecapMediaModule* WrappedMediaLibrary::module() {
    return loaded().module;
}

std::string WrappedMediaLibrary::loadError() {
    return loaded().error;
}

bool WrappedMediaLibrary::isLoaded() {
    return loadedOnce;
}

// Follows the running program's real path. For /opt/app/bin/tallywick the list is
// /opt/app/lib/tallywick, then /opt/app/bin, each with the library's name. If the link cannot be
// read the list is empty, and the load reports the library as not installed.
std::vector<std::filesystem::path> WrappedMediaLibrary::candidates() {
    std::error_code failed;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) {
        return {};
    }
    const auto folder = program.parent_path();
    return {(folder.parent_path() / "lib" / "tallywick" / libraryName).lexically_normal(), folder / libraryName};
}

} // namespace tw::detail
