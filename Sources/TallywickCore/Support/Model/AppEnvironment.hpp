// The environment badge: nothing in a normal production run, a short label and one sentence of
// explanation for a debug build or a run pointed at a non-production setup through TALLYWICK_ENV.
#pragma once

#include "Foundation/Environment.hpp"

#include <optional>
#include <string>

namespace tw {

struct AppEnvironment {
    std::optional<std::string> label;
    std::optional<std::string> detail;

    AppEnvironment() = default;
    AppEnvironment(std::optional<std::string> label_, std::optional<std::string> detail_)
        : label(std::move(label_))
        , detail(std::move(detail_)) {}

    static const AppEnvironment& production();
    static const std::string& overrideKey(); // "TALLYWICK_ENV"

    bool isProduction() const { return !label.has_value(); }

    static AppEnvironment resolve(const Environment& environment, bool isDebugBuild);

    bool operator==(const AppEnvironment&) const = default;
};

} // namespace tw
