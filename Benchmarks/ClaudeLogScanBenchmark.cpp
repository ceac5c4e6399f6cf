// Refreshes generated projects folders of assistant session logs the way the provider does (scan,
// spend summary and projects): a cold refresh on one and on four threads (wall and process CPU
// time), each held against a plain read of the same files on as many threads in the same run and
// against the floor under any reader on the JSON library's selective API (that read, the usage
// search and the library's first pass over each usage line), a refresh after 1 MiB was appended to
// one log, a refresh with nothing changed, and the peak
// memory of a whole refresh. Three folder shapes: "sparse" (long tool results, responses written as
// up to three lines, 128 logs), "dense" (about 220,000 usage lines per GiB, a tenth of them
// repeated, 128 logs) and "crowded" (the dense lines in about 900 logs per GiB, as a heavy
// user's folder holds them). The folders are generated under the temporary folder, reused while the
// program runs and removed when it ends; peak memory is measured in a child process, so each figure
// is that refresh's own.
#include "Providers/ClaudeCode/ClaudeCodeLogScanner.hpp"
#include "Providers/ClaudeCode/UsageKeySearch.hpp"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tw::ClaudeCodeLogScanner;
using tw::Date;

enum class Shape { sparse, dense, crowded };

// One generated folder: its shape and size in GiB.
struct FolderShape {
    Shape shape = Shape::sparse;
    int gib = 1;

    bool dense() const { return shape != Shape::sparse; }
    // Project folders and logs in each: 128 logs whatever the size, or 925 per GiB when crowded.
    int projectCount() const { return shape == Shape::crowded ? 37 : 16; }
    int sessionsPerProject() const { return shape == Shape::crowded ? 25 * gib : 8; }
    int logCount() const { return projectCount() * sessionsPerProject(); }
    std::string name() const {
        static const char* names[] = {"sparse", "dense", "crowded"};
        return std::string(names[static_cast<int>(shape)]) + "-" + std::to_string(gib) + "g";
    }
    fs::path root() const { return fs::temp_directory_path() / ("tallywick-bench-assistant-logs-" + name()); }
    fs::path projects() const { return root() / "projects"; }
    fs::path ready() const { return root() / "ready"; }
    tw::Environment environment() const { return {{"CLAUDE_CONFIG_DIR", root().string()}}; }
    int64_t sessionBytes() const { return (int64_t{gib} << 30) / logCount(); }
    // The sessions start one after another over the last 29 days.
    double sessionSpacing() const { return std::min(15000.0, 29 * 86400.0 / logCount()); }
};

FolderShape shapeOf(const benchmark::State& state) {
    return FolderShape{static_cast<Shape>(state.range(0)), static_cast<int>(state.range(1))};
}

// Removes every folder this run generated when the program ends.
struct GeneratedFolders {
    std::vector<fs::path> roots;
    ~GeneratedFolders() {
        for (const auto& root : roots) {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        }
    }
};
GeneratedFolders generated;

// Writes realistic session logs: user prompts, assistant responses whose content blocks each repeat
// the response's usage and request id, large tool results, and the odd system line.
class SessionWriter {
public:
    SessionWriter(uint32_t seed, bool dense)
        : random_(seed)
        , dense_(dense) {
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
        if (dense_) {
            // Short tool results: most of a busy log's bytes are responses and their usage.
            return roll < 70 ? 300 + random_() % 1300 : 2000 + random_() % 2600;
        }
        if (roll < 60) {
            return 500 + random_() % 3500;
        }
        if (roll < 90) {
            return 4000 + random_() % 36000;
        }
        return 40000 + random_() % 260000;
    }

