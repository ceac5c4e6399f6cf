// The application's logger, standing on syslog(3) and a private log file. Every accepted line is
// scrubbed of credentials, then kept in a memory ring (shown in the advanced settings and the
// support report), appended to tallywick.log in the configuration folder, and handed to the system log.
#pragma once

#include "Foundation/Environment.hpp"
#include "HostAPI/LoggerAPI.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

class MacLogger final : public LoggerAPI {
public:
    // Where the scrubbed message goes besides the ring and the file: a syslog priority
    // (LOG_DEBUG, LOG_INFO or LOG_ERR) and the message alone. Tests replace the system log.
    using SystemLog = std::function<void(int priority, std::string_view message)>;

    static constexpr std::size_t defaultCapacity = 500;
    // Past this many bytes the file is emptied (not rotated) before the next line.
    static constexpr uint64_t maximumFileBytes = 524288;

    // Without a file the default file is used, so every logger has one.
    explicit MacLogger(std::size_t capacity = defaultCapacity, LogLevel minimumLevel = LogLevel::info,
                       std::optional<std::filesystem::path> fileURL = std::nullopt, SystemLog systemLog = {});
    // The default file under the home folder that `environment` names.
    MacLogger(std::size_t capacity, LogLevel minimumLevel, const Environment& environment, SystemLog systemLog = {});
    ~MacLogger() override;
    MacLogger(const MacLogger&) = delete;
    MacLogger& operator=(const MacLogger&) = delete;

    // The application's logger: capacity 500, minimum level info, the default file.
    static MacLogger& shared();

    // "tallywick.log" in the configuration folder (configurationDirectory), so it lies beside
    // config.json wherever that was moved. Empty when no folder is known (the logger then keeps no file).
    static std::filesystem::path defaultFileURL();
    static std::filesystem::path defaultFileURL(const Environment& environment);

    void log(LogLevel level, std::string_view category, std::string_view message) const override;

    // Takes effect for the next message.
    void setMinimumLevel(LogLevel level);

    // The ring's lines, oldest first, joined with line feeds; "" when nothing was logged.
    std::string debugLog() const;

    const std::filesystem::path& logFilePath() const noexcept { return fileURL_; }

private:
    void append(LogLevel level, std::string_view category, const std::string& scrubbed) const;
    void writeToFileLocked(const std::string& line) const;

    const std::size_t capacity_;
    const std::filesystem::path fileURL_;
    const SystemLog systemLog_;

    mutable std::mutex lock_;
    LogLevel minimumLevel_;
    mutable std::deque<std::string> buffer_;
    mutable int fileDescriptor_ = -1;
    mutable uint64_t bytesWritten_ = 0;
    // The file ends inside a line: its last write stopped part-way, or it was found so when opened.
    mutable bool lineCutShort_ = false;
};

namespace detail {

// "HH:mm:ss.SSS" of `secondsSince1970` in the process's local time zone, with ASCII digits and
// the fraction cut (not rounded) to milliseconds.
std::string logTimestamp(double secondsSince1970);

} // namespace detail

} // namespace tw
