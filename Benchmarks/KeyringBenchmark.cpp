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
#include <memory>
#include <stdexcept>
#include <string>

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
