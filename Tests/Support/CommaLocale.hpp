// Runs a block under a locale whose decimal separator is a comma, the way Qt leaves the process
// after it adopts the user's environment. Texts and parsers must come out the same as under "C".
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tw::test {

class CommaLocale {
public:
    // Builds de_DE.UTF-8 once per process with localedef into a private LOCPATH. Returns the reason
    // when no such locale can be had on this machine, so the caller can skip with that message.
    static std::optional<std::string> unavailableReason();

    // Calls fn with the comma locale active through setlocale(LC_ALL), then restores "C".
    static void run(const std::function<void()>& fn);
};

} // namespace tw::test
