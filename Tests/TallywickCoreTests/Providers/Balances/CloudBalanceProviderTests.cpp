// Cloud and content-delivery balances: DigitalOcean, Linode, Vultr and bunny.net.
#include "Providers/Bunny/BunnyDescriptor.hpp"
#include "Providers/DigitalOcean/DigitalOceanDescriptor.hpp"
#include "Providers/Linode/LinodeDescriptor.hpp"
#include "Providers/Vultr/VultrDescriptor.hpp"
#include "TallywickCoreTests/Providers/Balances/BalanceFetch.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::ExpectedBalance;
using test::identity;
using test::providerFixture;
using test::window;

// Checks how four descriptors turn a JSON body into a balance. Each test gives expectReadings a
// table of case name, body and expected result, which is either an ExpectedBalance built up by
// chained calls or a ProviderError. The balance itself is required, and missing() builds the error
// for a body where it cannot be read. Side figures such as this month's charges are optional: an
// unreadable one becomes zero or is left out, and the reading still succeeds.
ProviderError missing(const char* provider, const char* field) {
    return ProviderError::parseFailed(provider, std::string(field) + " was missing or not a number");
}

TEST(DigitalOceanDescriptor, balanceAsGivenWithTheMonthBeside) {
    // The cases that share this differ only in the month's usage. The window keeps the exact
    // figure while the plan line rounds it by size: 150.4 stays 150.4 in the window but reads
    // "$150" in the text.
    const auto spent = [](double usage, const char* plan) {
        return ExpectedBalance()
            .remaining(5)
            .unit(UsageUnit::usd)
            .identity(identity(std::nullopt, std::nullopt, plan))
            .windows({window("month-to-date", "This month", usage, std::nullopt, UsageUnit::usd)});
    };
    // Figures are accepted as numbers or as numeric text, but the text must be a number
    // throughout, so "12.23 USD" is refused and not read as 12.23. "1e999" is refused because it
    // does not fit a finite double. An unreadable usage ("x") counts as 0, whereas an unreadable
    // balance fails the whole reading.
    test::expectReadings(
        DigitalOceanDescriptor::descriptor(),
        {
            {"recorded", providerFixture("DigitalOcean", "balance.json"),
             ExpectedBalance()
                 .remaining(12.23)
                 .unit(UsageUnit::usd)
                 .identity(identity(std::nullopt, std::nullopt, "Spent $11.21 this month"))
                 .windows({window("month-to-date", "This month", 11.21, std::nullopt, UsageUnit::usd)})},
            // Money owed stays negative; no usage still gives the month's window.
            {"owed, no usage", R"({"account_balance":"-4.5"})",
             ExpectedBalance()
                 .remaining(-4.5)
                 .unit(UsageUnit::usd)
                 .identity(identity(std::nullopt, std::nullopt, "Spent $0 this month"))
                 .windows({window("month-to-date", "This month", 0, std::nullopt, UsageUnit::usd)})},
            {"two decimals", R"({"account_balance":5,"month_to_date_usage":12.5})",
             spent(12.5, "Spent $12.50 this month")},
            {"three decimals", R"({"account_balance":5,"month_to_date_usage":0.25})",
             spent(0.25, "Spent $0.250 this month")},
            {"whole dollars", R"({"account_balance":5,"month_to_date_usage":150.4})",
             spent(150.4, "Spent $150 this month")},
            {"huge", R"({"account_balance":1e308,"month_to_date_usage":"x"})",
             ExpectedBalance()
                 .remaining(1e308)
                 .unit(UsageUnit::usd)
                 .identity(identity(std::nullopt, std::nullopt, "Spent $0 this month"))
                 .windows({window("month-to-date", "This month", 0, std::nullopt, UsageUnit::usd)})},
            {"missing", R"({"month_to_date_usage":"1.00"})", missing("DigitalOcean", "account_balance")},
            {"an object", R"({"account_balance":{"amount":3}})", missing("DigitalOcean", "account_balance")},
            {"text with a unit", R"({"account_balance":"12.23 USD"})", missing("DigitalOcean", "account_balance")},
            {"not finite", R"({"account_balance":"1e999"})", missing("DigitalOcean", "account_balance")},
            {"null", R"({"account_balance":null})", missing("DigitalOcean", "account_balance")},
        });
}

