// Fatal-signal handler. Everything the handler needs (folder, name, the zone offset) is prepared at
// install time into fixed buffers, so that at crash time it touches no heap, no locale and no lock.
#include "CrashReporter.hpp"

#include "Foundation/FileManager.hpp"
#include "Foundation/RFC3339.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

constexpr int handledSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

// The prepared state, written only by install() and read by the handler.
struct Prepared {
    char directory[4096] = {};
    char processName[64] = {};
    std::atomic<long> utcOffset{0}; // seconds east of UTC, taken when installed
};
Prepared prepared;
std::atomic<bool> handling{false};

// Large enough for backtrace() and the writes below when the crash was a stack overflow.
alignas(16) char alternateStack[64 * 1024];

const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGSYS:
        return "SIGSYS";
    default:
        return "signal";
    }
}

// A fixed buffer that text is appended to without allocating; text beyond its size is cut.
template <std::size_t Size = 512> struct Buffer {
    char bytes[Size];
    std::size_t length = 0;

    void add(const char* text) {
        while (*text != '\0' && length + 1 < sizeof bytes) {
            bytes[length++] = *text++;
        }
        bytes[length] = '\0';
    }
    void add(char c) {
        const char text[2] = {c, '\0'};
        add(text);
    }
    void addDecimal(uint64_t value, int width = 1) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        for (int i = count; i < width; ++i) {
            add('0');
        }
        while (count > 0) {
            add(digits[--count]);
        }
    }
    void addSigned(int64_t value) {
        if (value < 0) {
            add('-');
            addDecimal(static_cast<uint64_t>(-(value + 1)) + 1);
        } else {
            addDecimal(static_cast<uint64_t>(value));
        }
    }
    void addHex(uintptr_t value) {
        add("0x");
        char digits[2 * sizeof value];
        for (std::size_t i = 0; i < sizeof digits; ++i) {
            digits[sizeof digits - 1 - i] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        }
        for (char digit : digits) {
            add(digit);
        }
    }
};

// "yyyy-MM-dd-HHmmss" of local seconds since 1970.
template <std::size_t Size> void addStamp(Buffer<Size>& out, int64_t local) {
    int64_t days = local / 86400;
    int64_t seconds = local % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // Pure arithmetic, so safe inside the signal handler.
    const detail::CivilDate date = detail::civilFromDays(days);
    out.addDecimal(static_cast<uint64_t>(date.year < 0 ? 0 : date.year), 4);
    out.add('-');
    out.addDecimal(date.month, 2);
    out.add('-');
    out.addDecimal(date.day, 2);
    out.add('-');
    out.addDecimal(static_cast<uint64_t>(seconds / 3600), 2);
    out.addDecimal(static_cast<uint64_t>(seconds / 60 % 60), 2);
    out.addDecimal(static_cast<uint64_t>(seconds % 60), 2);
}

template <std::size_t Size> void addName(Buffer<Size>& out, const char* processName, int64_t local, int attempt) {
    out.add(processName);
    out.add('-');
    addStamp(out, local);
    if (attempt > 0) {
        // A second crash within the same second must not overwrite the first.
        out.add('-');
        out.addDecimal(static_cast<uint64_t>(attempt));
    }
    out.add(".crash");
}

void writeAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

void handleFatalSignal(int signal, siginfo_t* info, void*) {
    if (handling.exchange(true)) {
        // Another thread is already writing the report; it ends the process.
        for (;;) {
            ::pause();
        }
    }
    const int savedErrno = errno;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t local = static_cast<int64_t>(now.tv_sec) + prepared.utcOffset.load();

    int fd = -1;
    for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
        // Room for the longest folder install() keeps, the separator and the longest name: a cut
        // path would create the report somewhere else under a wrong name.
        Buffer<sizeof prepared.directory + sizeof prepared.processName + 64> path;
        path.add(prepared.directory);
        path.add('/');
        addName(path, prepared.processName, local, attempt);
        fd = ::open(path.bytes, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd >= 0) {
        // The umask can only narrow the mode; this makes it exactly 0600.
        ::fchmod(fd, 0600);
        Buffer<> head;
        head.add(prepared.processName);
        head.add(" crashed\nSignal: ");
        head.addSigned(signal);
        head.add(" (");
        head.add(signalName(signal));
        head.add(")\n");
        if (info != nullptr) {
            head.add("Code: ");
            head.addSigned(info->si_code);
            head.add('\n');
            // Only a fault the kernel raised has an address; a signal sent by a process carries its sender.
            if (info->si_code > 0 && (signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE)) {
                head.add("Address: ");
                head.addHex(reinterpret_cast<uintptr_t>(info->si_addr));
                head.add('\n');
            }
        }
        head.add("Process: ");
        head.addSigned(::getpid());
        head.add("\nTime: ");
        addStamp(head, local);
        head.add("\nBacktrace:\n");
        writeAll(fd, head.bytes, head.length);
        void* frames[128];
        const int count = ::backtrace(frames, 128);
        ::backtrace_symbols_fd(frames, count, fd);
        ::fsync(fd);
        ::close(fd);
    }
    errno = savedErrno;
    // Ending here, rather than re-raising the signal, keeps the kernel's core-dump path (and any
    // core handler the system pipes dumps to) out of reach.
    ::_exit(CrashReporter::exitStatus(signal));
}

long localUTCOffset(std::time_t t) {
    struct tm parts {};
    if (::localtime_r(&t, &parts) == nullptr) {
        return 0;
    }
    return parts.tm_gmtoff;
}

} // namespace

std::string CrashReporter::fileName(std::string_view processName, std::time_t t) {
    Buffer<> out;
    const std::string name(processName);
    addName(out, name.c_str(), static_cast<int64_t>(t) + localUTCOffset(t), 0);
    return std::string(out.bytes, out.length);
}

bool CrashReporter::install(const std::filesystem::path& directory, std::string_view processName) {
    const std::string folder = directory.string();
    if (folder.empty() || folder.size() >= sizeof prepared.directory ||
        processName.size() >= sizeof prepared.processName || processName.empty()) {
        return false;
    }
    try {
        createPrivateDirectories(directory);
    } catch (const FileError&) {
        return false;
    }
    std::memcpy(prepared.directory, folder.c_str(), folder.size() + 1);
    std::memcpy(prepared.processName, processName.data(), processName.size());
    prepared.processName[processName.size()] = '\0';
    // The zone offset cannot be looked up safely at crash time; the one of start-up is used.
    prepared.utcOffset.store(localUTCOffset(std::time(nullptr)));

    // No core files or memory images: a crash leaves only the report.
    const struct rlimit noCore { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &noCore);

    // backtrace() loads its unwinder on first use, which is not safe inside a handler; do it now.
    void* warmUp[4];
    ::backtrace(warmUp, 4);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = handleFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : handledSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    return true;
}

} // namespace tw
