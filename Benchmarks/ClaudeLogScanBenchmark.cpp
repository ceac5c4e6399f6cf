// Scans a generated 1 GiB projects folder of assistant session logs: a cold scan from the page cache,
// a rescan after 1 MiB was appended to one log, and the summary step (spend summary and projects)
// over the entries of a full scan. The folder is generated once under the temporary
// folder and reused; peak memory is read from getrusage.
#include "Providers/ClaudeCode/ClaudeCodeLogScanner.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tw::ClaudeCodeLogScanner;
using tw::Date;

constexpr int64_t targetBytes = int64_t{1} << 30;
constexpr int projectCount = 16;
constexpr int sessionsPerProject = 8;
constexpr int64_t sessionBytes = targetBytes / (projectCount * sessionsPerProject);

fs::path benchRoot() {
    return fs::temp_directory_path() / "tallywick-bench-assistant-logs-1g";
}
fs::path projectsRoot() {
    return benchRoot() / "projects";
}
fs::path readyMarker() {
    return benchRoot() / "ready";
}

// Writes realistic session logs: user prompts, assistant responses whose content blocks each repeat
// the response's usage and request id, large tool results, and the odd system line.
class SessionWriter {
public:
    explicit SessionWriter(uint32_t seed)
        : random_(seed) {
        buildCorpus();
    }

    std::string hex(size_t digits) {
        static constexpr char alphabet[] = "0123456789abcdef";
        std::string out(digits, '0');
        for (char& c : out) {
            c = alphabet[random_() % 16];
        }
        return out;
    }
    std::string uuid() { return hex(8) + "-" + hex(4) + "-4" + hex(3) + "-a" + hex(3) + "-" + hex(12); }

    // A slice of escaped text that never ends inside an escape sequence.
    std::string_view text(size_t bytes) {
        bytes = std::min(bytes, corpus_.size() / 2);
        size_t start = 1 + random_() % (corpus_.size() - bytes - 1);
        size_t before = 0;
        while (before < start && corpus_[start - 1 - before] == '\\') {
            ++before;
        }
        start += before % 2; // never begin on the second byte of an escape
        std::string_view slice(corpus_.data() + start, bytes);
        size_t backslashes = 0;
        while (backslashes < slice.size() && slice[slice.size() - 1 - backslashes] == '\\') {
            ++backslashes;
        }
        if (backslashes % 2 == 1) {
            slice.remove_suffix(1);
        }
        return slice;
    }

    size_t toolResultSize() {
        const uint32_t roll = random_() % 100;
        if (roll < 60) {
            return 500 + random_() % 3500;
        }
        if (roll < 90) {
            return 4000 + random_() % 36000;
        }
        return 40000 + random_() % 260000;
    }

    void session(std::string& out, const std::string& cwd, double startSince1970) {
        const std::string sessionId = uuid();
        const std::string head = R"({"parentUuid":")" + uuid() + R"(","isSidechain":false,"cwd":")" + cwd +
                                 R"(","sessionId":")" + sessionId + R"(","version":"2.1.3","gitBranch":"main",)";
        double at = startSince1970;
        while (static_cast<int64_t>(out.size()) < sessionBytes) {
            at += 5 + random_() % 120;
            if (random_() % 6 == 0) {
                out += head + R"("type":"user","message":{"role":"user","content":")" +
                       std::string(text(200 + random_() % 1500)) + R"("},"uuid":")" + uuid() + R"(","timestamp":")" +
                       timestamp(at) + "\"}\n";
            }
            // One response, written as one line per content block, each carrying the same usage.
            const std::string requestId = "req_" + hex(24);
            const std::string messageId = "msg_" + hex(24);
            const std::string model = random_() % 5 == 0 ? "claude-haiku-4-5-20260101" : "claude-opus-4-6";
            const std::string usage =
                R"("usage":{"input_tokens":)" + std::to_string(random_() % 50) + R"(,"cache_creation_input_tokens":)" +
                std::to_string(random_() % 5000) + R"(,"cache_read_input_tokens":)" +
                std::to_string(random_() % 90000) +
                R"(,"cache_creation":{"ephemeral_5m_input_tokens":0,"ephemeral_1h_input_tokens":)" +
                std::to_string(random_() % 5000) + R"(},"output_tokens":)" + std::to_string(random_() % 2000) +
                R"(,"service_tier":"standard"})";
            const int blocks = 1 + static_cast<int>(random_() % 3);
            for (int b = 0; b < blocks; ++b) {
                const bool tool = b == blocks - 1 && random_() % 3 != 0;
                std::string content =
                    tool ? R"({"type":"tool_use","id":"toolu_)" + hex(24) +
                               R"(","name":"Read","input":{"file_path":")" + cwd + "/src/" + hex(6) +
                               R"(.cpp","note":")" + std::string(text(100 + random_() % 1500)) + "\"}}"
                         : R"({"type":"text","text":")" + std::string(text(200 + random_() % 3800)) + "\"}";
                out += head + R"("message":{"id":")" + messageId +
                       R"(","type":"message","role":"assistant","model":")" + model + R"(","content":[)" + content +
                       R"(],"stop_reason":null,)" + usage + R"(},"requestId":")" + requestId +
                       R"(","type":"assistant","uuid":")" + uuid() + R"(","timestamp":")" + timestamp(at) + "\"}\n";
            }
            at += 1;
            const std::string_view result = text(toolResultSize());
            out += head + R"("type":"user","message":{"role":"user","content":[{"tool_use_id":"toolu_)" + hex(24) +
                   R"(","type":"tool_result","content":")" + std::string(result) + R"("}]},"uuid":")" + uuid() +
                   R"(","timestamp":")" + timestamp(at) + R"(","toolUseResult":{"stdout":")" +
                   std::string(result.substr(0, std::min<size_t>(result.size(), 2000))) +
                   R"(","stderr":"","interrupted":false}})" + "\n";
            if (random_() % 40 == 0) {
                out += R"({"type":"system","subtype":"compact","content":"Conversation compacted","timestamp":")" +
                       timestamp(at) + "\"}\n";
            }
        }
    }

    static std::string timestamp(double since1970) {
        const auto seconds = static_cast<time_t>(since1970);
        struct tm parts {};
        gmtime_r(&seconds, &parts);
        char buffer[40];
        strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &parts);
        return std::string(buffer) + ".123Z";
    }

