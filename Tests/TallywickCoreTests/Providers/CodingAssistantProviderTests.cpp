// Both coding-assistant providers end to end through their descriptors and strategies.
#include "Config/AccountConfig.hpp"
#include "Foundation/TimeZone.hpp"
#include "HostAPI/KeychainError.hpp"
#include "HostAPI/NullLogger.hpp"
#include "Providers/ClaudeCode/ClaudeCodeDescriptor.hpp"
#include "Providers/ClaudeCode/ClaudeCodeLocalLogStrategy.hpp"
#include "Providers/ClaudeCode/ClaudeCodeStrategy.hpp"
#include "Providers/ClaudeCode/ClaudeCodeUsage.hpp"
#include "Providers/Codex/CodexDescriptor.hpp"
#include "Providers/Codex/CodexStrategy.hpp"
#include "Providers/Codex/CodexUsage.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/UsageFetcher.hpp"
#include "Support/InMemoryKeychain.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/TempDirectory.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::InMemoryKeychain;
using test::Reply;
using test::ScriptedHTTP;
using test::TempDirectory;

// The raw string holds a JSON escape, so the token decodes to one with a space before it and a
// space and a newline after it; the requests must carry it trimmed, as tok-file. The plan is lower
// case here and shown as Max Plan.
const std::string goodCredential = R"({"claudeAiOauth":{"accessToken":" tok-file \n","subscriptionType":"max plan"}})";
// One utilization is a number and the other a quoted 12.5: Claude Code's windows accept both
// forms.
const std::string usageBody = R"({"five_hour":{"utilization":42,"resets_at":"2026-03-10T15:00:00Z"},)"
                              R"("seven_day":{"utilization":"12.5"}})";

// Runs `body` and returns the ProviderError it throws. Other exceptions pass through to the
// caller. ADD_FAILURE is used because a fatal ASSERT cannot stand in a function that returns a
// value; the error returned after it is there only to complete the call.
template <class Body> ProviderError thrownBy(Body body) {
    try {
        body();
    } catch (const ProviderError& error) {
        return error;
    }
    ADD_FAILURE() << "no ProviderError was thrown";
    return ProviderError::notAvailable("", "");
}

// A context whose home folder is a private temporary folder.
class CodingAssistantProvider : public ::testing::Test {
protected:
    const TimeZone::ScopedOverride zone{"UTC"};
    TempDirectory home;
    std::shared_ptr<ScriptedHTTP> http = std::make_shared<ScriptedHTTP>();
    std::shared_ptr<InMemoryKeychain> keychain = std::make_shared<InMemoryKeychain>();
    ClaudeCodeLogScanner claudeScanner;
    CodexSessionScanner codexScanner;
    // Read once per test: the log line, the context and the expected Retry-After time all derive
    // from the same instant, so exact comparison works.
    Date now = Date::now();

    FetchContext context(const ProviderDescriptor& descriptor) const {
        FetchContext c;
        c.accountID = *UUID::fromString("6F3A1C9E-0000-4000-8000-000000000001");
        c.label = "Mine";
        c.allowedHosts = descriptor.allowedHosts;
        c.http = http;
        c.keychain = keychain;
        c.logger = std::make_shared<NullLogger>();
        // The environment holds HOME and nothing else, so a CODEX_HOME set on the machine cannot
        // lead a test to real session files.
        c.environment = {{"HOME", home.path().string()}};
        c.now = now;
        c.windowDays = 30;
        return c;
    }
    void writeRecentLog() const {
        // A round million input tokens makes the day's cost equal to the price per million that
        // the tests expect for this model, 5.
        test::writeFile(home / ".claude/projects/p/s.jsonl",
                        R"({"type":"assistant","requestId":"r1","cwd":"/nonexistent/app","timestamp":")" +
                            ISO8601::string(now) +
                            R"(","message":{"model":"claude-opus-4-6","usage":{"input_tokens":1000000}}})"
                            "\n");
    }
};

