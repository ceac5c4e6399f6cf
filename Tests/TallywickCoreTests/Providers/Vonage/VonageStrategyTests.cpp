// Vonage balance: credentials as query items only, and kept out of the request log and every error text.
#include "Foundation/URLComponents.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Providers/Vonage/VonageDescriptor.hpp"
#include "Providers/Vonage/VonageStrategy.hpp"
#include "Support/CapturingLogger.hpp"
#include "Support/Diagnostics/NetworkLog.hpp"
#include "Support/Diagnostics/RecordingHTTP.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/TempDirectory.hpp"
#include "TallywickCoreTests/Providers/OwnBalances/OwnBalanceHarness.hpp"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::Reply;

// Runs the Vonage strategy against scripted HTTP replies and checks what it sends, what it returns
// and what it throws. Replies must be queued before a fetch starts; the test then compares the
// recorded request, the snapshot or the error with exact values. The last test puts a recording
// layer around the scripted HTTP so that a real log file is written, then repeats the call through
// UsageFetcher with credentials taken from a keychain, and searches all the collected text for the
// credentials.
const std::string provider = "Vonage";

// The defaults carry stray blanks and a newline, and the secret holds "+", "&" and "=", so a plain
// fixture() already covers trimming and query encoding: "S+c&r=t " is trimmed to "S+c&r=t" and
// sent as S%2Bc%26r%3Dt.
test::ProviderFixture fixture(std::optional<std::string> key = " abc123\n",
                              std::optional<std::string> secret = "S+c&r=t ") {
    return test::ProviderFixture({"rest.nexmo.com"}, std::move(key), std::move(secret));
}

TEST(VonageStrategy, keyAndSecretTravelAsTheTwoQueryItemsOnly) {
    auto f = fixture();
    f.http->enqueue(Reply::json(test::providerFixture("Vonage/get-balance.json")));
    const UsageSnapshot snapshot = VonageStrategy().fetch(f.context);

    const test::RecordedRequest sent = f.http->lastRequest();
    EXPECT_EQ(sent.method(), "GET");
    // Compared as raw text because the escapes matter: a bare "+" is read as a space by many
    // servers, and a bare "&" would end the secret early and start another item.
    EXPECT_EQ(sent.url(), "https://rest.nexmo.com/account/get-balance?api_key=abc123&api_secret=S%2Bc%26r%3Dt");
    // Decoding the same URL gives back the trimmed originals, which shows that nothing was escaped
    // twice.
    EXPECT_EQ(URLComponents(sent.request.url).queryItems,
              (std::vector<URLQueryItem>{{"api_key", "abc123"}, {"api_secret", "S+c&r=t"}}));
    // The whole map is compared, so a credential added as a header would fail here.
    EXPECT_EQ(sent.request.headers, (std::map<std::string, std::string>{{"Accept", "application/json"}}));
    EXPECT_FALSE(sent.request.body.has_value());
    EXPECT_EQ(sent.request.timeout, 15);

    EXPECT_EQ(snapshot.providerID, ProviderID::vonage);
    // The reply holds a balance and no allowance, so the amount goes to remaining, used stays 0
    // and limit is empty rather than 0.
    EXPECT_EQ(snapshot.used, 0);
    EXPECT_EQ(snapshot.limit, std::nullopt);
    EXPECT_EQ(snapshot.remaining, 10.28);
    // Euros: never a dollar amount, whatever the descriptor says.
    EXPECT_EQ(snapshot.unit, UsageUnit::credits);
    EXPECT_EQ(VonageDescriptor::descriptor().unit, UsageUnit::usd);
    EXPECT_EQ(snapshot.sourceLabel, "vonage.account-balance");
    EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, std::nullopt, "EUR"}));
}