private:
    void buildCorpus() {
        static const char* words[] = {
            "int",
            "return",
            "const",
            "auto",
            "std::vector<int>",
            "if",
            "else",
            "for",
            "while",
            "struct",
            "namespace",
            "template",
            "value",
            "result",
            "buffer",
            "size_t",
            "nullptr",
            "true",
            "false",
            "break",
            "\\\"quoted\\\"",
            "\\n",
            "\\n    ",
            "\\t",
            "{",
            "}",
            "(",
            ")",
            ";",
            "=",
            "==",
            "->",
            "::",
            "//",
            "user",
            "usage",
            "message",
            "config",
            "error",
            "warning",
            "build",
            "test",
            "passed",
            "failed",
            "function",
            "variable",
            "\\\\path\\\\to",
            "https://example.test/docs",
            "0x7f",
            "42",
            "3.14",
            "the",
            "a",
            "of",
            "and",
            "to",
            "in",
            "is",
            "that",
            "with",
            "this",
            "it",
            "on",
            "by",
        };
        constexpr size_t wordCount = sizeof(words) / sizeof(words[0]);
        corpus_.reserve(8 << 20);
        while (corpus_.size() < (8u << 20)) {
            corpus_ += words[random_() % wordCount];
            corpus_ += random_() % 7 == 0 ? "\\n" : " ";
        }
    }

    std::mt19937 random_;
    std::string corpus_;
};

int64_t folderBytes(const fs::path& root) {
    int64_t total = 0;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (item.is_regular_file()) {
            total += static_cast<int64_t>(item.file_size());
        }
    }
    return total;
}

