// One sample of what the running application costs: memory footprint, processor use since the
// previous sample, and thread count, with the two texts the advanced settings show.
#pragma once

#include <cstdint>
#include <string>

namespace tw {

struct ProcessMetrics {
    // Memory the process itself is charged for: anonymous and shared memory in RAM plus what was
    // swapped out, not file pages the kernel can drop at will.
    uint64_t residentBytes = 0;
    // Percent of one core since the previous sample; above 100 on several cores; never negative.
    double cpuPercent = 0;
    int64_t threadCount = 0;

    // "999 MB" below 1000 megabytes (of 1,048,576 bytes), "1.0 GB" from there on.
    std::string memoryDescription() const;
    // "0%" below 0.1 percent, otherwise one decimal and "%".
    std::string cpuDescription() const;

    bool operator==(const ProcessMetrics&) const = default;
};

} // namespace tw
