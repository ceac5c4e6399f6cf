// A substitute LoggerAPI for tests that keeps every line. Like the real logger it scrubs each
// message, so tests see what would reach the log; the raw text is kept beside it for tests that
// check what a caller handed over.
#pragma once

#include "HostAPI/LoggerAPI.hpp"

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::test {

struct CapturedLine {
    LogLevel level;
    std::string category;
    std::string message;    // scrubbed, as a real logger keeps it
    std::string rawMessage; // as the caller passed it

    bool operator==(const CapturedLine&) const = default;
};

class CapturingLogger final : public LoggerAPI {
public:
    void log(LogLevel level, std::string_view category, std::string_view message) const override;

    std::vector<CapturedLine> lines() const;
    // The lines of one level, or of one category.
    std::vector<CapturedLine> lines(LogLevel level) const;
    std::vector<CapturedLine> lines(std::string_view category) const;
    // Scrubbed messages in order.
    std::vector<std::string> messages() const;
    // True when any scrubbed message contains `text`.
    bool contains(std::string_view text) const;
    std::size_t count() const;
    void clear();

private:
    mutable std::mutex mutex_;
    mutable std::vector<CapturedLine> lines_;
};

} // namespace tw::test
