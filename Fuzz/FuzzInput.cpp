// The scratch folder of a fuzzing process, removed when the process ends normally.
#include "FuzzInput.hpp"

#include <string>
#include <unistd.h>

namespace tw::fuzz {

namespace {

struct Scratch {
    std::filesystem::path path;
    Scratch() {
        path = std::filesystem::temp_directory_path() / ("tallywick-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

std::filesystem::path scratchFolder() {
    static const Scratch scratch;
    return scratch.path;
}

} // namespace tw::fuzz
