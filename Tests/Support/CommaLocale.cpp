// Runs a test body under a locale whose decimal mark is a comma, building the locale if the machine lacks it.
#include "Support/CommaLocale.hpp"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace tw::test {
namespace {

struct LocaleState {
    bool ready = false;
    std::string reason;
};

const LocaleState& state() {
    static const LocaleState s = [] {
        LocaleState result;
        // A locale installed on the machine is the simplest source.
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
            std::setlocale(LC_ALL, "C");
            result.ready = true;
            return result;
        }
        // One folder per process: test processes run in parallel and must not build into each other.
        const auto dir = std::filesystem::temp_directory_path() / ("tallywick-locales-" + std::to_string(::getpid()));
        static const struct Cleanup {
            std::filesystem::path path;
            ~Cleanup() {
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
            }
        } cleanup{dir};
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        const std::string command =
            "localedef -c -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) == -1 || !std::filesystem::exists(dir / "de_DE.UTF-8")) {
            result.reason = "localedef could not build de_DE.UTF-8 on this machine";
            return result;
        }
        ::setenv("LOCPATH", dir.c_str(), 1);
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
            result.reason = "de_DE.UTF-8 was built but setlocale refused it";
            return result;
        }
        std::setlocale(LC_ALL, "C");
        result.ready = true;
        return result;
    }();
    return s;
}

} // namespace

std::optional<std::string> CommaLocale::unavailableReason() {
    const auto& s = state();
    if (s.ready) {
        return std::nullopt;
    }
    return s.reason;
}

void CommaLocale::run(const std::function<void()>& fn) {
    if (!state().ready) {
        throw std::logic_error("comma locale unavailable");
    }
    static std::mutex serial;
    std::lock_guard lock(serial);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    struct Restore {
        ~Restore() { std::setlocale(LC_ALL, "C"); }
    } restore;
    fn();
}

} // namespace tw::test
