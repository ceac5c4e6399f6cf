// The per-account history file and the request log: both are read line by line, and a line that
// does not decode is skipped, never an error.
#include "FuzzInput.hpp"
#include "History/HistoryStore.hpp"
#include "Support/Diagnostics/NetworkLog.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace tw;
    const std::string_view input = fuzz::text(data, size);
    // Neither reader may throw: the stores call them outside any handler of their own.
    (void)detail::decodeHistoryFile(input);
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        (void)detail::decodeNetworkLine(input.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
