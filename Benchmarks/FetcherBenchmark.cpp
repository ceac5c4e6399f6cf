// The fetcher's own cost per account, around a request the scripted client answers at once: the
// secret read, host list, context, strategy chain, outcome and one failing-then-succeeding chain.
#include "HostAPI/NullLogger.hpp"
#include "Providers/ClosureStrategy.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tw;

std::shared_ptr<const UsageFetchStrategy> sendingStrategy(std::string id) {
    return std::make_shared<const ClosureStrategy>(id, id, std::nullopt, [](const FetchContext& context) {
        const HTTPResponse response = context.send(HTTPRequest(*URL::make("https://api.example.com/v1/balance"), "GET",
                                                               {{"Authorization", "Bearer " + *context.secret}}, 15));
        UsageSnapshot snapshot;
        snapshot.accountID = context.accountID;
        // The body is measured, not parsed: the scripted {"balance":12.5} is 16 bytes long, so
        // remaining becomes 16.0 and JSON parsing stays out of the figure.
        snapshot.remaining = static_cast<double>(response.body.size());
        snapshot.fetchedAt = context.now;
        return snapshot;
    });
}

struct Setup {
    std::shared_ptr<test::InMemoryKeychain> keychain = std::make_shared<test::InMemoryKeychain>();
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();
    // Members are initialised in declaration order, so keychain and http must stay above the
    // fetcher that takes them. The pointers are shared, so the constructor can still script
    // replies and store the key afterwards.
    UsageFetcher fetcher{keychain, http, std::make_shared<NullLogger>(), Environment{}, nullptr};
    ProviderDescriptor descriptor;
    AccountConfig account;

    explicit Setup(bool failFirst) {
        http->always("https://api.example.com/", test::Reply::json(R"({"balance":12.5})"));
        descriptor.id = ProviderID::poe;
        descriptor.displayName = "Poe";
        descriptor.credentialKind = CredentialKind::apiKey({});
        descriptor.allowedHosts = {"api.example.com"};
        if (failFirst) {
            // Pushed before the sending strategy, because the order of this vector is the order of
            // the chain.
            descriptor.strategies.push_back(std::make_shared<const ClosureStrategy>(
                "poe.first", "first", std::nullopt, [](const FetchContext&) -> UsageSnapshot {
                    // Thrown before any request is made, so both benchmarks script the same single
                    // request and differ by the failed attempt alone.
                    throw ProviderError::apiError("Poe", 502, "bad gateway");
                }));
        }
        descriptor.strategies.push_back(sendingStrategy("poe.balance"));
        account.label = "Work";
        account.providerID = ProviderID::poe;
        keychain->store(account.keychainReference(), "pk-1234567890");
    }
};

void run(benchmark::State& state, bool failFirst) {
    Setup setup(failFirst);
    for (auto _ : state) {
        FetchOutcome outcome = setup.fetcher.fetch(setup.descriptor, setup.account, false, RefreshReason::scheduled,
                                                   std::nullopt, std::nullopt, Date{}, 30, std::nullopt);
        benchmark::DoNotOptimize(outcome);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FetchOneAccount(benchmark::State& state) {
    run(state, false);
}
void BM_FetchOneAccountAfterAFallback(benchmark::State& state) {
    run(state, true);
}

// The scripted client keeps every request it answers, so the iteration count is bounded.
BENCHMARK(BM_FetchOneAccount)->Iterations(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FetchOneAccountAfterAFallback)->Iterations(100000)->Unit(benchmark::kMicrosecond);

} // namespace