TEST_F(CodingAssistantProvider, claudeReadsTheCredentialFileThenTheKeychainItem) {
    const ClaudeCodeStrategy strategy(claudeScanner);
    const FetchContext c = context(ClaudeCodeDescriptor::descriptor());

    // Nothing anywhere: sign in first.
    EXPECT_EQ(thrownBy([&] { ClaudeCodeStrategy::readCredentials(c); }),
              ProviderError::missingCredentials("Claude Code", "Run `claude` once to sign in, then refresh."));

    // A keychain item that needs approval during a scheduled refresh.
    keychain->storeForeign("Claude Code-credentials", std::nullopt,
                           std::vector<uint8_t>(goodCredential.begin(), goodCredential.end()));
    const ProviderError approval = thrownBy([&] { ClaudeCodeStrategy::readCredentials(c); });
    EXPECT_TRUE(approval.isNotAvailable());
    EXPECT_EQ(approval.detail(),
              "Claude Code-credentials needs your approval. Unlock your keyring when it asks, then refresh.");
    // A scheduled refresh must not open a keyring prompt. The check is on the flag passed to the
    // keychain, since the error alone would not show whether a prompt was allowed.
    EXPECT_EQ(keychain->calls().back().allowInteraction, false);

    // When the user allows it, the item is read; a file with a blank token does not stop that.
    test::writeFile(home / ".claude/.credentials.json", R"({"claudeAiOauth":{"accessToken":"  "}})");
    FetchContext interactive = c;
    interactive.allowsInteraction = true;
    EXPECT_EQ(ClaudeCodeStrategy::readCredentials(interactive).accessToken, "tok-file");

    // A good file wins without asking the keychain.
    test::writeFile(home / ".claude/.credentials.json",
                    R"({"claudeAiOauth":{"accessToken":"tok-2","expiresAt":1772000000000}})");
    // The earlier reads are recorded too, so they are cleared for calls().empty() to speak of the
    // next read alone.
    keychain->clearCalls();
    const auto fromFile = ClaudeCodeStrategy::readCredentials(c);
    EXPECT_EQ(fromFile.accessToken, "tok-2");
    // expiresAt is stored in milliseconds: 1772000000000 / 1000 gives the 1772000000 seconds
    // compared here.
    EXPECT_EQ(fromFile.expiresAt, Date::fromTimeIntervalSince1970(1772000000));
    EXPECT_TRUE(keychain->calls().empty());

    // A keychain item that does not hold the section, or holds a blank token.
    for (const auto& [item, expected] :
         {std::pair{std::string(R"({"other":1})"),
                    ProviderError::parseFailed("Claude Code", "the stored credential had no claudeAiOauth section")},
          std::pair{std::string(R"({"claudeAiOauth":{"accessToken":5}})"),
                    ProviderError::parseFailed("Claude Code", "the stored credential had no claudeAiOauth section")},
          std::pair{std::string(R"({"claudeAiOauth":{}})"),
                    ProviderError::missingCredentials("Claude Code", "Run `claude` once to sign in, then refresh.")}}) {
        SCOPED_TRACE(item);
        // A token of the wrong type, 5, makes the section count as missing and gives a parse
        // error. A section that is there but has no token is taken as not signed in, so the user
        // is told to run `claude`.
        EXPECT_EQ(thrownBy([&] { ClaudeCodeCredentials::parse(item); }), expected);
    }
}

