// The cost of the two append-only stores: adding a history sample and a request-log line (each one
// small write, so the figure must not depend on how large the file already is: compare the two sizes),
// and reading a 90-day history of one sample a minute when an account is first loaded.
#include "Foundation/FileManager.hpp"
#include "History/HistoryStore.hpp"
#include "HostAPI/NullLogger.hpp"
#include "Support/Diagnostics/NetworkLog.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

const tw::UUID account = *tw::UUID::fromString("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const tw::Date now = tw::Date::fromTimeIntervalSince1970(1'772'352'000); // 2026-03-01
constexpr int minutesIn90Days = 90 * 24 * 60;

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tallywick-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

tw::UsageSnapshot reading(tw::Date at, double used) {
    tw::UsageSnapshot snapshot;
    snapshot.accountID = account;
    snapshot.providerID = tw::ProviderID::openrouter;
    snapshot.used = used;
    snapshot.limit = 1000.0;
    snapshot.resetsAt = now.addingTimeInterval(86'400);
    snapshot.fetchedAt = at;
    snapshot.sourceLabel = "bench.reading";
    return snapshot;
}

// A history file of `samples` lines, one a minute, ending at `now`.
void writeHistory(const std::filesystem::path& folder, int samples) {
    std::string text;
    for (int i = samples; i > 0; --i) {
        tw::HistorySample sample(now.addingTimeInterval(-60.0 * i), 0.25 * (samples - i), 1000.0,
                                 1000.0 - 0.25 * (samples - i), now.addingTimeInterval(86'400));
        text += tw::detail::encodeHistoryLine(sample);
        text += '\n';
    }
    tw::createPrivateDirectories(folder);
    tw::writeAtomically(folder / (account.lowercaseString() + ".jsonl"), text);
}

// Arg: how many lines the file holds before the first timed append.
void BM_HistoryRecord(benchmark::State& state) {
    ScratchFolder scratch;
    const auto folder = scratch.path() / "history";
    writeHistory(folder, static_cast<int>(state.range(0)));
    tw::HistoryStore store(folder, std::make_shared<tw::NullLogger>());
    store.load(account); // read once, as the first refresh of a run does
    double used = 1e6;
    tw::Date at = now;
    for (auto _ : state) {
        // Hundredths of a second apart, with a new figure each time, so every sample is kept and no
        // trim falls inside the measurement.
        at = at.addingTimeInterval(0.01);
        store.record(reading(at, used += 1));
    }
    state.counters["fileBytes"] =
        static_cast<double>(std::filesystem::file_size(folder / (account.lowercaseString() + ".jsonl")));
}
BENCHMARK(BM_HistoryRecord)->Arg(10)->Arg(minutesIn90Days);

// Arg: how many bytes the file holds before the first timed append.
void BM_NetworkLogRecord(benchmark::State& state) {
    ScratchFolder scratch;
    const auto url = scratch.path() / "network.jsonl";
    const tw::NetworkRecord record(now, "openrouter", account, tw::RefreshReason::scheduled, "openrouter.ai", "GET",
                                   "/api/v1/credits", 200, 184, 2048, std::nullopt);
    std::string text;
    const std::string line = tw::detail::encodeNetworkLine(record) + "\n";
    while (static_cast<int64_t>(text.size() + line.size()) <= state.range(0)) {
        text += line;
    }
    tw::writeAtomically(url, text);
    // No compaction inside the measurement: that is the rare rewrite, not the per-request cost.
    tw::NetworkLog log(url, std::numeric_limits<int64_t>::max());
    for (auto _ : state) {
        log.record(record);
    }
    state.counters["fileBytes"] = static_cast<double>(std::filesystem::file_size(url));
}
BENCHMARK(BM_NetworkLogRecord)->Arg(0)->Arg(1'900'000);

// The first load of an account whose file holds 90 days of one sample a minute.
void BM_HistoryLoad90Days(benchmark::State& state) {
    ScratchFolder scratch;
    const auto folder = scratch.path() / "history";
    writeHistory(folder, minutesIn90Days);
    for (auto _ : state) {
        tw::HistoryStore store(folder, std::make_shared<tw::NullLogger>());
        benchmark::DoNotOptimize(store.load(account));
    }
    state.counters["samples"] = minutesIn90Days;
    state.counters["fileBytes"] =
        static_cast<double>(std::filesystem::file_size(folder / (account.lowercaseString() + ".jsonl")));
}
BENCHMARK(BM_HistoryLoad90Days)->Unit(benchmark::kMillisecond);

} // namespace
