// A large registrar portfolio: the GoDaddy fetch over twenty full pages of a thousand domains,
// answered by the scripted client, against a bare parse of the same bodies. A counting allocator
// reports the heap growth at its peak during one fetch, which shows that a page's body and tree
// are gone before the next page is asked for.
#include "Foundation/JSONValue.hpp"
#include "HostAPI/NullLogger.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/GoDaddy/GoDaddyDescriptor.hpp"
#include "Providers/GoDaddy/GoDaddyStrategy.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ScriptedHTTP.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

// Compares a full paged fetch with plain parsing of the same generated JSON, and tracks heap use
// meanwhile. The replaced global new and delete pass through one pair of helpers that keep a live
// byte count and its highest value in two atomics, so C++ allocations from the whole program
// count, not just the fetch. The fetch benchmark therefore takes a baseline and resets the peak
// right before each fetch, and reports the largest rise above it.
std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};

void counted(void* block) {
    // The block's usable size is counted instead of the requested one, because release can ask for
    // the same number again and the two sides cancel out exactly.
    const auto size = static_cast<int64_t>(malloc_usable_size(block));
    const int64_t now = liveBytes.fetch_add(size, std::memory_order_relaxed) + size;
    int64_t peak = peakBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop retries only while this thread's figure is still
    // higher. With now at 150 and peak at 100, another thread storing 170 first ends the loop and
    // 170 stays.
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void* allocate(std::size_t size) {
    // malloc(0) may return null, which would be mistaken for exhausted memory; operator new has to
    // return a real pointer even for size zero.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    counted(block);
    return block;
}

void release(void* block) noexcept {
    if (block != nullptr) {
        // The size must be read before the block is freed.
        liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
        std::free(block);
    }
}

} // namespace

// Replacements must be global, so the unnamed namespace is closed around them. Each form of new
// here needs its delete to go through release, or the live count would drift.
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
// The size passed in is ignored, since it may be smaller than the usable size that was added.
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}

namespace {

using namespace tw;

constexpr int pages = 20;
constexpr int domainsPerPage = 1000;

// One domain as the API answers it: the keys the strategy reads and the dozen others a real answer
// carries, about 480 bytes.
std::string domainObject(int index) {
    // Indexes run from 0 to 19,999, so the number always has six digits: names are unique and
    // objects stay nearly equal in length.
    const std::string n = std::to_string(100000 + index);
    // The first test wins: 7 is cancelled and 100 is pending transfer, while 3107 meets both
    // conditions and is cancelled.
    const char* status = index % 50 == 7 ? "CANCELLED" : index % 97 == 3 ? "PENDING_TRANSFER" : "ACTIVE";
    return R"({"authCode":"x7Gq2mP9vL)" + n + R"(","createdAt":"2019-03-14T17:43:04.000Z","domain":"portfolio-)" + n +
           R"(-brand.com","domainId":4)" + n + R"(,"expirationProtected":false,"expires":"2027-03-14T17:43:04.000Z",)" +
           R"("exposeWhois":false,"holdRegistrar":false,"locked":true,"nameServers":null,"privacy":true,)" +
           R"("registrarCreatedAt":"2019-03-14T10:43:03.550Z","renewAuto":)" + (index % 3 == 0 ? "false" : "true") +
           R"(,"renewDeadline":"2027-04-28T17:43:04.000Z","renewable":true,"status":")" + status +
           R"(","transferAwayEligibleAt":"2019-05-13T17:43:04.000Z","transferProtected":false})";
}

const std::vector<std::string>& bodies() {
    // Built once and kept until the program ends, so both benchmarks read the same strings.
    static const std::vector<std::string> built = [] {
        std::vector<std::string> result;
        for (int page = 0; page < pages; ++page) {
            std::string body = "[";
            for (int i = 0; i < domainsPerPage; ++i) {
                body += (i == 0 ? "" : ",");
                body += domainObject(page * domainsPerPage + i);
            }
            result.push_back(body + "]");
        }
        return result;
    }();
    return built;
}

int64_t totalBytes() {
    int64_t total = 0;
    for (const std::string& body : bodies()) {
        total += static_cast<int64_t>(body.size());
    }
    return total;
}

void BM_BareParseOfTwentyPages(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& body : bodies()) {
            // The tree dies at the end of each pass, so only one page's tree exists at a time.
            std::optional<nlohmann::json> tree = detail::parseJSON(body);
            benchmark::DoNotOptimize(tree);
        }
    }
    state.SetBytesProcessed(state.iterations() * totalBytes());
}

void BM_GoDaddyFetchOfTwentyPages(benchmark::State& state) {
    const GoDaddyStrategy strategy;
    int64_t worstGrowth = 0;
    std::size_t domains = 0;
    for (auto _ : state) {
        // The client, its queued replies and the context are made with the timer stopped.
        state.PauseTiming();
        auto http = std::make_shared<test::ScriptedHTTP>();
        for (const std::string& body : bodies()) {
            http->enqueue(test::Reply::json(body));
        }
        FetchContext context;
        context.secret = "gd-key-1";
        context.allowedHosts = GoDaddyDescriptor::descriptor().allowedHosts;
        context.http = http;
        context.keychain = std::make_shared<test::InMemoryKeychain>();
        context.logger = std::make_shared<NullLogger>();
        context.windowDays = 30;
        std::optional<UsageSnapshot> snapshot;
        // Taken after the replies are queued, so they belong to the baseline. Setting the peak to
        // the same value discards earlier highs, such as those of the previous pass.
        const int64_t baseline = liveBytes.load();
        peakBytes.store(baseline);
        state.ResumeTiming();

        snapshot = strategy.fetch(context);

        state.PauseTiming();
        // Read while the snapshot is still alive, so the growth includes the result as well as the
        // working memory of the fetch.
        worstGrowth = std::max(worstGrowth, peakBytes.load() - baseline);
        domains = snapshot->domains->size();
        // Destroyed with the timer stopped, so freeing the domain records is not charged to the
        // fetch.
        snapshot.reset();
        http.reset();
        state.ResumeTiming();
    }
    // The same byte count as the bare parse uses, so the two throughput figures compare directly.
    state.SetBytesProcessed(state.iterations() * totalBytes());
    state.counters["peak_heap_growth_MiB"] = static_cast<double>(worstGrowth) / (1024.0 * 1024.0);
    state.counters["domains"] = static_cast<double>(domains);
    state.counters["body_MiB"] = static_cast<double>(totalBytes()) / (1024.0 * 1024.0);
}

// Repeated so that the medians of the two can be compared; they run in the same program one after
// the other on the same bodies.
BENCHMARK(BM_BareParseOfTwentyPages)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_GoDaddyFetchOfTwentyPages)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