TEST_F(CodingAssistantProvider, claudeSendsOneUsageRequestAndAttachesTheLocalLogs) {
    test::writeFile(home / ".claude/.credentials.json", goodCredential);
    writeRecentLog();
    http->enqueue(Reply::json(usageBody));
    FetchContext c = context(ClaudeCodeDescriptor::descriptor());
    c.overrides = {{"claudeVersion", "9.9.9"}};
    const UsageSnapshot snapshot = ClaudeCodeStrategy(claudeScanner).fetch(c);

    const auto request = http->lastRequest();
    // fetch() sends one request although it also gathers activity and projects: those come from
    // the log file under home.
    EXPECT_EQ(http->requestCount(), 1u);
    EXPECT_EQ(request.method(), "GET");
    EXPECT_EQ(request.url(), ClaudeCodeDescriptor::usageURL().absoluteString());
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-file");
    EXPECT_EQ(request.header("User-Agent"), "claude-code/9.9.9");
    EXPECT_EQ(request.header("anthropic-beta"), "oauth-2025-04-20");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.allowedHosts, ClaudeCodeDescriptor::descriptor().allowedHosts);
    EXPECT_EQ(request.request.timeout, 20);

    EXPECT_EQ(snapshot.sourceLabel, "claude-code.oauth-usage");
    // five_hour becomes the main window: 100 - 42 leaves 58. seven_day becomes the single extra
    // window, titled Weekly.
    EXPECT_EQ(snapshot.used, 42);
    EXPECT_EQ(snapshot.remaining, 58);
    EXPECT_EQ(snapshot.resetsAt, test::dateAt("2026-03-10T15:00:00Z"));
    EXPECT_EQ(snapshot.identity->plan, "Max Plan");
    ASSERT_EQ(snapshot.extraWindows.size(), 1u);
    EXPECT_EQ(snapshot.extraWindows[0].title, "Weekly");
    EXPECT_EQ(snapshot.extraWindows[0].used, 12.5);
    ASSERT_TRUE(snapshot.spendSummary);
    EXPECT_EQ(snapshot.spendSummary->todayValue, 5);
    EXPECT_TRUE(snapshot.activity);
    EXPECT_TRUE(snapshot.projects);
    // False because the windows came from the API; the local-log fallback sets it to true.
    EXPECT_FALSE(snapshot.quotaNeedsApproval);

    // No override: the default version; an empty override: nothing after the slash.
    for (const auto& [overrides, agent] :
         {std::pair{std::map<std::string, std::string>{}, "claude-code/2.1.0"},
          std::pair{std::map<std::string, std::string>{{"claudeVersion", ""}}, "claude-code/"}}) {
        http->enqueue(Reply::json(usageBody));
        c.overrides = overrides;
        ClaudeCodeStrategy(claudeScanner).fetch(c);
        EXPECT_EQ(http->lastRequest().header("User-Agent"), agent);
    }
}

TEST_F(CodingAssistantProvider, claudeMapsStatusesAndUnreadableResponses) {
    test::writeFile(home / ".claude/.credentials.json", goodCredential);
    const FetchContext c = context(ClaudeCodeDescriptor::descriptor());
    struct Case {
        Reply reply;
        ProviderError expected;
    };
    // A 403 without a body gets a fixed text, one with a body passes that text on. Retry-After is
    // in seconds and is added to the context's `now`, so 120 means two minutes later. [1] is valid
    // JSON and fails only because it is no object; a null utilization gives no window, and a
    // response without any window is an error.
    const Case cases[] = {
        {Reply::status(401), ProviderError::invalidCredentials("Claude Code")},
        {Reply::status(403), ProviderError::insufficientPermissions("Claude Code", "the API refused this key")},
        {Reply::status(403, "plan lacks access"),
         ProviderError::insufficientPermissions("Claude Code", "plan lacks access")},
        {Reply::status(429, "", {{"Retry-After", "120"}}),
         ProviderError::rateLimited("Claude Code", now.addingTimeInterval(120))},
        {Reply::status(500), ProviderError::apiError("Claude Code", 500, std::nullopt)},
        {Reply::json("[1]"), ProviderError::parseFailed("Claude Code", "the usage response was not a JSON object")},
        {Reply::json(R"({"five_hour":{"utilization":null}})"),
         ProviderError::parseFailed("Claude Code", "the usage response carried no windows")},
    };
    for (const auto& test : cases) {
        http->enqueue(test.reply);
        const ProviderError error = thrownBy([&] { ClaudeCodeStrategy(claudeScanner).fetch(c); });
        SCOPED_TRACE(error.what());
        EXPECT_EQ(error, test.expected);
    }
}