TEST(LinodeDescriptor, creditIsTheNegatedBalance) {
    // The sign is turned round and the result stops at zero: a balance of 10 is money owed and
    // leaves 0, not -10. Text such as "-inf" has to be refused before that, or negating it would
    // give endless credit. An email or company that is not text is dropped without failing the
    // reading, and an uninvoiced amount cannot stand in for the balance.
    test::expectReadings(LinodeDescriptor::descriptor(),
                         {
                             {"recorded credit", providerFixture("Linode", "account.json"),
                              ExpectedBalance()
                                  .remaining(25)
                                  .unit(UsageUnit::usd)
                                  .identity(identity("billing@acme.example", "Acme Hosting", "Uninvoiced $3.10"))
                                  .windows({window("uninvoiced", "Uninvoiced", 3.1, std::nullopt, UsageUnit::usd)})},
                             {"owed", R"({"balance":10})",
                              ExpectedBalance()
                                  .remaining(0)
                                  .unit(UsageUnit::usd)
                                  .identity(identity(std::nullopt, std::nullopt, "Uninvoiced $0"))
                                  .windows({window("uninvoiced", "Uninvoiced", 0, std::nullopt, UsageUnit::usd)})},
                             {"numbers are not names", R"({"balance":0,"email":7,"company":["x"]})",
                              ExpectedBalance()
                                  .remaining(0)
                                  .unit(UsageUnit::usd)
                                  .identity(identity(std::nullopt, std::nullopt, "Uninvoiced $0"))
                                  .windows({window("uninvoiced", "Uninvoiced", 0, std::nullopt, UsageUnit::usd)})},
                             {"missing", R"({"balance_uninvoiced":3})", missing("Linode", "balance")},
                             {"not finite", R"({"balance":"-inf"})", missing("Linode", "balance")},
                         });
}

TEST(VultrDescriptor, creditIsTheNegatedBalance) {
    // The figures sit inside "account", and the error names that path. A balance of -3 at the top
    // level or inside an array is therefore missing, not a credit of 3. As with Linode, a positive
    // balance leaves 0, and absent pending charges still give a window of 0.
    test::expectReadings(
        VultrDescriptor::descriptor(),
        {
            // Vultr writes prepaid credit as a negative balance.
            {"recorded credit", providerFixture("Vultr", "account.json"),
             ExpectedBalance()
                 .remaining(42.5)
                 .unit(UsageUnit::usd)
                 .identity(identity("ops@acme.example", "Acme Hosting", "Pending $7.25"))
                 .windows({window("pending", "Pending charges", 7.25, std::nullopt, UsageUnit::usd)})},
            {"owed", R"({"account":{"balance":3}})",
             ExpectedBalance()
                 .remaining(0)
                 .unit(UsageUnit::usd)
                 .identity(identity(std::nullopt, std::nullopt, "Pending $0"))
                 .windows({window("pending", "Pending charges", 0, std::nullopt, UsageUnit::usd)})},
            {"no account", R"({"balance":-3})", missing("Vultr", "account.balance")},
            {"account not an object", R"({"account":[{"balance":-3}]})", missing("Vultr", "account.balance")},
        });
}

TEST(BunnyDescriptor, availableBalanceFirst) {
    // Shared by the four cases that must come down to the bare balance, with no plan line and no
    // window.
    const ExpectedBalance twelve = ExpectedBalance()
                                       .remaining(12)
                                       .unit(UsageUnit::usd)
                                       .identity(identity(std::nullopt, std::nullopt, std::nullopt));
    // AvailableBalance wins, and Balance steps in when it is absent or unreadable ("n/a" with a
    // Balance of 12 gives 12). Only when neither can be read does the reading fail, and the error
    // then names AvailableBalance. Charges of 0 give no window here, unlike the zero windows of
    // the other three providers.
    test::expectReadings(
        BunnyDescriptor::descriptor(),
        {
            {"recorded", providerFixture("Bunny", "billing.json"),
             ExpectedBalance()
                 .remaining(27.12)
                 .unit(UsageUnit::usd)
                 .identity(identity(std::nullopt, std::nullopt, "Auto recharge on"))
                 .windows({window("month", "This month's charges", 3.38, std::nullopt, UsageUnit::usd)})},
            {"only the balance", R"({"Balance":12})", twelve},
            {"unreadable available balance", R"({"AvailableBalance":"n/a","Balance":12})", twelve},
            {"no charges", R"({"Balance":12,"ThisMonthCharges":0,"AutomaticRechargeEnabled":false})", twelve},
            // Only the boolean true turns the plan line on.
            {"recharge written as 1", R"({"Balance":12,"AutomaticRechargeEnabled":1})", twelve},
            {"neither", R"({"ThisMonthCharges":3})", missing("bunny.net", "AvailableBalance")},
        });
}

} // namespace
} // namespace tw
