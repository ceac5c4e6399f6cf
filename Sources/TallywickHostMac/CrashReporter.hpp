// The fatal-signal handler both programs install at start: on a crash it writes a short report
// (signal, fault address, a backtrace) into the crash-report folder, where the support report finds
// it, and ends the process without a core dump. Stands on sigaction(2) with an alternate signal
// stack, backtrace_symbols_fd(3) and setrlimit(RLIMIT_CORE).
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace tw {

class CrashReporter {
public:
    // Reports are named "<processName>-<yyyy-MM-dd-HHmmss>.crash" in local time; the application passes
    // "Tallywick", the widget "TallywickWidget", so the support report lists the application's only.
    //
    // Creates `directory` (0700) when missing, turns core dumps off for this process, and handles
    // SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP and SIGSYS. A later call replaces the folder and
    // name. Returns false, leaving the handlers as they were, when the folder cannot be created or
    // its path is too long to keep.
    //
    // The handler only makes async-signal-safe calls. It writes the report created 0600 and then ends
    // the process with _exit(128 + signal), so no core file or memory image is ever produced.
    static bool install(const std::filesystem::path& directory, std::string_view processName = "Tallywick");

    // The exit status of a process that the handler ended for `signal`.
    static constexpr int exitStatus(int signal) { return 128 + signal; }

    // The report's file name for the local time `t` (the handler's own rule, exposed for tests).
    static std::string fileName(std::string_view processName, std::time_t t);
};

} // namespace tw