TEST(ClaudeCodeUsage, readsWeeklyWindowsAndActiveLimits) {
    // Each limit tests one rule. An active flag of false drops the limit, but the string "false"
    // does not count as the flag. 33.5 in quotes is a valid percent, 7% is not. An entry with
    // neither kind nor group is still kept, under the fallback name limit. The second
    // weekly_all_models is dropped, and so is the Opus limit, which has a seven_day_opus window
    // beside it.
    const auto usage = ClaudeCodeUsage::parse(R"({
        "seven_day_opus": {"utilization": 10},
        "limits": [
            {"percent": 20, "scope": {"model": {"display_name": "Opus"}}},
            {"percent": "33.5", "kind": "weekly_all_models"},
            {"percent": 1, "is_active": false, "kind": "skipped"},
            {"percent": 2, "is_active": "false", "group": "extra_usage"},
            {"percent": "7%", "kind": "bad_percent"},
            {"percent": 4},
            {"percent": 5, "kind": "weekly_all_models"}
        ]})",
                                              Date{});
    EXPECT_FALSE(usage.primary);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"seven_day_opus", "Weekly Opus"},
        {"limit.weekly_all_models", "Weekly All Models"},
        {"limit.extra_usage", "Extra Usage"},
        {"limit.limit", "Limit"},
    };
    ASSERT_EQ(usage.others.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(usage.others[i].id, expected[i].first);
        EXPECT_EQ(usage.others[i].title, expected[i].second);
    }
    // 33.5 and not 5: of two limits with the same id, the first stays.
    EXPECT_EQ(usage.others[1].utilization, 33.5);

    // Without a primary window the first other window leads and the rest are extra windows.
    const UsageSnapshot snapshot = usage.snapshot(UUID(), "x", std::nullopt, Date{});
    // Four windows were found: the Opus one moves to the front place, which leaves three extras.
    EXPECT_EQ(snapshot.used, 10);
    EXPECT_FALSE(snapshot.identity);
    ASSERT_EQ(snapshot.extraWindows.size(), 3u);
    EXPECT_EQ(snapshot.extraWindows[0].id, "limit.weekly_all_models");

    const auto over = ClaudeCodeUsage::parse(R"({"five_hour":{"utilization":130}})", Date{});
    // 100 - 130 would be -30; remaining stops at 0.
    EXPECT_EQ(over.snapshot(UUID(), "x", std::nullopt, Date{}).remaining, 0);
}

TEST_F(CodingAssistantProvider, claudeFallsBackToTheLocalLogsForAnyTokenFailure) {
    // The descriptor's own chain, on this test's scanner.
    ProviderDescriptor descriptor = ClaudeCodeDescriptor::descriptor();
    descriptor.strategies = {std::make_shared<const ClaudeCodeStrategy>(claudeScanner),
                             std::make_shared<const ClaudeCodeLocalLogStrategy>(claudeScanner)};
    const UsageFetcher fetcher(keychain, http, std::make_shared<NullLogger>(), {}, nullptr);
    AccountConfig account;
    account.providerID = ProviderID::claudeCode;

    // No token and no logs: the local strategy's error is the account's error.
    auto outcome = fetcher.run(descriptor, context(descriptor), account);
    ASSERT_FALSE(outcome.isSuccess());
    EXPECT_EQ(*outcome.as<ProviderError>(),
              ProviderError::notAvailable("Claude Code", "no Claude Code session logs were found on this computer"));
    EXPECT_EQ(outcome.attempts.size(), 2u);

    // No token, recent logs: today's spend with the windows marked as not read.
    writeRecentLog();
    outcome = fetcher.run(descriptor, context(descriptor), account);
    ASSERT_TRUE(outcome.isSuccess());
    EXPECT_EQ(outcome.snapshot->sourceLabel, "claude-code.local-logs");
    // The fallback changes what the numbers mean: `used` is today's spend in dollars, 5, and not a
    // percentage, so there is no limit to measure it against.
    EXPECT_EQ(outcome.snapshot->unit, UsageUnit::usd);
    EXPECT_EQ(outcome.snapshot->used, 5);
    EXPECT_FALSE(outcome.snapshot->limit);
    EXPECT_EQ(outcome.snapshot->identity->plan, "Session quota not read yet");
    EXPECT_TRUE(outcome.snapshot->quotaNeedsApproval);
    EXPECT_TRUE(outcome.snapshot->activity);
    EXPECT_TRUE(outcome.snapshot->projects);
    // Without a token the first strategy gives up before it sends anything.
    EXPECT_EQ(http->requestCount(), 0u);

    // A refused token falls back too.
    test::writeFile(home / ".claude/.credentials.json", goodCredential);
    http->enqueue(Reply::status(401));
    outcome = fetcher.run(descriptor, context(descriptor), account);
    ASSERT_TRUE(outcome.isSuccess());
    EXPECT_EQ(outcome.snapshot->sourceLabel, "claude-code.local-logs");
    ASSERT_EQ(outcome.attempts.size(), 2u);
    EXPECT_FALSE(outcome.attempts[0].succeeded);
}

