// The logger on syslog(3) and a private append-only file kept open for the process's life.
#include "MacLogger.hpp"

#include "Foundation/Clock.hpp"
#include "Foundation/FileManager.hpp"
#include "HostAPI/Redaction.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace tw {

namespace {

void sendToSyslog(int priority, std::string_view message) {
    static std::once_flag opened;
    std::call_once(opened, [] { openlog("com.orvane.tallywick", LOG_PID, LOG_USER); });
    // The message is data, never a format.
    syslog(priority, "%.*s", static_cast<int>(message.size()), message.data());
}

int priority(LogLevel level) {
    switch (level) {
    case LogLevel::debug:
        return LOG_DEBUG;
    case LogLevel::info:
        return LOG_INFO;
    case LogLevel::warning:
    case LogLevel::error:
        return LOG_ERR;
    }
    return LOG_ERR;
}

void appendDigits(std::string& out, long value, int width) {
    std::string digits(static_cast<std::size_t>(width), '0');
    for (int i = width - 1; i >= 0 && value > 0; --i) {
        digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out += digits;
}

} // namespace

namespace detail {

std::string logTimestamp(double secondsSince1970) {
    const double whole = std::floor(secondsSince1970);
    long milliseconds = std::isfinite(whole) ? std::lround(std::floor((secondsSince1970 - whole) * 1000)) : 0;
    milliseconds = std::min(std::max(milliseconds, 0L), 999L);
    std::tm parts{};
    const auto seconds = static_cast<std::time_t>(std::isfinite(whole) ? whole : 0);
    if (localtime_r(&seconds, &parts) == nullptr) {
        parts = std::tm{};
    }
    std::string out;
    out.reserve(12);
    appendDigits(out, parts.tm_hour, 2);
    out += ':';
    appendDigits(out, parts.tm_min, 2);
    out += ':';
    appendDigits(out, parts.tm_sec, 2);
    out += '.';
    appendDigits(out, milliseconds, 3);
    return out;
}

} // namespace detail

MacLogger::MacLogger(std::size_t capacity, LogLevel minimumLevel, std::optional<std::filesystem::path> fileURL,
                     SystemLog systemLog)
    : capacity_(capacity)
    , fileURL_(fileURL ? std::move(*fileURL) : defaultFileURL())
    , systemLog_(systemLog ? std::move(systemLog) : SystemLog(sendToSyslog))
    , minimumLevel_(minimumLevel) {
    // A redaction rule that did not compile withholds every message; say so once, in words that
    // hold no secret, so the empty-looking log can be explained.
    if (const auto& failure = detail::RedactionRules::standard().failure()) {
        append(LogLevel::error, "redaction", *failure);
    }
}

MacLogger::MacLogger(std::size_t capacity, LogLevel minimumLevel, const Environment& environment, SystemLog systemLog)
    : MacLogger(capacity, minimumLevel, defaultFileURL(environment), std::move(systemLog)) {}

MacLogger::~MacLogger() {
    if (fileDescriptor_ >= 0) {
        ::close(fileDescriptor_);
    }
}

MacLogger& MacLogger::shared() {
    static MacLogger logger;
    return logger;
}

std::filesystem::path MacLogger::defaultFileURL() {
    return defaultFileURL(processEnvironment());
}

std::filesystem::path MacLogger::defaultFileURL(const Environment& environment) {
    const auto directory = configurationDirectory(environment);
    if (!directory) {
        return {};
    }
    return *directory / "tallywick.log";
}

void MacLogger::log(LogLevel level, std::string_view category, std::string_view message) const {
    try {
        {
            std::lock_guard guard(lock_);
            if (level < minimumLevel_) {
                return;
            }
        }
        append(level, category, Redaction::scrub(message));
    } catch (...) {
        // Logging never fails; a line lost to memory exhaustion is the least harm.
    }
}

void MacLogger::append(LogLevel level, std::string_view category, const std::string& scrubbed) const {
    {
        // The time is taken under the lock so that ring and file stay in time order.
        std::lock_guard guard(lock_);
        std::string line = detail::logTimestamp(Clock::now().timeIntervalSince1970());
        line += " [";
        line += label(level);
        line += "] ";
        line += category;
        line += ": ";
        line += scrubbed;
        if (capacity_ > 0) {
            buffer_.push_back(line);
            while (buffer_.size() > capacity_) {
                buffer_.pop_front();
            }
        }
        writeToFileLocked(line);
    }
    systemLog_(priority(level), scrubbed);
}

void MacLogger::writeToFileLocked(const std::string& line) const {
    if (fileURL_.empty()) {
        return;
    }
    if (fileDescriptor_ < 0) {
        try {
            createPrivateDirectories(fileURL_.parent_path());
        } catch (...) {
            // Opening below fails too, and the next line tries again.
        }
        // Readable too, so the last byte of a file left by an earlier run can be looked at.
        constexpr int flags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
        int fd = ::open(fileURL_.c_str(), flags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            // Private whatever the umask: the log holds account names and error texts.
            ::fchmod(fd, 0600);
        } else if (errno == EEXIST) {
            fd = ::open(fileURL_.c_str(), flags);
        }
        if (fd < 0) {
            return;
        }
        fileDescriptor_ = fd;
        const off_t end = ::lseek(fd, 0, SEEK_END);
        bytesWritten_ = end > 0 ? static_cast<uint64_t>(end) : 0;
        char last = '\n';
        lineCutShort_ = end > 0 && ::pread(fd, &last, 1, end - 1) == 1 && last != '\n';
    }
    if (bytesWritten_ > maximumFileBytes) {
        // Emptied, not rotated: the log is a diagnostic aid, not an archive.
        if (::ftruncate(fileDescriptor_, 0) == 0) {
            lineCutShort_ = false;
        }
        bytesWritten_ = 0;
    }
    // A line cut short (a full disk, an earlier run) is ended first, so the new line is not glued to it.
    std::string bytes = lineCutShort_ ? "\n" : "";
    bytes += line;
    bytes += '\n';
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const ssize_t written = ::write(fileDescriptor_, bytes.data() + offset, bytes.size() - offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        offset += static_cast<std::size_t>(written);
    }
    if (offset > 0) {
        lineCutShort_ = offset < bytes.size();
    }
    bytesWritten_ += offset;
}

void MacLogger::setMinimumLevel(LogLevel level) {
    std::lock_guard guard(lock_);
    minimumLevel_ = level;
}

std::string MacLogger::debugLog() const {
    std::deque<std::string> copy;
    {
        std::lock_guard guard(lock_);
        copy = buffer_;
    }
    std::string joined;
    for (std::size_t i = 0; i < copy.size(); ++i) {
        if (i > 0) {
            joined += '\n';
        }
        joined += copy[i];
    }
    return joined;
}

} // namespace tw