// Generated in a child process, so the generator's memory never counts in the scan's peak.
void ensureFolder() {
    if (fs::exists(readyMarker())) {
        return;
    }
    fs::remove_all(benchRoot());
    fs::create_directories(projectsRoot());
    const pid_t child = fork();
    if (child == 0) {
        const double now = static_cast<double>(time(nullptr));
        for (int p = 0; p < projectCount; ++p) {
            SessionWriter writer(static_cast<uint32_t>(1000 + p));
            const std::string cwd = "/home/dev/project-" + std::to_string(p);
            const fs::path folder = projectsRoot() / ("-home-dev-project-" + std::to_string(p));
            fs::create_directories(folder);
            for (int s = 0; s < sessionsPerProject; ++s) {
                std::string out;
                out.reserve(static_cast<size_t>(sessionBytes) + (1 << 20));
                writer.session(out, cwd, now - 29 * 86400.0 + (p * sessionsPerProject + s) * 15000.0);
                const fs::path file = folder / (writer.uuid() + ".jsonl");
                FILE* f = std::fopen(file.c_str(), "wb");
                std::fwrite(out.data(), 1, out.size(), f);
                std::fclose(f);
            }
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    FILE* marker = std::fopen(readyMarker().c_str(), "w");
    std::fclose(marker);
}

// Reads every log once so the scans below measure the page cache, not the disk.
void warmPageCache(const fs::path& root) {
    std::vector<char> buffer(1 << 20);
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (!item.is_regular_file()) {
            continue;
        }
        const int fd = ::open(item.path().c_str(), O_RDONLY | O_CLOEXEC);
        while (fd >= 0 && ::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

Date scanTime() {
    // The newest log's date, so a reused folder stays inside the 31-day listing window.
    Date newest = Date::distantPast();
    for (const auto& item : fs::recursive_directory_iterator(projectsRoot())) {
        struct stat st {};
        if (::stat(item.path().c_str(), &st) == 0) {
            newest = std::max(newest, Date::fromTimeIntervalSince1970(static_cast<double>(st.st_mtim.tv_sec)));
        }
    }
    return newest.addingTimeInterval(3600);
}

double peakResidentBytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

void BM_ColdScan(benchmark::State& state) {
    ensureFolder();
    warmPageCache(projectsRoot());
    const int64_t bytes = folderBytes(projectsRoot());
    const Date now = scanTime();
    const double residentBefore = peakResidentBytes();
    size_t entries = 0;
    tw::detail::LogScanStatistics statistics;
    for (auto _ : state) {
        ClaudeCodeLogScanner scanner;
        auto list = scanner.scanEntries(projectsRoot(), now);
        entries = list ? list->size() : 0;
        statistics = scanner.lastScanStatistics();
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    // The same rate in decimal units (10^9 bytes per second).
    state.counters["GB_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * bytes) / 1e9, benchmark::Counter::kIsRate);
    state.counters["folder_MiB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["files"] = static_cast<double>(statistics.filesListed);
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["lines_parsed"] = static_cast<double>(statistics.linesParsed);
    state.counters["peak_rss_MiB"] = peakResidentBytes() / (1 << 20);
    state.counters["rss_before_MiB"] = residentBefore / (1 << 20);
}
BENCHMARK(BM_ColdScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_RescanAfterAppend(benchmark::State& state) {
    ensureFolder();
    warmPageCache(projectsRoot());
    const Date now = scanTime();
    ClaudeCodeLogScanner scanner;
    if (!scanner.scanEntries(projectsRoot(), now)) {
        state.SkipWithError("no logs listed");
        return;
    }
    // 1 MiB of whole session lines to append to one log.
    SessionWriter writer(99);
    std::string chunk;
    writer.session(chunk, "/home/dev/project-0", static_cast<double>(time(nullptr)));
    std::string appended = chunk.substr(0, chunk.rfind('\n', 1 << 20) + 1);
    appended.resize(1 << 20, ' ');
    appended.back() = '\n';

    const fs::path target = *std::find_if(fs::recursive_directory_iterator(projectsRoot()), {},
                                          [](const auto& item) { return item.is_regular_file(); });
    const auto originalSize = static_cast<off_t>(fs::file_size(target));
    tw::detail::LogScanStatistics statistics;
    for (auto _ : state) {
        state.PauseTiming();
        {
            FILE* f = std::fopen(target.c_str(), "ab");
            std::fwrite(appended.data(), 1, appended.size(), f);
            std::fclose(f);
        }
        state.ResumeTiming();
        auto list = scanner.scanEntries(projectsRoot(), now);
        benchmark::DoNotOptimize(list);
        state.PauseTiming();
        statistics = scanner.lastScanStatistics();
        if (statistics.filesOpened != 1 || statistics.bytesRead != static_cast<int64_t>(appended.size())) {
            state.SkipWithError("the rescan read more than the appended bytes");
            break;
        }
        state.ResumeTiming();
    }
    if (::truncate(target.c_str(), originalSize) != 0) {
        state.SkipWithError("could not restore the log after appending");
    }
    state.counters["files_opened"] = static_cast<double>(statistics.filesOpened);
    state.counters["bytes_read"] = static_cast<double>(statistics.bytesRead);
    state.counters["files_listed"] = static_cast<double>(statistics.filesListed);
}
BENCHMARK(BM_RescanAfterAppend)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

void BM_SummaryStep(benchmark::State& state) {
    ensureFolder();
    warmPageCache(projectsRoot());
    const Date now = scanTime();
    ClaudeCodeLogScanner scanner;
    const auto entries = scanner.scanEntries(projectsRoot(), now);
    if (!entries) {
        state.SkipWithError("no logs listed");
        return;
    }
    const bool summaryOnly = state.range(0) == 0;
    for (auto _ : state) {
        if (summaryOnly) {
            auto summary = ClaudeCodeLogScanner::summarize(*entries, now);
            benchmark::DoNotOptimize(summary);
        } else {
            auto projects = ClaudeCodeLogScanner::projects(ClaudeCodeLogScanner::deduplicated(*entries), now);
            benchmark::DoNotOptimize(projects);
        }
    }
    state.SetLabel(summaryOnly ? "spend summary" : "deduplicate + projects");
    state.counters["entries"] = static_cast<double>(entries->size());
}
BENCHMARK(BM_SummaryStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a provider fetch pays when the logs are unchanged but the one-minute cache has run out: the
// walk, the cache check and the summary step.
void BM_SummaryAfterCacheExpiry(benchmark::State& state) {
    ensureFolder();
    warmPageCache(projectsRoot());
    const Date now = scanTime();
    ClaudeCodeLogScanner scanner;
    const tw::Environment environment{{"CLAUDE_CONFIG_DIR", benchRoot().string()}};
    if (!scanner.summary(environment, now)) {
        state.SkipWithError("no summary");
        return;
    }
    double offset = 0;
    for (auto _ : state) {
        offset += ClaudeCodeLogScanner::minimumInterval;
        auto summary = scanner.summary(environment, now.addingTimeInterval(offset));
        benchmark::DoNotOptimize(summary);
    }
    state.counters["peak_rss_MiB"] = peakResidentBytes() / (1 << 20);
}
BENCHMARK(BM_SummaryAfterCacheExpiry)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

} // namespace
