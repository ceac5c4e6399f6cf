// A logger that discards everything, for callers that have nowhere to log.
#pragma once

#include "HostAPI/LoggerAPI.hpp"

namespace tw {

class NullLogger final : public LoggerAPI {
public:
    void log(LogLevel, std::string_view, std::string_view) const override {}
};

} // namespace tw