TEST_F(CodingAssistantProvider, codexReadsItsAuthFileAndMapsStatuses) {
    const CodexStrategy strategy(codexScanner);
    FetchContext c = context(CodexDescriptor::descriptor());
    // The sign-in stays under the home folder whatever CODEX_HOME says.
    c.environment["CODEX_HOME"] = (home / "elsewhere").string();
    EXPECT_EQ(thrownBy([&] { strategy.fetch(c); }),
              ProviderError::missingCredentials("ChatGPT Codex", "Run `codex` once to sign in, then refresh."));
    const ProviderError noToken = ProviderError::missingCredentials(
        "ChatGPT Codex", "auth.json has no access token. Run `codex` to sign in again.");
    // Missing, blank, mistyped and unparsable all give one error, which differs from the one for
    // an absent file: it says that auth.json was found without a usable token.
    for (const std::string auth :
         {R"({})", R"({"tokens":{"access_token":" "}})", R"({"tokens":{"access_token":1}})", "nope"}) {
        SCOPED_TRACE(auth);
        test::writeFile(home / ".codex/auth.json", auth);
        EXPECT_EQ(thrownBy([&] { strategy.fetch(c); }), noToken);
    }

    // Only the token is trimmed. The header checks below expect Bearer tok without the newline,
    // and the account id with both its spaces.
    test::writeFile(home / ".codex/auth.json", R"({"tokens":{"access_token":"tok\n","account_id":" acct "}})");
    struct Case {
        Reply reply;
        ProviderError expected;
    };
    // The rules differ from Claude Code's. A 403 means invalid credentials here, and a quoted
    // used_percent is a type error, reported with its path, where Claude Code accepts quoted
    // numbers. In the last case an empty primary_window is present, so the usable secondary window
    // does not take its place.
    const Case cases[] = {
        {Reply::status(401), ProviderError::invalidCredentials("ChatGPT Codex")},
        {Reply::status(403, "forbidden"), ProviderError::invalidCredentials("ChatGPT Codex")},
        {Reply::status(429), ProviderError::rateLimited("ChatGPT Codex", std::nullopt)},
        {Reply::status(502, "bad gateway"), ProviderError::apiError("ChatGPT Codex", 502, "bad gateway")},
        {Reply::json(R"({"rate_limit":{"primary_window":{"used_percent":"5"}}})"),
         ProviderError::parseFailed("ChatGPT Codex", "unexpected type at rate_limit.primary_window.used_percent")},
        {Reply::json(R"({"plan_type":"plus"})"),
         ProviderError::notAvailable("ChatGPT Codex", "this plan reports no usage windows")},
        {Reply::json(R"({"rate_limit":{"primary_window":{},"secondary_window":{"used_percent":5}}})"),
         ProviderError::notAvailable("ChatGPT Codex", "this plan reports no usage windows")},
    };
    for (const auto& test : cases) {
        http->enqueue(test.reply);
        const ProviderError error = thrownBy([&] { strategy.fetch(c); });
        SCOPED_TRACE(error.what());
        EXPECT_EQ(error, test.expected);
    }
    const auto request = http->lastRequest();
    EXPECT_EQ(request.url(), CodexDescriptor::usageURL().absoluteString());
    EXPECT_EQ(request.header("Authorization"), "Bearer tok");
    EXPECT_EQ(request.header("User-Agent"), "Tallywick");
    EXPECT_EQ(request.header("ChatGPT-Account-Id"), " acct ");
    EXPECT_EQ(request.header("Accept"), "application/json");

    test::writeFile(home / ".codex/auth.json", R"({"tokens":{"access_token":"tok","account_id":""}})");
    http->enqueue(Reply::json(R"({"rate_limit":{"secondary_window":{"used_percent":104}}})"));
    const UsageSnapshot snapshot = strategy.fetch(c);
    EXPECT_FALSE(http->lastRequest().header("ChatGPT-Account-Id"));
    // There is no primary_window key this time, so the secondary window leads, unlike the empty
    // primary above. 104 percent is reported as it is while remaining stops at 0. Being the main
    // window, it is not repeated among the extras.
    EXPECT_EQ(snapshot.used, 104);
    EXPECT_EQ(snapshot.remaining, 0);
    EXPECT_TRUE(snapshot.extraWindows.empty());
    EXPECT_EQ(snapshot.sourceLabel, "codex.plan-usage");
}

