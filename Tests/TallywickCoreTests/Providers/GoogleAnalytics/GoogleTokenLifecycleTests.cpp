// The coordinator forgets an account's Google token when the account's key is replaced or the
// account is removed, so no bearer token outlives the key file it came from.
#include "Foundation/TimeZone.hpp"
#include "Providers/GoogleAnalytics/GoogleAnalyticsDescriptor.hpp"
#include "Providers/GoogleAnalytics/GoogleServiceAccount.hpp"
#include "TallywickCoreTests/Providers/DailyCostTesting.hpp"
#include "TallywickCoreTests/Providers/GoogleAnalytics/GoogleTesting.hpp"
#include "TallywickCoreTests/Support/Engine/UsageCoordinatorHarness.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::Reply;
using namespace test::coordinator;
using namespace test::google;

TEST(GoogleTokenLifecycle, replacingOrRemovingTheKeysForgetsTheToken) {
    const TimeZone::ScopedOverride zone{"UTC"};
    Harness h;
    const AccountConfig account = h.add(ProviderID::googleAnalytics, "Site", keyFile(examplePEM()));
    h.keychain->store(account.secondaryKeychainReference(), "123456789");
    GoogleServiceAccount::discardToken(account.id);
    h.http->always(tokenAddress, tokenReply("ya29.lifecycle"));
    h.http->always("https://analyticsdata.googleapis.com/", Reply::json("{}"));
    const auto refresh = [&](double seconds) {
        h.coordinator->refresh(account.id, false, RefreshReason::account, start.addingTimeInterval(seconds));
        EXPECT_FALSE(h.state(account, start.addingTimeInterval(seconds)).errorMessage);
    };

    refresh(0);
    refresh(120);
    EXPECT_EQ(tokenRequests(*h.http), 1u);

    // A new property leaves the key file as it was, yet its token goes too.
    h.coordinator->updateSecret(account.id, "987654321", true, *h.keychain);
    refresh(240);
    EXPECT_EQ(tokenRequests(*h.http), 2u);
    h.coordinator->updateSecret(account.id, keyFile(examplePEM()), false, *h.keychain);
    refresh(360);
    EXPECT_EQ(tokenRequests(*h.http), 3u);

    h.coordinator->removeAccount(account.id, *h.keychain);
    FetchContext context = test::providerContext(GoogleAnalyticsDescriptor::descriptor(), h.http,
                                                 start.addingTimeInterval(480), std::nullopt);
    context.accountID = account.id;
    (void)GoogleServiceAccount::make(keyFile(examplePEM()))->accessToken(context, "Google Analytics");
    EXPECT_EQ(tokenRequests(*h.http), 4u);
    GoogleServiceAccount::discardToken(account.id);
}

} // namespace
} // namespace tw
