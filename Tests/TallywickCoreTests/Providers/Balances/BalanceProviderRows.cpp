// The credit and quota providers' table for the shared tests.
#include "TallywickCoreTests/Providers/Balances/BalanceProviderRows.hpp"

#include "Providers/Apify/ApifyDescriptor.hpp"
#include "Providers/BrightData/BrightDataDescriptor.hpp"
#include "Providers/Bunny/BunnyDescriptor.hpp"
#include "Providers/ContextDev/ContextDevDescriptor.hpp"
#include "Providers/CurrencyAPI/CurrencyAPIDescriptor.hpp"
#include "Providers/DigitalOcean/DigitalOceanDescriptor.hpp"
#include "Providers/Emailable/EmailableDescriptor.hpp"
#include "Providers/Firecrawl/FirecrawlDescriptor.hpp"
#include "Providers/Hunter/HunterDescriptor.hpp"
#include "Providers/IPinfo/IPinfoDescriptor.hpp"
#include "Providers/Linode/LinodeDescriptor.hpp"
#include "Providers/MailerSend/MailerSendDescriptor.hpp"
#include "Providers/NeverBounce/NeverBounceDescriptor.hpp"
#include "Providers/Scrapfly/ScrapflyDescriptor.hpp"
#include "Providers/ScrapingBee/ScrapingBeeDescriptor.hpp"
#include "Providers/SerpApi/SerpApiDescriptor.hpp"
#include "Providers/Tavily/TavilyDescriptor.hpp"
#include "Providers/Telnyx/TelnyxDescriptor.hpp"
#include "Providers/TwelveData/TwelveDataDescriptor.hpp"
#include "Providers/Vultr/VultrDescriptor.hpp"
#include "Providers/ZeroBounce/ZeroBounceDescriptor.hpp"

namespace tw::test {

// Supplies the table that lets shared tests run the same checks over the credit and quota
// providers. Each row ties a provider's descriptor to a recorded answer, the address its request
// should go to and the name its key is sent under. The table is built once inside the function and
// handed out by constant reference, so callers share one copy and cannot change it. The same
// providers are listed by hand in the BalanceDescriptors test, and neither list is derived from
// the other, so a new provider needs a row in both to be covered by both.
const std::vector<BalanceProviderRow>& balanceProviderRows() {
    // The values are positional, so their order must match the row type. After the URL come two
    // key names, of which exactly one is set and the other is nullptr: Bunny has AccessKey in the
    // first place, while Scrapfly has nullptr there and key in the second. Only ContextDev and
    // Firecrawl give a final true; the other rows leave that value out and take the member's
    // default.
    static const std::vector<BalanceProviderRow> rows{
        {"DigitalOcean", &DigitalOceanDescriptor::descriptor, "DigitalOcean", "balance.json",
         "https://api.digitalocean.com/v2/customers/my/balance", "Authorization", nullptr},
        {"Linode", &LinodeDescriptor::descriptor, "Linode", "account.json", "https://api.linode.com/v4/account",
         "Authorization", nullptr},
        {"Vultr", &VultrDescriptor::descriptor, "Vultr", "account.json", "https://api.vultr.com/v2/account",
         "Authorization", nullptr},
        {"Bunny", &BunnyDescriptor::descriptor, "bunny.net", "billing.json", "https://api.bunny.net/billing",
         "AccessKey", nullptr},
        {"Apify", &ApifyDescriptor::descriptor, "Apify", "limits.json", "https://api.apify.com/v2/users/me/limits",
         "Authorization", nullptr},
        {"BrightData", &BrightDataDescriptor::descriptor, "Bright Data", "balance.json",
         "https://api.brightdata.com/customer/balance", "Authorization", nullptr},
        {"Scrapfly", &ScrapflyDescriptor::descriptor, "Scrapfly", "account.json", "https://api.scrapfly.io/account",
         nullptr, "key"},
        {"ScrapingBee", &ScrapingBeeDescriptor::descriptor, "ScrapingBee", "usage.json",
         "https://app.scrapingbee.com/api/v1/usage", nullptr, "api_key"},
        {"SerpApi", &SerpApiDescriptor::descriptor, "SerpApi", "account.json", "https://serpapi.com/account.json",
         nullptr, "api_key"},
        {"Tavily", &TavilyDescriptor::descriptor, "Tavily", "usage.json", "https://api.tavily.com/usage",
         "Authorization", nullptr},
        {"Emailable", &EmailableDescriptor::descriptor, "Emailable", "account.json",
         "https://api.emailable.com/v1/account", nullptr, "api_key"},
        {"Hunter", &HunterDescriptor::descriptor, "Hunter", "account.json", "https://api.hunter.io/v2/account",
         "X-API-KEY", nullptr},
        {"NeverBounce", &NeverBounceDescriptor::descriptor, "NeverBounce", "prepaid.json",
         "https://api.neverbounce.com/v4/account/info", nullptr, "key"},
        {"ZeroBounce", &ZeroBounceDescriptor::descriptor, "ZeroBounce", "credits.json",
         "https://api.zerobounce.net/v2/getcredits", nullptr, "api_key"},
        {"MailerSend", &MailerSendDescriptor::descriptor, "MailerSend", "quota.json",
         "https://api.mailersend.com/v1/api-quota", "Authorization", nullptr},
        {"Telnyx", &TelnyxDescriptor::descriptor, "Telnyx", "balance.json", "https://api.telnyx.com/v2/balance",
         "Authorization", nullptr},
        {"CurrencyAPI", &CurrencyAPIDescriptor::descriptor, "CurrencyAPI", "status.json",
         "https://api.currencyapi.com/v3/status", "apikey", nullptr},
        {"IPinfo", &IPinfoDescriptor::descriptor, "IPinfo", "me.json", "https://ipinfo.io/me", nullptr, "token"},
        {"TwelveData", &TwelveDataDescriptor::descriptor, "Twelve Data", "usage.json",
         "https://api.twelvedata.com/api_usage", nullptr, "apikey"},
        {"ContextDev", &ContextDevDescriptor::descriptor, "context.dev", "usage.json",
         "https://api.context.dev/v1/org/usage", "Authorization", nullptr, true},
        {"Firecrawl", &FirecrawlDescriptor::descriptor, "Firecrawl", "credit-usage.json",
         "https://api.firecrawl.dev/v2/team/credit-usage", "Authorization", nullptr, true},
    };
    // The static local is filled on the first call and lasts until the program ends, so the
    // reference stays valid, and a caller that runs during static initialisation still gets a full
    // table.
    return rows;
}

// GoogleTest finds this overload through the row's namespace, so it has to stay in tw::test with
// this signature. Without it, a row that has no other printer would appear in test output as raw
// bytes. The stem is a single word of letters, such as BrightData, where the third column has a
// blank.
void PrintTo(const BalanceProviderRow& row, std::ostream* out) {
    *out << row.stem;
}

} // namespace tw::test
