// Display texts of a process sample.
#include "ProcessMetrics.hpp"

#include "Foundation/NumberText.hpp"

namespace tw {

// Megabytes here are 1,048,576 bytes, yet the unit changes at 1000: 1000 megabytes divided by 1024
// is 0.98 and reads "1.0 GB".
std::string ProcessMetrics::memoryDescription() const {
    const double megabytes = static_cast<double>(residentBytes) / 1048576.0;
    if (megabytes < 1000) {
        return NumberText::fixed(megabytes, 0) + " MB";
    }
    return NumberText::fixed(megabytes / 1024.0, 1) + " GB";
}

std::string ProcessMetrics::cpuDescription() const {
    // Without this cut-off, 0.06 would round up to "0.1%".
    if (cpuPercent < 0.1) {
        return "0%";
    }
    return NumberText::fixed(cpuPercent, 1) + "%";
}

} // namespace tw