TEST(VonageStrategy, balanceAndAutoReload) {
    struct Row {
        const char* body;
        double remaining;
        const char* plan;
    };
    // The value may be a number or numeric text, and negative or huge balances pass through
    // unclamped. Only the JSON boolean true adds the auto reload suffix; the text "true" and the
    // number 1 are ignored without failing the fetch.
    const Row rows[] = {
        {R"({"value":"3.5","autoReload":true})", 3.5, "EUR · auto reload on"},
        {R"({"value":-2,"autoReload":false})", -2, "EUR"},
        {R"({"value":0})", 0, "EUR"},
        {R"({"value":1,"autoReload":"true"})", 1, "EUR"},
        {R"({"value":1,"autoReload":1})", 1, "EUR"},
        {R"({"value":1e300})", 1e300, "EUR"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        auto f = fixture();
        f.http->enqueue(Reply::json(row.body));
        const UsageSnapshot snapshot = VonageStrategy().fetch(f.context);
        EXPECT_EQ(snapshot.remaining, row.remaining);
        EXPECT_EQ(snapshot.identity, (AccountIdentity{std::nullopt, std::nullopt, row.plan}));
    }
}

TEST(VonageStrategy, failuresGiveTheirOwnErrors) {
    struct Row {
        std::string name;
        Reply reply;
        ProviderError expected;
    };
    // An object in place of the value gets the same message as an absent value, so callers see one
    // error for both.
    std::vector<Row> rows = {
        {"value missing", Reply::json(R"({"autoReload":true})"),
         ProviderError::parseFailed(provider, "value was missing or not a number")},
        {"value as an object", Reply::json(R"({"value":{"amount":1}})"),
         ProviderError::parseFailed(provider, "value was missing or not a number")},
    };
    // These bodies get a different message, because the check for an object comes before the
    // search for the value.
    for (const auto& [name, body] : test::bodiesThatAreNoObject()) {
        rows.push_back(
            {name, Reply::json(body), ProviderError::parseFailed(provider, "the response was not a JSON object")});
    }
    // The expected errors are built from one fixture's now, while each row runs in a new fixture,
    // so the fixture's clock has to be fixed for any time inside an error to match.
    for (test::StatusCase& row : test::unsuccessfulStatusRows(provider, fixture().context.now)) {
        rows.push_back({row.name, row.reply, row.expected});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto f = fixture();
        f.http->enqueue(row.reply);
        EXPECT_EQ(test::fetchError(VonageStrategy(), f.context), row.expected);
    }

    // The key is checked before the secret: with neither set, the message asks for the key. A
    // secret of two blanks is empty after trimming and counts as missing.
    const struct {
        const char* name;
        std::optional<std::string> key;
        std::optional<std::string> secret;
        ProviderError expected;
    } missing[] = {
        {"neither", std::nullopt, std::nullopt, ProviderError::missingCredentials(provider, "Paste the API key.")},
        {"the key alone", "abc", "  ",
         ProviderError::missingCredentials(provider, "Add the API secret that goes with this key.")},
    };
    for (const auto& row : missing) {
        SCOPED_TRACE(row.name);
        auto f = fixture(row.key, row.secret);
        EXPECT_EQ(test::fetchError(VonageStrategy(), f.context), row.expected);
        // Both checks come before sending, so no reply is queued for these rows.
        EXPECT_EQ(f.http->requestCount(), 0u);
    }
}

// The key and secret are in the query, and no redaction rule names "api_secret": whatever the reply,
// neither may reach the request log, an error text or a log line.
TEST(VonageStrategy, neitherCredentialReachesTheRequestLogOrAnyErrorText) {
    // "+", "/" and "&" make the raw and the encoded secret differ, so a search for one form would
    // not find the other.
    const std::string key = "vk4Qz81Lw";
    const std::string secret = "Zr+9/xW&q2";
    const std::string encodedSecret = "Zr%2B9%2FxW%26q2";
    // Repeats the credentials in both forms near the start, and the raw secret once more after 300
    // dots, so both short and long excerpts of the body are tried.
    const std::string echo = "GET /account/get-balance?api_key=" + key + "&api_secret=" + encodedSecret +
                             " failed for api_secret=" + secret + " " + std::string(300, '.') + secret;
    struct Row {
        const char* name;
        Reply reply;
    };
    // In the row with 197 fillers the secret begins at character 198, so an excerpt of 201
    // characters would end in "Zr+9", a piece that a search for the full secret would miss.
    const Row rows[] = {
        {"success", Reply::json(R"({"value":1})")},
        {"401 echoing the request", Reply::status(401, echo)},
        {"403 echoing the request", Reply::status(403, echo)},
        {"500 echoing the request", Reply::status(500, echo)},
        {"an excerpt cut inside the secret", Reply::status(500, std::string(197, 'x') + secret)},
        {"a 200 that is not JSON", Reply::json(echo)},
        {"a transport failure", Reply::error(HTTPAPIError::transport("connection reset"))},
        {"a time-out", Reply::error(HTTPAPIError::timedOut())},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared first and so destroyed last, after the log that writes into it.
        const test::TempDirectory folder;
        auto log = std::make_shared<const NetworkLog>(folder / "network.jsonl");
        auto http = std::make_shared<test::ScriptedHTTP>();
        http->enqueue(row.reply);
        test::ProviderFixture f = fixture(key, secret);
        // Replaces the fixture's own HTTP, which is why the reply was queued on the local http.
        // The lambda refers to f, which stays alive for the whole loop body.
        f.context.http = std::make_shared<const RecordingHTTP>(http, log, "vonage", f.context.accountID,
                                                               RefreshReason::scheduled, [&] { return f.context.now; });
        std::string texts;
        try {
            (void)VonageStrategy().fetch(f.context);
        } catch (const std::exception& error) {
            // Stays empty when the fetch returns normally, as in the success row; there the log
            // line is what is really tested.
            texts = error.what();
        }
        const std::string line = folder.read("network.jsonl");
        // An empty log would pass every absence check below without proving anything.
        ASSERT_FALSE(line.empty()) << "one line per request";
        // The log escapes slashes as JSON allows. The quote directly after the path shows that the
        // query was dropped as a whole, not masked item by item.
        EXPECT_NE(line.find(R"(\/account\/get-balance")"), std::string::npos) << line;
        // The two short values are the first four characters of the secret, raw and encoded, and
        // catch a secret that was cut off.
        for (const std::string& value : {key, secret, encodedSecret, std::string("Zr+9"), std::string("Zr%2B9")}) {
            EXPECT_EQ(line.find(value), std::string::npos) << value << " in " << line;
            EXPECT_EQ(texts.find(value), std::string::npos) << value << " in " << texts;
        }
    }

    // The same through the fetcher, which also logs and records the outcome's message.
    const test::TempDirectory folder;
    auto log = std::make_shared<const NetworkLog>(folder / "network.jsonl");
    auto keychain = std::make_shared<test::InMemoryKeychain>();
    auto http = std::make_shared<test::ScriptedHTTP>();
    auto logger = std::make_shared<test::CapturingLogger>();
    AccountConfig account;
    account.id = *UUID::fromString("6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
    account.providerID = ProviderID::vonage;
    account.label = "SMS";
    // The secret is stored under the key's own reference plus ".secondary"; the fetcher has to
    // find both for the request to be sent.
    keychain->store(account.keychainReference(), key).store(account.keychainReference() + ".secondary", secret);
    http->enqueue(Reply::status(500, echo));
    const UsageFetcher fetcher(keychain, http, logger, Environment{}, log);
    const FetchOutcome outcome = fetcher.fetch(account, false, RefreshReason::scheduled, std::nullopt, std::nullopt,
                                               fixture().context.now, 30, std::nullopt);
    // Stops the test before the pointer and outcome.error are dereferenced below.
    ASSERT_NE(outcome.as<ProviderError>(), nullptr);
    EXPECT_TRUE(outcome.as<ProviderError>()->isApiError());
    // Joins the error text, the log file, the attempt messages and the logger's lines, so one
    // search covers each place the outcome is written to.
    std::string everything = outcome.error->what() + folder.read("network.jsonl");
    for (const FetchOutcome::Attempt& attempt : outcome.attempts) {
        everything += attempt.message.value_or("");
    }
    for (const test::CapturedLine& line : logger->lines()) {
        everything += line.rawMessage;
    }
    for (const std::string& value : {key, secret, encodedSecret}) {
        EXPECT_EQ(everything.find(value), std::string::npos) << value << " in " << everything;
    }
}

} // namespace
} // namespace tw
