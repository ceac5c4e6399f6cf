// Recording of log lines for tests.
#include "Support/CapturingLogger.hpp"

#include "HostAPI/Redaction.hpp"

#include <algorithm>

namespace tw::test {

void CapturingLogger::log(LogLevel level, std::string_view category, std::string_view message) const {
    CapturedLine line{level, std::string(category), Redaction::scrub(message), std::string(message)};
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

std::vector<CapturedLine> CapturingLogger::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<CapturedLine> CapturingLogger::lines(LogLevel level) const {
    std::vector<CapturedLine> result;
    std::lock_guard lock(mutex_);
    std::copy_if(lines_.begin(), lines_.end(), std::back_inserter(result),
                 [level](const CapturedLine& line) { return line.level == level; });
    return result;
}

std::vector<CapturedLine> CapturingLogger::lines(std::string_view category) const {
    std::vector<CapturedLine> result;
    std::lock_guard lock(mutex_);
    std::copy_if(lines_.begin(), lines_.end(), std::back_inserter(result),
                 [category](const CapturedLine& line) { return line.category == category; });
    return result;
}

std::vector<std::string> CapturingLogger::messages() const {
    std::vector<std::string> result;
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_) {
        result.push_back(line.message);
    }
    return result;
}

bool CapturingLogger::contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [text](const CapturedLine& line) { return line.message.find(text) != std::string::npos; });
}

std::size_t CapturingLogger::count() const {
    std::lock_guard lock(mutex_);
    return lines_.size();
}

void CapturingLogger::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

} // namespace tw::test
