// Starting xdg-open with posix_spawnp: an argument vector, standard streams on /dev/null, default
// signal dispositions and an empty signal mask, and a background wait so no zombie stays behind.
#include "OpenExternalURL.hpp"

#include "Foundation/Text.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tw {

namespace {

bool isOpenable(const URL& url) {
    return url.scheme() && Text::asciiLowercased(*url.scheme()) == "https" && url.host() && !url.host()->empty();
}

// Spawn attributes for a child that must not inherit the application's ignored SIGPIPE or its
// blocked signals.
struct SpawnAttributes {
    posix_spawnattr_t attributes{};
    posix_spawn_file_actions_t actions{};

    SpawnAttributes() {
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawn_file_actions_init(&actions);
        for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            posix_spawn_file_actions_addopen(&actions, stream, "/dev/null",
                                             stream == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
        }
    }
    ~SpawnAttributes() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

} // namespace

bool openExternalURL(const URL& url) {
    if (!isOpenable(url)) {
        return false;
    }
    std::string program = "xdg-open";
    std::string address = url.absoluteString();
    char* argv[] = {program.data(), address.data(), nullptr};
    const SpawnAttributes spawn;
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), &spawn.actions, &spawn.attributes, argv, environ) != 0) {
        return false;
    }
    // xdg-open may stay until the browser it started exits, so nobody waits for it in the foreground.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace tw
