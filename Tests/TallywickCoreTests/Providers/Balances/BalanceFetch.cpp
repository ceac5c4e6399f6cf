// The credit and quota providers' test harness.
#include "TallywickCoreTests/Providers/Balances/BalanceFetch.hpp"

#include "Foundation/NumberText.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

namespace tw::test {

// Runs one provider's fetch on a scripted reply and compares the result with an expected balance
// or an expected error. expectReadings builds a new BalanceFetch per case, run() turns a thrown
// ProviderError into a returned value, and the describe functions turn identities, windows and
// dates into text so that a mismatch can be read.
NamedWindow window(std::string id, std::string title, double used, std::optional<double> limit, UsageUnit unit) {
    return NamedWindow{std::move(id), std::move(title), used, limit, unit, std::nullopt};
}

AccountIdentity identity(std::optional<std::string> email, std::optional<std::string> organization,
                         std::optional<std::string> plan) {
    return AccountIdentity{std::move(email), std::move(organization), std::move(plan)};
}

// The initialisers run in the order the members are declared: descriptor, zone, http, then
// context. The context uses the first and third, so moving it above http in the class would hand
// it a client that is not yet built. The descriptor is held by reference and must outlive this
// object.
BalanceFetch::BalanceFetch(const ProviderDescriptor& d)
    : descriptor(d)
    // Pasted with blanks and a line break around it.
    , context(fetchContext({"0C6A3E52-2F41-4B7D-9E0A-5D1B8C7F6A21", "Ops", dateAt("2026-09-16T12:00:00Z")},
                           descriptor.allowedHosts, http, " \t" + std::string(key) + "\n ")) {}

std::variant<UsageSnapshot, ProviderError> BalanceFetch::run(Reply reply) {
    http->enqueue(std::move(reply));
    // ADD_FAILURE records the failure but does not leave the function, so a value still has to be
    // returned; going on would read element 0 of a list that may be empty.
    if (descriptor.strategies.size() != 1) {
        ADD_FAILURE() << "expected exactly one strategy";
        return ProviderError::notAvailable("", "");
    }
    // Only ProviderError becomes a result. Any other exception passes through and fails the test.
    try {
        return descriptor.strategies[0]->fetch(context);
    } catch (const ProviderError& error) {
        return error;
    }
}

// Quotes appear only around text that is present, so an empty string shows as a pair of quotes and
// a missing one as a dash. An identity with just a plan of Pro reads identity(-, -, "Pro").
std::string describe(const std::optional<AccountIdentity>& identity) {
    if (!identity) {
        return "no identity";
    }
    const auto part = [](const std::optional<std::string>& text) { return text ? '"' + *text + '"' : "-"; };
    return "identity(" + part(identity->email) + ", " + part(identity->organization) + ", " + part(identity->plan) +
           ")";
}

// A window with 3 used of 10 shows as 3/10, and without a limit as 3/-. A reset time adds only a
// word, which is enough to fail against windows built by window(), as those have none.
std::string describe(const std::vector<NamedWindow>& windows) {
    std::string text;
    for (const NamedWindow& w : windows) {
        text += "[" + w.id + " \"" + w.title + "\" " + NumberText::shortest(w.used) + "/" +
                (w.limit ? NumberText::shortest(*w.limit) : std::string("-")) + " " + std::string(rawValue(w.unit)) +
                (w.resetsAt ? " resets" : "") + "]";
    }
    return text.empty() ? "no windows" : text;
}

std::string describe(const std::optional<Date>& date) {
    return date ? ISO8601::string(*date) : std::string("no date");
}

void expectReadings(const ProviderDescriptor& descriptor, const std::vector<BalanceCase>& cases) {
    for (const BalanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness per case keeps queued replies and the time zone override from carrying
        // over to the next one.
        BalanceFetch fetch(descriptor);
        const auto outcome = fetch.run(Reply::json(c.body));
        if (const auto* error = std::get_if<ProviderError>(&c.expected)) {
            const auto* thrown = std::get_if<ProviderError>(&outcome);
            ASSERT_NE(thrown, nullptr) << "fetched a snapshot, expected: " << error->what();
            EXPECT_EQ(*thrown, *error) << thrown->what();
            continue;
        }
        const auto& expected = std::get<ExpectedBalance>(c.expected);
        const auto* snapshot = std::get_if<UsageSnapshot>(&outcome);
        // The message is evaluated only on failure, when the outcome does hold the error that
        // std::get asks for.
        ASSERT_NE(snapshot, nullptr) << std::get<ProviderError>(outcome).what();
        // Exact comparison without tolerance, so expected figures must be the very doubles the
        // provider computes.
        EXPECT_EQ(snapshot->used, expected.used_);
        EXPECT_EQ(snapshot->limit, expected.limit_);
        EXPECT_EQ(snapshot->remaining, expected.remaining_);
        EXPECT_EQ(snapshot->unit, expected.unit_) << rawValue(snapshot->unit);
        EXPECT_EQ(describe(snapshot->resetsAt), describe(expected.resetsAt_));
        EXPECT_EQ(describe(snapshot->identity), describe(expected.identity_));
        EXPECT_EQ(describe(snapshot->extraWindows), describe(expected.windows_));
        EXPECT_EQ(snapshot->accountID, fetch.context.accountID);
        EXPECT_EQ(snapshot->providerID, descriptor.id);
        EXPECT_EQ(snapshot->fetchedAt, fetch.context.now);
        EXPECT_EQ(snapshot->sourceLabel, descriptor.strategies[0]->id());
        EXPECT_FALSE(snapshot->spendSummary.has_value());
        EXPECT_FALSE(snapshot->activity.has_value());
        EXPECT_FALSE(snapshot->domains.has_value());
        EXPECT_FALSE(snapshot->projects.has_value());
        EXPECT_FALSE(snapshot->quotaNeedsApproval);
    }
}

} // namespace tw::test
