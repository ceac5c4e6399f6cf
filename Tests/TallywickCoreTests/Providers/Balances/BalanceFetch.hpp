// Test harness for the credit and quota providers: one provider's fetch against the scripted HTTP
// client with a fixed account, key and time, the recorded answers under Fixtures/Providers, and a
// table runner that compares whole snapshots or exact errors.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/TimeZone.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/ProviderDescriptor.hpp"
#include "Providers/ProviderError.hpp"
#include "Support/Model/UsageSnapshot.hpp"
#include "Support/ProviderTesting.hpp"
#include "Support/ScriptedHTTP.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tw::test {

struct BalanceCase;

// What one successful fetch must give, set field by field (used 0, no limit, no remaining, unit
// credits, nothing else unless set); the fields every snapshot shares (account, provider, fetch
// time, source label, no summary) are checked from the descriptor.
class ExpectedBalance {
public:
    ExpectedBalance& used(double value) {
        used_ = value;
        return *this;
    }
    ExpectedBalance& limit(std::optional<double> value) {
        limit_ = value;
        return *this;
    }
    ExpectedBalance& remaining(std::optional<double> value) {
        remaining_ = value;
        return *this;
    }
    ExpectedBalance& unit(UsageUnit value) {
        unit_ = value;
        return *this;
    }
    ExpectedBalance& resetsAt(std::optional<Date> value) {
        resetsAt_ = value;
        return *this;
    }
    ExpectedBalance& identity(std::optional<AccountIdentity> value) {
        identity_ = std::move(value);
        return *this;
    }
    ExpectedBalance& windows(std::vector<NamedWindow> value) {
        windows_ = std::move(value);
        return *this;
    }

private:
    friend void expectReadings(const ProviderDescriptor&, const std::vector<BalanceCase>&);

    double used_ = 0;
    std::optional<double> limit_;
    std::optional<double> remaining_;
    UsageUnit unit_ = UsageUnit::credits;
    std::optional<Date> resetsAt_;
    std::optional<AccountIdentity> identity_;
    std::vector<NamedWindow> windows_;
};

using BalanceOutcome = std::variant<ExpectedBalance, ProviderError>;

// One body answered with status 200 and what the provider must make of it.
struct BalanceCase {
    std::string name;
    std::string body;
    BalanceOutcome expected;
};

// A window as the providers build them: no reset time.
NamedWindow window(std::string id, std::string title, double used, std::optional<double> limit, UsageUnit unit);
AccountIdentity identity(std::optional<std::string> email, std::optional<std::string> organization,
                         std::optional<std::string> plan);

class BalanceFetch {
public:
    // The trimmed key every request must carry.
    static constexpr std::string_view key = "k-123+/=";

    explicit BalanceFetch(const ProviderDescriptor& descriptor);

    // Runs the descriptor's one strategy against `reply`; the snapshot, or the ProviderError thrown.
    std::variant<UsageSnapshot, ProviderError> run(Reply reply);

    const ProviderDescriptor& descriptor;
    // Day-only dates in answers are read on this zone.
    const TimeZone::ScopedOverride zone{"Europe/London"};
    std::shared_ptr<ScriptedHTTP> http = std::make_shared<ScriptedHTTP>();
    FetchContext context;
};

// Every case through its own fetch; a mismatch names the case and the field.
void expectReadings(const ProviderDescriptor& descriptor, const std::vector<BalanceCase>& cases);

// Text forms for failure messages.
std::string describe(const std::optional<AccountIdentity>& identity);
std::string describe(const std::vector<NamedWindow>& windows);
std::string describe(const std::optional<Date>& date);

} // namespace tw::test
