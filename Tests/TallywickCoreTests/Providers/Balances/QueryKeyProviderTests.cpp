// Providers whose key travels as a query item: whatever the fetch meets, the key reaches neither
// the request log nor the text of an error or log line.
#include "Foundation/URLComponents.hpp"
#include "HostAPI/HTTPAPIError.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/Diagnostics/NetworkLog.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/TempDirectory.hpp"
#include "Support/TestDates.hpp"
#include "TallywickCoreTests/Providers/Balances/BalanceFetch.hpp"
#include "TallywickCoreTests/Providers/Balances/BalanceProviderRows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using test::Reply;

// Picks the rows that send their key in the query and drives each through a UsageFetcher with a
// request log on disk and a logger that keeps its lines. One account is fetched once for each
// scripted reply, from a good answer to a timeout. Error texts, attempt messages, logger lines and
// the log file are gathered on the way and then searched for the key together.
std::vector<test::BalanceProviderRow> queryKeyRows() {
    std::vector<test::BalanceProviderRow> rows;
    for (const test::BalanceProviderRow& row : test::balanceProviderRows()) {
        if (row.queryItem != nullptr) {
            rows.push_back(row);
        }
    }
    return rows;
}

class QueryKeyProvider : public ::testing::TestWithParam<test::BalanceProviderRow> {};

TEST_P(QueryKeyProvider, keyStaysOutOfTheRequestLogAndEveryError) {
    const test::BalanceProviderRow& row = GetParam();
    // "+", "/" and "=" make the plain and the encoded key differ, while "Secret" reads the same in
    // both. Searching for that word therefore also finds a key that was only partly blanked out.
    const std::string key = "qk_Secret+Value/42=";
    const std::string encoded = "qk_Secret%2BValue%2F42%3D";
    const std::string echoed = std::string("/x?") + row.queryItem + "=" + key;

    // Declared before the log, so that the directory is removed only after the log has been
    // destroyed.
    test::TempDirectory temp;
    const auto log = std::make_shared<NetworkLog>(temp / "network.jsonl");
    const auto keychain = std::make_shared<test::InMemoryKeychain>();
    const auto http = std::make_shared<test::ScriptedHTTP>();
    const auto logger = std::make_shared<test::CapturingLogger>();
    const UsageFetcher fetcher(keychain, http, logger, Environment{}, log);
    AccountConfig account;
    account.id = *UUID::fromString("3D1E6F0A-5B2C-4D8E-9F7A-0B1C2D3E4F5A");
    account.providerID = row.descriptor().id;
    account.label = "Ops";
    keychain->store(account.keychainReference(), key);

    // Several replies quote the request address with the plain key, as a server might, so the key
    // can come back through the body as well as through the URL.
    const Reply replies[] = {
        Reply::json(test::providerFixture(row.stem, row.fixture)),
        Reply::status(401, R"({"error":"invalid key for )" + echoed + R"("})"),
        Reply::status(403, "Forbidden: GET " + echoed),
        Reply::status(429, "", {{"Retry-After", "30"}}),
        Reply::status(500, "upstream failed on " + echoed + "&format=json"),
        Reply::json("not json " + echoed),
        Reply::json("{}"),
        Reply::error(HTTPAPIError::transport("connection reset by peer")),
        Reply::error(HTTPAPIError::timedOut()),
    };
    std::vector<std::string> texts;
    // Each fetch uses up one reply, while the fetcher, logger and request log are shared, so their
    // records add up over the loop.
    for (const Reply& reply : replies) {
        http->enqueue(reply);
        const FetchOutcome outcome = fetcher.fetch(account, false, RefreshReason::manual, std::nullopt, std::nullopt,
                                                   test::dateAt("2026-09-16T12:00:00Z"), 30, std::nullopt);
        if (outcome.error) {
            texts.push_back(outcome.error->what());
        }
        for (const FetchOutcome::Attempt& attempt : outcome.attempts) {
            texts.push_back(attempt.message.value_or(""));
        }
    }
    for (const test::CapturedLine& line : logger->lines()) {
        texts.push_back(line.rawMessage);
    }
    // The file is searched as raw text, which also covers anything written there that a parsed
    // record would not show.
    const std::string recorded = test::readFile(temp / "network.jsonl");
    texts.push_back(recorded);

    // The key went out, encoded, on every request...
    ASSERT_EQ(http->requestCount(), std::size(replies));
    for (const test::RecordedRequest& sent : http->requests()) {
        EXPECT_EQ(URLComponents(sent.request.url).queryItems, (std::vector<URLQueryItem>{{row.queryItem, key}}));
    }
    // ...and was written down nowhere.
    ASSERT_EQ(log->records(Date::distantPast()).size(), std::size(replies));
    // The counts asserted above matter here: an empty log would pass this search without proving
    // anything.
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find("Secret"), std::string::npos) << text;
        EXPECT_EQ(text.find(encoded), std::string::npos) << text;
    }
    for (const NetworkRecord& record : log->records(Date::distantPast())) {
        // The query must be gone as a whole from the recorded path, not merely have its value
        // blanked.
        EXPECT_EQ(record.path.find('?'), std::string::npos) << record.path;
    }
}

INSTANTIATE_TEST_SUITE_P(Providers, QueryKeyProvider, ::testing::ValuesIn(queryKeyRows()),
                         [](const auto& info) { return std::string(info.param.stem); });

} // namespace
} // namespace tw
