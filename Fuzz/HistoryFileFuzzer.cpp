// The per-account history file and the request log: both are read line by line, and a line that
// does not decode is skipped, never an error; the history reads either line ending alike.
#include "FuzzInput.hpp"
#include "History/HistoryStore.hpp"
#include "Support/Diagnostics/NetworkLog.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace tw;
    const std::string_view input = fuzz::text(data, size);
    // Neither reader may throw: the stores call them outside any handler of their own.
    const detail::DecodedHistory decoded = detail::decodeHistoryFile(input);
    // A file written with carriage return and line feed reads as the same file with line feeds.
    if (input.find('\r') == std::string_view::npos) {
        std::string crlf;
        for (const char c : input) {
            crlf += c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
        }
        const detail::DecodedHistory again = detail::decodeHistoryFile(crlf);
        if (again.samples != decoded.samples || again.skippedLines != decoded.skippedLines) {
            fuzz::finding("a carriage return before the line feeds changed what the history reads");
        }
    }
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        (void)detail::decodeNetworkLine(input.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