// A sign-in file that is not a regular file counts as no sign-in, and a named pipe in its place
// must not hold the fetch until something writes to it.
TEST_F(CodingAssistantProvider, signInFilesThatAreNotRegularFilesCountAsAbsent) {
    const CodexStrategy codex(codexScanner);
    const FetchContext c = context(CodexDescriptor::descriptor());
    const ProviderError noSignIn =
        ProviderError::missingCredentials("ChatGPT Codex", "Run `codex` once to sign in, then refresh.");
    const fs::path auth = home / ".codex/auth.json";
    const fs::path credentials = home / ".claude/.credentials.json";
    fs::create_directories(auth.parent_path());
    fs::create_directories(credentials.parent_path());

    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& path) { fs::create_directory(path); }},
        {"a named pipe", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // remove_all takes either kind of leftover from the previous case and does nothing when
        // the path is absent, as in the first round. mkfifo fails if the name is still taken.
        fs::remove_all(auth);
        fs::remove_all(credentials);
        test.make(auth);
        test.make(credentials);
        // Opening a pipe for reading can block until a writer opens it, so the reads run on
        // another thread where the wait can be limited. The two reads run one after the other,
        // Codex first.
        auto attempt = std::async(std::launch::async, [&] {
            const ProviderError codexError = thrownBy([&] { codex.fetch(c); });
            const ProviderError claudeError = thrownBy([&] { ClaudeCodeStrategy::readCredentials(c); });
            return std::pair{codexError, claudeError};
        });
        // Five seconds without a result is taken as blocked. Simply leaving the test is not
        // possible: the destructor of a future from std::async waits for its thread, so a blocked
        // reader would hang the whole run.
        if (attempt.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Release each blocked reader in turn so the test can end, then report it.
            while (attempt.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
                // Both paths are tried in every round because the second read starts only once the
                // first is released.
                for (const fs::path& pipe : {auth, credentials}) {
                    // With O_NONBLOCK, opening a pipe for writing fails at once when nobody has it
                    // open for reading, so this loop cannot block itself. When it succeeds, the
                    // reader's open returns, and closing the writer gives the reader an end of
                    // file.
                    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (writer >= 0) {
                        ::close(writer);
                    }
                }
            }
            ADD_FAILURE() << "reading the sign-in file blocked";
            continue;
        }
        const auto [codexError, claudeError] = attempt.get();
        EXPECT_EQ(codexError, noSignIn);
        // Claude Code goes on to its keychain item, which does not exist either.
        EXPECT_EQ(claudeError,
                  ProviderError::missingCredentials("Claude Code", "Run `claude` once to sign in, then refresh."));
    }
    EXPECT_EQ(http->requestCount(), 0u);
}

TEST_F(CodingAssistantProvider, codexBuildsTheSnapshotAndAttachesTheSessionProjects) {
    test::writeFile(home / ".codex/auth.json", R"({"tokens":{"access_token":"tok"}})");
    // The context sets no CODEX_HOME, so the sessions are looked for under .codex in the home
    // folder. One turn without tokens is enough for a project to appear.
    test::writeFile(home / ".codex/sessions/s.jsonl",
                    R"({"type":"session_meta","payload":{"cwd":"/nonexistent/repo","id":"a"}})"
                    "\n"
                    R"({"timestamp":")" +
                        ISO8601::string(now) + R"(","type":"event_msg","payload":{"type":"user_message"}})" + "\n");
    http->enqueue(Reply::json(R"({"plan_type":"pro team","rate_limit":{
        "primary_window":{"used_percent":25,"reset_at":1772370000,"limit_window_seconds":18000},
        "secondary_window":{"used_percent":60,"reset_at":-1,"limit_window_seconds":604800}}})"));
    const UsageSnapshot snapshot = CodexStrategy(codexScanner).fetch(context(CodexDescriptor::descriptor()));
    EXPECT_EQ(snapshot.providerID, ProviderID::codex);
    EXPECT_EQ(snapshot.used, 25);
    EXPECT_EQ(snapshot.limit, 100);
    EXPECT_EQ(snapshot.remaining, 75);
    EXPECT_EQ(snapshot.unit, UsageUnit::percent);
    // reset_at is in seconds, unlike expiresAt in Claude Code's credential file, which is in
    // milliseconds.
    EXPECT_EQ(snapshot.resetsAt, Date::fromTimeIntervalSince1970(1772370000));
    EXPECT_EQ(snapshot.identity->plan, "Pro Team");
    // 604800 seconds are seven days, hence Weekly. The reset_at of -1 is dropped without dropping
    // the window, so its reset time is empty.
    const std::vector<NamedWindow> extra{{"secondary", "Weekly", 60, 100, UsageUnit::percent, std::nullopt}};
    EXPECT_EQ(snapshot.extraWindows, extra);
    ASSERT_TRUE(snapshot.projects);
    EXPECT_EQ(snapshot.projects->front().path, "/nonexistent/repo");
}

