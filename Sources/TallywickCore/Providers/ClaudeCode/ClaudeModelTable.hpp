// Process-wide intern table of model names as the logs spell them, with each name's rate and
// estimate flag worked out once when the name is first met. Grows only, so indexes stay valid.
#pragma once

#include "Providers/ClaudeCode/ClaudeModelPricing.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct ClaudeModelTable {
    ClaudeModelTable() = delete;

    // The index of the name (exact, case-sensitive), appending it and pricing it when new.
    static int32_t intern(std::string_view name);

    // Reads by index; an index that is negative or past the end reads as absent.
    static std::optional<std::string> name(int32_t index);
    // Absent also when the model is unpriced or non-billable.
    static std::optional<ClaudeModelPricing::Rate> rate(int32_t index);
    // False for an index that reads as absent.
    static bool estimated(int32_t index);
};

} // namespace tw