    void session(std::string& out, const std::string& cwd, double startSince1970, int64_t sessionBytes) {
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
            // The dense shape writes most responses as one line and a tenth as two.
            const int blocks = dense_ ? (random_() % 10 == 0 ? 2 : 1) : 1 + static_cast<int>(random_() % 3);
            for (int b = 0; b < blocks; ++b) {
                const bool tool = b == blocks - 1 && random_() % 3 != 0;
                std::string content =
                    tool ? R"({"type":"tool_use","id":"toolu_)" + hex(24) +
                               R"(","name":"Read","input":{"file_path":")" + cwd + "/src/" + hex(6) +
                               R"(.cpp","note":")" + std::string(text(100 + random_() % 1500)) + "\"}}"
                         : R"({"type":"text","text":")" +
                               std::string(text(dense_ ? 100 + random_() % 1400 : 200 + random_() % 3800)) + "\"}";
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
    bool dense_ = false;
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
void ensureFolder(const FolderShape& shape) {
    // Also a folder a stopped run left behind goes when this run ends.
    if (std::find(generated.roots.begin(), generated.roots.end(), shape.root()) == generated.roots.end()) {
        generated.roots.push_back(shape.root());
    }
    if (fs::exists(shape.ready()) && fs::exists(shape.projects())) {
        return;
    }
    fs::remove_all(shape.root());
    fs::create_directories(shape.projects());
    const pid_t child = fork();
    if (child == 0) {
        const double now = static_cast<double>(time(nullptr));
        for (int p = 0; p < shape.projectCount(); ++p) {
            SessionWriter writer(static_cast<uint32_t>(1000 + p), shape.dense());
            const std::string cwd = "/home/dev/project-" + std::to_string(p);
            const fs::path folder = shape.projects() / ("-home-dev-project-" + std::to_string(p));
            fs::create_directories(folder);
            for (int s = 0; s < shape.sessionsPerProject(); ++s) {
                std::string out;
                out.reserve(static_cast<size_t>(shape.sessionBytes()) + (1 << 20));
                writer.session(out, cwd,
                               now - 29 * 86400.0 + (p * shape.sessionsPerProject() + s) * shape.sessionSpacing(),
                               shape.sessionBytes());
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
    // The freshly written gigabytes go to disk now, not in the background while a refresh is timed.
    ::sync();
    FILE* marker = std::fopen(shape.ready().c_str(), "w");
    std::fclose(marker);
}

// Reads every log once so the refreshes below measure the page cache, not the disk.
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

// The logs a cold refresh reads, found before any timing starts.
std::vector<fs::path> logPaths(const fs::path& root) {
    std::vector<fs::path> paths;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (item.is_regular_file() && item.path().extension() == ".jsonl") {
            paths.push_back(item.path());
        }
    }
    return paths;
}

// The process's CPU time so far (user and system, every thread), in seconds.
double processCPUSeconds() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs work() on `threads` threads at once and returns the seconds until all are done.
template <class Work> double onThreads(size_t threads, Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t) {
        helpers.emplace_back([&work] { work(); });
    }
    work();
    for (auto& helper : helpers) {
        helper.join();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

// The floor a scan is held against: the same files opened and read whole with the scanner's buffer
// size, on `threads` threads taking whole files from a shared queue, nothing parsed. Seconds.
double plainReadSeconds(const std::vector<fs::path>& paths, size_t threads) {
    std::atomic<size_t> next{0};
    std::atomic<int64_t> total{0};
    const double seconds = onThreads(threads, [&] {
        std::vector<char> buffer(256 * 1024);
        int64_t bytes = 0;
        for (size_t i; (i = next.fetch_add(1)) < paths.size();) {
            const int fd = ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            struct stat st {};
            ::fstat(fd, &st);
            for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
                bytes += got;
            }
            ::close(fd);
        }
        total += bytes;
    });
    benchmark::DoNotOptimize(total.load());
    return seconds;
}

// The least a reader built on the JSON library's selective API must do, with nothing read out of a
// line and nothing counted: the plain read above, the search for the usage key over every byte,
// and the library's first pass (the index of the structural characters) over each line holding
// it. Seconds.
double floorSeconds(const std::vector<fs::path>& paths, size_t threads) {
    std::atomic<size_t> next{0};
    std::atomic<int64_t> total{0};
    return onThreads(threads, [&] {
        constexpr size_t chunk = 256 * 1024;
        std::vector<char> buffer(chunk + simdjson::SIMDJSON_PADDING);
        simdjson::ondemand::parser parser;
        int64_t lines = 0;
        for (size_t i; (i = next.fetch_add(1)) < paths.size();) {
            const int fd = ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            size_t held = 0; // bytes of an unfinished line carried to the buffer's start
            for (ssize_t got; (got = ::read(fd, buffer.data() + held, chunk - held)) > 0;) {
                char* const data = buffer.data();
                const size_t length = held + static_cast<size_t>(got);
                size_t lineStart = 0;
                for (;;) {
                    const char* hit = tw::detail::findUsageKey(data + lineStart, data + length);
                    if (hit == nullptr) {
                        const void* feed = memrchr(data + lineStart, '\n', length - lineStart);
                        lineStart = feed != nullptr ? static_cast<size_t>(static_cast<const char*>(feed) - data) + 1
                                                    : lineStart;
                        break;
                    }
                    if (const void* feed =
                            memrchr(data + lineStart, '\n', static_cast<size_t>(hit - data) - lineStart)) {
                        lineStart = static_cast<size_t>(static_cast<const char*>(feed) - data) + 1;
                    }
                    const void* end = std::memchr(hit, '\n', static_cast<size_t>(data + length - hit));
                    if (end == nullptr) {
                        break;
                    }
                    const auto lineEnd = static_cast<size_t>(static_cast<const char*>(end) - data);
                    simdjson::ondemand::document document;
                    if (parser.iterate(data + lineStart, lineEnd - lineStart, buffer.size() - lineStart)
                            .get(document) == simdjson::SUCCESS) {
                        ++lines;
                    }
                    lineStart = lineEnd + 1;
                }
                held = length - lineStart;
                if (held == chunk) {
                    held = 0; // only tool output runs longer than the buffer, and it holds no usage
                }
                std::memmove(data, data + lineStart, held);
            }
            ::close(fd);
        }
        total += lines;
    });
}

Date scanTime(const FolderShape& shape) {
    // The newest log's date, so a reused folder stays inside the 31-day listing window.
    Date newest = Date::distantPast();
    for (const auto& item : fs::recursive_directory_iterator(shape.projects())) {
        struct stat st {};
        if (::stat(item.path().c_str(), &st) == 0) {
            newest = std::max(newest, Date::fromTimeIntervalSince1970(static_cast<double>(st.st_mtim.tv_sec)));
        }
    }
    return newest.addingTimeInterval(3600);
}

// What the provider asks of the scanner on a refresh.
bool refresh(ClaudeCodeLogScanner& scanner, const FolderShape& shape, Date now) {
    auto summary = scanner.summary(shape.environment(), now);
    auto projects = scanner.projects(shape.environment(), now);
    benchmark::DoNotOptimize(summary);
    benchmark::DoNotOptimize(projects);
    return summary.has_value() && projects.has_value();
}

// 1 MiB of whole session lines, to append to one log.
std::string appendedMiB(bool dense) {
    SessionWriter writer(99, dense);
    std::string chunk;
    writer.session(chunk, "/home/dev/project-0", static_cast<double>(time(nullptr)), 2 << 20);
    std::string appended = chunk.substr(0, chunk.rfind('\n', 1 << 20) + 1);
    appended.resize(1 << 20, ' ');
    appended.back() = '\n';
    return appended;
}

fs::path firstLog(const FolderShape& shape) {
    return *std::find_if(fs::recursive_directory_iterator(shape.projects()), {},
                         [](const auto& item) { return item.is_regular_file(); });
}

// A cold refresh and a refresh after an append, in a child process whose peak resident size is the
// figure: the parent's own memory (folders generated, other benchmarks) never counts. Registered
// first, so the parent has started no worker threads yet when it forks and the child's executor
// starts afresh.
// The folders the whole-refresh figures are taken on: sparse 1 GiB, dense 1 and 4 GiB, crowded 1 and
// 4 GiB (shape 0 sparse, 1 dense, 2 crowded).
void everyShape(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"shape", "GiB"})->Args({0, 1})->Args({1, 1})->Args({1, 4})->Args({2, 1})->Args({2, 4});
}

void BM_RefreshPeakMemory(benchmark::State& state) {
    const FolderShape shape = shapeOf(state);
    ensureFolder(shape);
    warmPageCache(shape.projects());
    const Date now = scanTime(shape);
    const std::string appended = appendedMiB(shape.dense());
    const fs::path target = firstLog(shape);
    const auto originalSize = static_cast<off_t>(fs::file_size(target));
    double peakMiB = 0;
    for (auto _ : state) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            ClaudeCodeLogScanner scanner;
            refresh(scanner, shape, now);
            FILE* f = std::fopen(target.c_str(), "ab");
            std::fwrite(appended.data(), 1, appended.size(), f);
            std::fclose(f);
            refresh(scanner, shape, now.addingTimeInterval(ClaudeCodeLogScanner::minimumInterval));
            struct rusage usage {};
            getrusage(RUSAGE_SELF, &usage);
            const double peak = static_cast<double>(usage.ru_maxrss) / 1024.0;
            (void)!::write(pipeFds[1], &peak, sizeof peak);
            _exit(0);
        }
        ::close(pipeFds[1]);
        (void)!::read(pipeFds[0], &peakMiB, sizeof peakMiB);
        ::close(pipeFds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (::truncate(target.c_str(), originalSize) != 0) {
            state.SkipWithError("could not restore the log after appending");
        }
    }
    state.SetLabel(shape.name() + ", whole process");
    state.counters["peak_rss_MiB"] = peakMiB;
}
BENCHMARK(BM_RefreshPeakMemory)->Apply(everyShape)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ColdRefresh(benchmark::State& state) {
    const FolderShape shape = shapeOf(state);
    ensureFolder(shape);
    warmPageCache(shape.projects());
    const int64_t bytes = folderBytes(shape.projects());
    const Date now = scanTime(shape);
    const auto threads = static_cast<size_t>(state.range(2));
    const std::vector<fs::path> paths = logPaths(shape.projects());
    tw::detail::LogScanStatistics statistics;
    size_t records = 0;
    // Each scan next to a plain read just before it, so both see the same machine.
    double scanSeconds = 0;
    double readSeconds = 0;
    double readCPUSeconds = 0;
    double floorSecondsTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double cpuBefore = processCPUSeconds();
        readSeconds += plainReadSeconds(paths, threads);
        readCPUSeconds += processCPUSeconds() - cpuBefore;
        floorSecondsTotal += floorSeconds(paths, threads);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        ClaudeCodeLogScanner scanner;
        scanner.setReadThreads(threads);
        if (!refresh(scanner, shape, now)) {
            state.SkipWithError("no summary");
            return;
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        scanSeconds += elapsed.count();
        statistics = scanner.lastScanStatistics();
        state.PauseTiming();
        for (const auto& [path, entry] : scanner.cache()) {
            records += entry.entries.size();
        }
        state.ResumeTiming();
    }
    state.SetLabel(shape.name() + ", " + std::to_string(threads) + " thread(s)");
    // The plain read's time, and the scan's as a multiple of it: the figure that holds on any machine.
    state.counters["read_ms"] = 1000 * readSeconds / static_cast<double>(state.iterations());
    // The plain read's own CPU time: what reading alone costs more on several threads than on one.
    state.counters["read_cpu_ms"] = 1000 * readCPUSeconds / static_cast<double>(state.iterations());
    state.counters["x_read"] = readSeconds > 0 ? scanSeconds / readSeconds : 0;
    // The floor any reader on the JSON library's selective API stands on, as a multiple of the
    // plain read, and the scan as a multiple of that floor.
    state.counters["floor_ms"] = 1000 * floorSecondsTotal / static_cast<double>(state.iterations());
    state.counters["floor_x_read"] = readSeconds > 0 ? floorSecondsTotal / readSeconds : 0;
    state.counters["x_floor"] = floorSecondsTotal > 0 ? scanSeconds / floorSecondsTotal : 0;
    state.SetBytesProcessed(state.iterations() * bytes);
    // The same rate in decimal units (10^9 bytes per second).
    state.counters["GB_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * bytes) / 1e9, benchmark::Counter::kIsRate);
    state.counters["folder_MiB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["files"] = static_cast<double>(statistics.filesListed);
    state.counters["usage_lines"] = static_cast<double>(records) / static_cast<double>(state.iterations());
    state.counters["usage_lines_per_GiB"] = static_cast<double>(records) / static_cast<double>(state.iterations()) /
                                            (static_cast<double>(bytes) / (1 << 30));
}
// The CPU column is the whole process's CPU time (every reading thread's), so one and four threads
// can be held against each other.
BENCHMARK(BM_ColdRefresh)
    ->ArgNames({"shape", "GiB", "threads"})
    ->Args({0, 1, 1})
    ->Args({0, 1, 4})
    ->Args({1, 1, 1})
    ->Args({1, 1, 4})
    ->Args({1, 4, 4})
    ->Args({2, 1, 1})
    ->Args({2, 1, 4})
    ->Args({2, 4, 1})
    ->Args({2, 4, 4})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(5);

void BM_RefreshAfterAppend(benchmark::State& state) {
    const FolderShape shape = shapeOf(state);
    ensureFolder(shape);
    warmPageCache(shape.projects());
    Date now = scanTime(shape);
    ClaudeCodeLogScanner scanner;
    if (!refresh(scanner, shape, now)) {
        state.SkipWithError("no summary");
        return;
    }
    const std::string appended = appendedMiB(shape.dense());
    const fs::path target = firstLog(shape);
    const auto originalSize = static_cast<off_t>(fs::file_size(target));
    tw::detail::LogScanStatistics statistics;
    int walks = 0;
    std::vector<double> seconds;
    for (auto _ : state) {
        state.PauseTiming();
        {
            FILE* f = std::fopen(target.c_str(), "ab");
            std::fwrite(appended.data(), 1, appended.size(), f);
            std::fclose(f);
        }
        now = now.addingTimeInterval(ClaudeCodeLogScanner::minimumInterval);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        refresh(scanner, shape, now);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        seconds.push_back(elapsed.count());
        statistics = scanner.lastScanStatistics();
        walks += statistics.walked ? 1 : 0;
        if (statistics.filesOpened != 1 || statistics.bytesRead != static_cast<int64_t>(appended.size())) {
            state.SkipWithError("the refresh read more than the appended bytes");
            break;
        }
        state.ResumeTiming();
    }
    if (::truncate(target.c_str(), originalSize) != 0) {
        state.SkipWithError("could not restore the log after appending");
    }
    state.SetLabel(shape.name() + ", summary and projects included");
    // The median refresh: a figure one slow turn of a shared machine does not move.
    if (!seconds.empty()) {
        std::sort(seconds.begin(), seconds.end());
        state.counters["median_ms"] = 1000 * seconds[seconds.size() / 2];
    }
    state.counters["bytes_read"] = static_cast<double>(statistics.bytesRead);
    state.counters["files_listed"] = static_cast<double>(statistics.filesListed);
    // Refreshes that walked the folder rather than being told what changed (a day boundary passing).
    state.counters["walks"] = walks;
}
BENCHMARK(BM_RefreshAfterAppend)->Apply(everyShape)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

// A refresh a minute after the last with nothing changed: what every refresh of an idle folder costs.
void BM_RefreshUnchanged(benchmark::State& state) {
    const FolderShape shape = shapeOf(state);
    ensureFolder(shape);
    warmPageCache(shape.projects());
    Date now = scanTime(shape);
    ClaudeCodeLogScanner scanner;
    if (!refresh(scanner, shape, now)) {
        state.SkipWithError("no summary");
        return;
    }
    int walks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        now = now.addingTimeInterval(ClaudeCodeLogScanner::minimumInterval);
        state.ResumeTiming();
        refresh(scanner, shape, now);
        state.PauseTiming();
        const auto statistics = scanner.lastScanStatistics();
        walks += statistics.walked ? 1 : 0;
        if (statistics.filesOpened != 0) {
            state.SkipWithError("a refresh with nothing changed opened a log");
            break;
        }
        state.ResumeTiming();
    }
    state.SetLabel(shape.name() + ", summary and projects included");
    state.counters["files_listed"] = static_cast<double>(scanner.lastScanStatistics().filesListed);
    state.counters["walks"] = walks;
}
BENCHMARK(BM_RefreshUnchanged)->Apply(everyShape)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(50);

} // namespace