TEST(CodexUsage, titlesWindowsByTheirLength) {
    // The length is rounded to whole hours, and from 24 on the title is Weekly. 1800 s is 0.5 h
    // and rounds up to 1, 1799 rounds down to 0; 82799 s is just under 23 h and gives 23, while
    // 84600 s is 23.5 h, rounds to 24 and is Weekly. Absent, zero and negative lengths get the
    // plain title. 1e300 is far beyond an integer's range and must still come out as Weekly.
    const std::pair<std::optional<double>, std::string> cases[] = {
        {18000, "Session (5 h)"}, {604800, "Weekly"},      {84600, "Weekly"},        {82799, "Session (23 h)"},
        {1800, "Session (1 h)"},  {1799, "Session (0 h)"}, {std::nullopt, "Window"}, {0, "Window"},
        {-3600, "Window"},        {1e300, "Weekly"},
    };
    for (const auto& [seconds, title] : cases) {
        SCOPED_TRACE(title);
        // The extra parentheses keep the preprocessor from splitting the braces at their commas
        // into several macro arguments.
        EXPECT_EQ((CodexUsage::Window{1, std::nullopt, seconds}.title()), title);
    }
}

TEST(CodexUsage, keepsResetTimesOnlyWhenTheyArePlausible) {
    for (const auto& [reset, expected] : {std::pair<double, std::optional<Date>>{0, std::nullopt},
                                          {-5, std::nullopt},
                                          {1e300, std::nullopt},
                                          {1772370000, Date::fromTimeIntervalSince1970(1772370000)}}) {
        // Window's fields are used percent, reset time and length in seconds. An implausible reset
        // only clears resetsAt; the window itself remains usable.
        const CodexUsage usage{std::nullopt, CodexUsage::RateLimit{CodexUsage::Window{1, reset, std::nullopt}, {}}};
        EXPECT_EQ(usage.snapshot(UUID(), "x", Date{}).resetsAt, expected);
    }
}

TEST(CodingAssistantDescriptors, areListedInTheManifest) {
    for (const auto& [id, name, hosts] :
         {std::tuple{ProviderID::claudeCode, "Claude Code", ClaudeCodeDescriptor::descriptor().allowedHosts},
          std::tuple{ProviderID::codex, "ChatGPT Codex", CodexDescriptor::descriptor().allowedHosts}}) {
        SCOPED_TRACE(name);
        const auto found = ProviderManifest::descriptor(id);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->displayName, name);
        EXPECT_EQ(found->ledgerSide, LedgerSide::cost);
        EXPECT_TRUE(found->credentialKind.isLocalProbe());
        EXPECT_EQ(found->minimumRefreshInterval, 600);
        EXPECT_EQ(found->unit, UsageUnit::percent);
        EXPECT_EQ(found->source, SourceKind::localFile);
        EXPECT_FALSE(found->reportsWindowAsRange);
        EXPECT_EQ(hosts.size(), 1u);
    }
    const auto& claude = ClaudeCodeDescriptor::descriptor();
    ASSERT_EQ(claude.strategies.size(), 2u);
    const ProviderError refused = ProviderError::invalidCredentials("Claude Code");
    // The same refusal is handled differently: Claude Code has its local logs as a second strategy
    // to go on to, while Codex's first strategy does not hand over to another.
    EXPECT_TRUE(claude.strategies[0]->shouldFallback(refused));
    EXPECT_FALSE(CodexDescriptor::descriptor().strategies[0]->shouldFallback(refused));
}

} // namespace
} // namespace tw
