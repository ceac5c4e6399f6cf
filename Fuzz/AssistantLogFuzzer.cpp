// The two coding assistants' local logs. The Claude Code scanner reads its files in chunks, so the
// input is placed after filler that ends just before a chunk edge (the first two bytes choose how
// far before it), putting the input's lines across the edge; the file is read from the start and
// again from inside the input, as a later pass resumes. The Codex session parser reads one file's
// bytes. Neither may throw: their callers treat a log they cannot read as absent.
#include "FuzzInput.hpp"
#include "Providers/ClaudeCode/ClaudeCodeLogScanner.hpp"
#include "Providers/Codex/CodexSessionScanner.hpp"

#include <fstream>
#include <string>

namespace {

// The scanner's read size.
constexpr std::size_t readChunk = 256 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace tw;
    if (size < 2) {
        return 0;
    }
    const std::size_t before = (static_cast<std::size_t>(data[0]) << 8 | data[1]) % 4096;
    const std::string_view input = fuzz::text(data + 2, size - 2);

    const Date now = Date::fromTimeIntervalSince1970(1'780'000'000);
    const std::filesystem::path file = fuzz::scratchFolder() / "session.jsonl";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        std::string filler(readChunk - before - 1, ' ');
        filler += '\n';
        out << filler << input;
    }
    const ClaudeCodeLogScanner::ParseResult whole = ClaudeCodeLogScanner::parse(file, 0);
    const auto resumeAt = static_cast<int64_t>(readChunk - before + input.size() / 2);
    (void)ClaudeCodeLogScanner::parse(file, resumeAt);
    const std::vector<ClaudeLogEntry> kept = ClaudeCodeLogScanner::deduplicated(whole.entries);
    (void)ClaudeCodeLogScanner::summarize(kept, now);
    (void)ClaudeCodeLogScanner::projects(kept, now);

    (void)CodexSessionScanner::parse(input);
    return 0;
}
