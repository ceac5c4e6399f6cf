// Keyring reads as every fetch makes them: a stored key and a missing one, read without a prompt
// from gnome-keyring on a private bus (the one the keyring tests make, never the user's own), and
// the keyring daemon's resident memory over 5,000 reads, which must stay flat: the daemon outlives
// the program, so whatever a read leaves on it stays for the whole desktop session.
#include "HostAPI/NullLogger.hpp"
#include "MacKeychain.hpp"
#include "PrivateKeyringBus.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

const std::string kService = "com.orvane.tallywick.bench";

// The private bus and keyring, started before anything in this process talks to a session bus, with
// one key stored.
struct Keyring {
    std::unique_ptr<tw::test::PrivateKeyringBus> bus;
    std::unique_ptr<tw::MacKeychain> keychain;

    Keyring() {
        std::string detail;
        bool skip = false;
        bus = tw::test::PrivateKeyringBus::start(detail, skip);
        if (!bus) {
            throw std::runtime_error("no private keyring bus: " + detail);
        }
        bus->startKeyring();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
        keychain = std::make_unique<tw::MacKeychain>(kService, std::make_shared<tw::NullLogger>());
        keychain->write("tallywick.stored", "sk-bench-stored-key-0123456789");
    }
};

Keyring& keyring() {
    static Keyring shared;
    return shared;
}

// CPU time a process has used, user and system, in ms, from /proc.
double cpuMs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Past the command name, which may hold blanks: the 14th and 15th fields are utime and stime.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) {
            ticks += std::stod(field);
        }
    }
    return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Resident memory of a process in KiB, from /proc.
double residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            return std::stod(line.substr(6));
        }
    }
    return 0;
}

void BM_ReadStoredKey(benchmark::State& state) {
    const tw::MacKeychain& keychain = *keyring().keychain;
    for (auto _ : state) {
        benchmark::DoNotOptimize(keychain.read("tallywick.stored", false));
    }
}
BENCHMARK(BM_ReadStoredKey)->Unit(benchmark::kMillisecond);

void BM_ReadMissingKey(benchmark::State& state) {
    const tw::MacKeychain& keychain = *keyring().keychain;
    for (auto _ : state) {
        benchmark::DoNotOptimize(keychain.read("tallywick.missing", false));
    }
}
BENCHMARK(BM_ReadMissingKey)->Unit(benchmark::kMillisecond);

// What a refresh of twenty accounts asks of the keyring: twenty reads at once, each on a thread of
// its own, as the refresh's workers make them. The counters are the CPU time per refresh of the
// daemon and of this process (all its threads: the session's key exchange is this side's cost).
void BM_RefreshOfTwentyAccounts(benchmark::State& state) {
    Keyring& shared = keyring();
    const pid_t daemon = shared.bus->keyringProcess();
    const double before = cpuMs(daemon);
    const double ownBefore = cpuMs(::getpid());
    for (auto _ : state) {
        std::vector<std::thread> workers;
        for (int i = 0; i < 20; ++i) {
            workers.emplace_back([&shared, i] {
                benchmark::DoNotOptimize(
                    shared.keychain->read(i % 2 == 0 ? "tallywick.stored" : "tallywick.missing", false));
            });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["daemon_cpu_ms_per_refresh"] = (cpuMs(daemon) - before) / iterations;
    state.counters["process_cpu_ms_per_refresh"] = (cpuMs(::getpid()) - ownBefore) / iterations;
}
BENCHMARK(BM_RefreshOfTwentyAccounts)->Unit(benchmark::kMillisecond)->UseRealTime();

// 5,000 reads, stored and missing in turn; the counters give the daemon's memory before and after.
void BM_DaemonMemoryOver5000Reads(benchmark::State& state) {
    Keyring& shared = keyring();
    const pid_t daemon = shared.bus->keyringProcess();
    for (auto _ : state) {
        const double before = residentKiB(daemon);
        for (int i = 0; i < 5000; ++i) {
            benchmark::DoNotOptimize(
                shared.keychain->read(i % 2 == 0 ? "tallywick.stored" : "tallywick.missing", false));
        }
        const double after = residentKiB(daemon);
        state.counters["daemon_rss_before_KiB"] = before;
        state.counters["daemon_rss_after_KiB"] = after;
        state.counters["daemon_rss_growth_KiB"] = after - before;
    }
}
BENCHMARK(BM_DaemonMemoryOver5000Reads)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
