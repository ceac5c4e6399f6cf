// The request log on real files: the exact bytes of a line, private modes, compaction, reading back,
// what the recording client records (and never records), and many threads appending at once.
#include "Support/Diagnostics/NetworkLog.hpp"

#include "Concurrency/Task.hpp"
#include "Foundation/FileManager.hpp"
#include "Foundation/Text.hpp"
#include "HostAPI/FetchSecrets.hpp"
#include "Support/Diagnostics/NetworkSummary.hpp"
#include "Support/Diagnostics/RecordingHTTP.hpp"
#include "Support/ScriptedHTTP.hpp"
#include "Support/TempDirectory.hpp"
#include "Support/TestDates.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tw {
namespace {

using test::dateAt;

const UUID account = *UUID::fromString("6f9619ff-8b86-d011-b42d-00c04fc964ff");

NetworkRecord sampleRecord(Date at, std::string provider = "openrouter") {
    return NetworkRecord(at, std::move(provider), account, RefreshReason::manual, "api.example.com", "GET", "/v1/usage",
                         200, 42, 512, std::nullopt);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

TEST(NetworkRecord, lineHasSortedKeysEscapedSlashesAndWholeSeconds) {
    const NetworkRecord full(dateAt("2026-03-01T08:30:00.9Z"), "openrouter", account, RefreshReason::manual,
                             "api.example.com", "GET", "/v1/usage", 200, 42, 512, std::nullopt);
    EXPECT_EQ(detail::encodeNetworkLine(full),
              R"({"accountID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","at":"2026-03-01T08:30:00Z","bytes":512,)"
              R"("host":"api.example.com","method":"GET","milliseconds":42,"path":"\/v1\/usage",)"
              R"("provider":"openrouter","reason":"manual","status":200})");

    const NetworkRecord failed(dateAt("2026-03-01T08:30:00Z"), "rev-ai", std::nullopt, RefreshReason::probe, "", "POST",
                               "", std::nullopt, 0, 0, "timeout");
    EXPECT_EQ(detail::encodeNetworkLine(failed),
              R"({"at":"2026-03-01T08:30:00Z","bytes":0,"failure":"timeout","host":"","method":"POST",)"
              R"("milliseconds":0,"path":"","provider":"rev-ai","reason":"probe"})");

    // Reading takes any key order, ignores unknown keys and gives back what was written.
    EXPECT_EQ(detail::decodeNetworkLine(detail::encodeNetworkLine(failed)), failed);
    EXPECT_EQ(
        detail::decodeNetworkLine(
            R"({"reason":"manual","x":1,"status":200,"provider":"openrouter","path":"/v1/usage","milliseconds":42,)"
            R"("method":"GET","host":"api.example.com","bytes":512,"at":"2026-03-01T08:30:00Z",)"
            R"("accountID":"6f9619ff-8b86-d011-b42d-00c04fc964ff"})"),
        sampleRecord(dateAt("2026-03-01T08:30:00Z")));
}

TEST(NetworkRecord, linesThatDoNotDecode) {
    const std::vector<std::pair<const char*, std::string>> cases{
        {"not JSON", "{\"at\":"},
        {"missing bytes",
         R"({"at":"2026-03-01T08:30:00Z","host":"","method":"GET","milliseconds":0,"path":"","provider":"p","reason":"manual"})"},
        {"unknown reason",
         R"({"at":"2026-03-01T08:30:00Z","bytes":0,"host":"","method":"GET","milliseconds":0,"path":"","provider":"p","reason":"hourly"})"},
        {"fractional seconds",
         R"({"at":"2026-03-01T08:30:00.5Z","bytes":0,"host":"","method":"GET","milliseconds":0,"path":"","provider":"p","reason":"manual"})"},
        {"fractional milliseconds",
         R"({"at":"2026-03-01T08:30:00Z","bytes":0,"host":"","method":"GET","milliseconds":1.5,"path":"","provider":"p","reason":"manual"})"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(detail::decodeNetworkLine(text));
    }
}

TEST(NetworkRecord, rateLimitedAndErrorFollowStatusAndFailure) {
    struct Case {
        std::optional<int64_t> status;
        std::optional<std::string> failure;
        bool rateLimited;
        bool error;
    };
    const std::vector<Case> cases{
        {200, std::nullopt, false, false},      {399, std::nullopt, false, false}, {400, std::nullopt, false, true},
        {404, std::nullopt, false, true},       {429, std::nullopt, true, true},   {503, std::nullopt, false, true},
        {std::nullopt, "blocked", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.value_or(0));
        NetworkRecord record = sampleRecord(Date{});
        record.status = c.status;
        record.failure = c.failure;
        EXPECT_EQ(record.isRateLimited(), c.rateLimited);
        EXPECT_EQ(record.isError(), c.error);
    }
}

TEST(NetworkLog, firstRecordCreatesAPrivateFolderAndFile) {
    test::TempDirectory temp;
    const auto url = temp / "config" / "tallywick" / "network.jsonl";
    NetworkLog log(url);
    EXPECT_EQ(log.path(), url.string());
    EXPECT_FALSE(std::filesystem::exists(temp / "config"));

    log.record(sampleRecord(dateAt("2026-03-01T08:30:00Z")));
    log.record(sampleRecord(dateAt("2026-03-01T08:31:00Z")));

    EXPECT_EQ(test::fileMode(temp / "config"), 0700u);
    EXPECT_EQ(test::fileMode(temp / "config" / "tallywick"), 0700u);
    EXPECT_EQ(test::fileMode(url), 0600u);
    const auto lines = linesOf(test::readFile(url));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0] + "\n", detail::encodeNetworkLine(sampleRecord(dateAt("2026-03-01T08:30:00Z"))) + "\n");
    EXPECT_TRUE(test::readFile(url).ends_with("}\n"));

    // A folder that already exists keeps its mode.
    const auto shared = temp / "shared";
    std::filesystem::create_directory(shared);
    std::filesystem::permissions(shared, std::filesystem::perms(0755));
    NetworkLog(shared / "network.jsonl").record(sampleRecord(Date{}));
    EXPECT_EQ(test::fileMode(shared), 0755u);
    EXPECT_EQ(test::fileMode(shared / "network.jsonl"), 0600u);
}

TEST(NetworkLog, withoutAFileItRecordsAndReadsNothing) {
    NetworkLog log(std::nullopt);
    EXPECT_FALSE(log.path());
    log.record(sampleRecord(Date{}));
    EXPECT_TRUE(log.records(Date::distantPast()).empty());

    test::TempDirectory temp;
    EXPECT_TRUE(NetworkLog(temp / "missing.jsonl").records(Date::distantPast()).empty());
}

TEST(NetworkLog, recordsSinceSkipLinesThatDoNotDecode) {
    test::TempDirectory temp;
    const auto url = temp / "network.jsonl";
    const Date t0 = dateAt("2026-03-01T08:00:00Z");
    test::writeFile(url, detail::encodeNetworkLine(sampleRecord(t0)) + "\nnot json\n\n" +
                             R"({"at":"2026-03-01T08:00:00Z","provider":"x"})"
                             "\n" +
                             detail::encodeNetworkLine(sampleRecord(t0.addingTimeInterval(60))) + "\n" +
                             // A line cut short by an earlier crash; the next append starts on a new line.
                             R"({"at":"2026-03-01T08:0)");
    NetworkLog log(url);
    log.record(sampleRecord(t0.addingTimeInterval(120)));

    EXPECT_EQ(log.records(Date::distantPast()),
              (std::vector<NetworkRecord>{sampleRecord(t0), sampleRecord(t0.addingTimeInterval(60)),
                                          sampleRecord(t0.addingTimeInterval(120))}));
    EXPECT_EQ(log.records(t0.addingTimeInterval(60)),
              (std::vector<NetworkRecord>{sampleRecord(t0.addingTimeInterval(60)),
                                          sampleRecord(t0.addingTimeInterval(120))}));
    EXPECT_TRUE(log.records(t0.addingTimeInterval(121)).empty());
}

TEST(NetworkLog, compactionKeepsTheNewerHalfOfRecentLines) {
    const Date now = dateAt("2026-03-20T00:00:00Z");
    const auto recent = [&](int i) { return sampleRecord(now.addingTimeInterval(-i), "p" + std::to_string(i)); };
    const auto text = [](const NetworkRecord& r) { return detail::encodeNetworkLine(r) + "\n"; };
    struct Case {
        const char* name;
        std::string before;
        std::vector<NetworkRecord> after;
    };
    const NetworkRecord old = sampleRecord(now.addingTimeInterval(-NetworkLog::retention - 1), "old");
    const NetworkRecord edge = sampleRecord(now.addingTimeInterval(-NetworkLog::retention), "edge");
    const std::vector<Case> cases{
        {"5 lines leave the last 2",
         text(recent(4)) + text(recent(3)) + text(recent(2)) + text(recent(1)),
         {recent(1), sampleRecord(now)}},
        {"1 line leaves an empty file", "", {}},
        {"odd count drops the middle", text(recent(2)) + text(recent(1)), {sampleRecord(now)}},
        {"too old in the newer half",
         text(recent(3)) + text(recent(2)) + text(old) + text(edge) + text(recent(1)),
         {edge, recent(1), sampleRecord(now)}},
        {"undecodable in the newer half",
         text(recent(2)) + "garbage\n" + text(recent(1)) + "\n",
         {recent(1), sampleRecord(now)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDirectory temp;
        const auto url = temp / "network.jsonl";
        test::writeFile(url, c.before);
        NetworkLog log(url, 10);
        log.record(sampleRecord(now));
        EXPECT_EQ(log.records(Date::distantPast()), c.after);
        std::string expected;
        for (const auto& r : c.after) {
            expected += text(r);
        }
        EXPECT_EQ(test::readFile(url), expected);
        EXPECT_EQ(test::fileMode(url), 0600u);
    }
}

TEST(NetworkLog, compactsOnlyWhenAnAppendLeavesTheFileOverTheLimit) {
    const Date now = dateAt("2026-03-20T00:00:00Z");
    const std::string first = detail::encodeNetworkLine(sampleRecord(now.addingTimeInterval(-1))) + "\n";
    const std::string second = detail::encodeNetworkLine(sampleRecord(now)) + "\n";
    const auto exactly = static_cast<int64_t>(first.size() + second.size());
    for (const auto& [limit, compacted] :
         std::vector<std::pair<int64_t, bool>>{{exactly, false}, {exactly - 1, true}}) {
        SCOPED_TRACE(limit);
        test::TempDirectory temp;
        const auto url = temp / "network.jsonl";
        test::writeFile(url, first);
        NetworkLog(url, limit).record(sampleRecord(now));
        EXPECT_EQ(test::readFile(url), compacted ? second : first + second);
    }
}

TEST(NetworkSummary, countsPerProviderSinceADate) {
    const Date t0 = dateAt("2026-03-01T00:00:00Z");
    const auto rec = [&](double at, std::string provider, std::optional<int64_t> status, int64_t ms, int64_t bytes,
                         RefreshReason reason, std::optional<std::string> failure = std::nullopt) {
        return NetworkRecord(t0.addingTimeInterval(at), std::move(provider), std::nullopt, reason, "h", "GET", "/",
                             status, ms, bytes, std::move(failure));
    };
    const std::vector<NetworkRecord> records{
        rec(-1, "zeta", 200, 1000, 1, RefreshReason::manual), // before `since`
        rec(0, "beta", 429, 10, 5, RefreshReason::scheduled),
        rec(30, "beta", 200, 11, 7, RefreshReason::scheduled),
        rec(20, "beta", 429, 12, 0, RefreshReason::window),
        rec(5, "alpha", std::nullopt, 3, 0, RefreshReason::probe, "transport"),
        rec(6, "alpha", 404, 4, 9, RefreshReason::probe),
        rec(7, "gamma", 200, 0, 2, RefreshReason::account),
    };
    const NetworkSummary summary(records, t0);
    EXPECT_EQ(summary.since, t0);
    ASSERT_EQ(summary.rows.size(), 3u);
    // Most requests first; the tie between alpha and gamma goes by provider text.
    EXPECT_EQ(summary.rows[0].provider, "beta");
    EXPECT_EQ(summary.rows[1].provider, "alpha");
    EXPECT_EQ(summary.rows[2].provider, "gamma");

    NetworkSummary::Row beta;
    beta.provider = "beta";
    beta.requests = 3;
    beta.errors = 2;
    beta.rateLimited = 2;
    beta.bytes = 12;
    beta.totalMilliseconds = 33;
    beta.byReason = {{RefreshReason::scheduled, 2}, {RefreshReason::window, 1}};
    beta.lastRateLimitAt = t0.addingTimeInterval(20); // the latest 429, not the last one read
    EXPECT_EQ(summary.rows[0], beta);
    EXPECT_EQ(summary.rows[0].averageMilliseconds(), 11);
    EXPECT_EQ(summary.rows[1].errors, 2);
    EXPECT_EQ(summary.rows[1].averageMilliseconds(), 3); // 7 / 2, truncated
    EXPECT_FALSE(summary.rows[1].lastRateLimitAt);
    EXPECT_EQ(summary.requests(), 6);
    EXPECT_EQ(summary.errors(), 4);
    EXPECT_EQ(summary.rateLimited(), 2);

    const NetworkSummary none({}, t0);
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(none.requests() + none.errors() + none.rateLimited(), 0);
    EXPECT_EQ(NetworkSummary::Row{}.averageMilliseconds(), 0);
}

class RecordingHTTPTest : public ::testing::Test {
protected:
    test::TempDirectory temp;
    std::filesystem::path url = temp / "network.jsonl";
    std::shared_ptr<NetworkLog> log = std::make_shared<NetworkLog>(url);
    std::shared_ptr<test::ScriptedHTTP> http = std::make_shared<test::ScriptedHTTP>();

    // A clock that gives the listed readings in turn.
    static RecordingHTTP::DateSource readings(std::vector<Date> dates) {
        auto shared = std::make_shared<std::vector<Date>>(std::move(dates));
        auto next = std::make_shared<std::size_t>(0);
        return [shared, next] { return (*shared)[std::min((*next)++, shared->size() - 1)]; };
    }

    RecordingHTTP client(RecordingHTTP::DateSource clock = &Date::now, std::optional<UUID> id = account) const {
        return RecordingHTTP(http, log, "openrouter", id, RefreshReason::account, std::move(clock));
    }

    static HTTPRequest get(std::string_view text) { return HTTPRequest(*URL::make(text)); }
};

TEST_F(RecordingHTTPTest, aResponseIsRecordedAndReturnedUnchanged) {
    http->enqueue(test::Reply::status(429, "slow down", {{"Retry-After", "5"}}));
    const Date start = dateAt("2026-03-01T08:30:00Z");
    const HTTPResponse response = client(readings({start, start.addingTimeInterval(0.25)}))
                                      .send(get("https://API.Example.com/v1/usage?day=2#frag"), {"api.example.com"});

    EXPECT_EQ(response, HTTPResponse(429, {{"Retry-After", "5"}}, {'s', 'l', 'o', 'w', ' ', 'd', 'o', 'w', 'n'}));
    EXPECT_EQ(http->lastRequest().allowedHosts, std::vector<std::string>{"api.example.com"});
    EXPECT_EQ(test::readFile(url),
              R"({"accountID":"6F9619FF-8B86-D011-B42D-00C04FC964FF","at":"2026-03-01T08:30:00Z","bytes":9,)"
              R"("host":"api.example.com","method":"GET","milliseconds":250,"path":"\/v1\/usage",)"
              R"("provider":"openrouter","reason":"account","status":429})"
              "\n");
}

// A streamed body reaches the reader through the recording client piece by piece, and the line
// counts what the reader was handed, up to where it stopped.
TEST_F(RecordingHTTPTest, aStreamedBodyIsPassedThroughAndCountedUpToTheReadersStop) {
    http->enqueue(test::Reply::streamed(200, {{"Content-Type", "text/event-stream"}},
                                        std::vector<std::string>{"abc", "defg", "never read"}));
    std::vector<std::string> pieces;
    const HTTPResponse response = client().sendStreaming(get("https://api.example.com/v1/stream"), {"api.example.com"},
                                                         [&](const HTTPResponse& head, std::span<const uint8_t> piece) {
                                                             EXPECT_EQ(head.statusCode, 200);
                                                             pieces.emplace_back(piece.begin(), piece.end());
                                                             return pieces.size() < 2;
                                                         });
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(pieces, (std::vector<std::string>{"abc", "defg"}));
    const auto records = log->records(Date::distantPast());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].bytes, 7);
    EXPECT_EQ(records[0].status, 200);
}

TEST_F(RecordingHTTPTest, aFailureIsRecordedWithItsWordAndRethrown) {
    struct Case {
        const char* word;
        test::Reply reply;
    };
    std::vector<Case> cases{
        {"blocked", test::Reply::error(HTTPAPIError::hostNotAllowed("evil.example"))},
        {"timeout", test::Reply::error(HTTPAPIError::timedOut())},
        {"cancelled", test::Reply::error(HTTPAPIError::cancelled())},
        {"transport", test::Reply::error(HTTPAPIError::transport("connection reset"))},
        {"transport", test::Reply::handler([](const HTTPRequest&) -> HTTPResponse { throw CancellationError(); })},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.word);
        std::filesystem::remove(url);
        http->enqueue(std::move(c.reply));
        try {
            client(&Date::now, std::nullopt).send(get("https://api.example.com/v1"), {"api.example.com"});
            ADD_FAILURE() << "the error was not rethrown";
        } catch (const HTTPAPIError& error) {
            EXPECT_EQ(std::string(c.word) == "blocked", error.isHostNotAllowed());
        } catch (const CancellationError&) {
        }
        const auto records = log->records(Date::distantPast());
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].failure, c.word);
        EXPECT_FALSE(records[0].status);
        EXPECT_EQ(records[0].bytes, 0);
        EXPECT_FALSE(records[0].accountID);
    }

    // Refused by the wrapped client's own host test.
    std::filesystem::remove(url);
    EXPECT_THROW(client().send(get("https://evil.example/steal"), {"api.example.com"}), HTTPAPIError);
    const auto records = log->records(Date::distantPast());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].failure, "blocked");
    EXPECT_EQ(records[0].host, "evil.example");
}

TEST_F(RecordingHTTPTest, durationIsRoundedAndNeverNegative) {
    const std::vector<std::pair<double, int64_t>> cases{{0.0005, 1}, {0.0004, 0}, {1.2344, 1234}, {-3, 0}, {0, 0}};
    http->always("https://", test::Reply::status(204));
    for (const auto& [seconds, milliseconds] : cases) {
        SCOPED_TRACE(seconds);
        std::filesystem::remove(url);
        client(readings({Date{0}, Date{seconds}})).send(get("https://api.example.com/"), {"api.example.com"});
        const auto records = log->records(Date::distantPast());
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].milliseconds, milliseconds);
    }
}

TEST_F(RecordingHTTPTest, noQueryStringOrSecretReachesTheLog) {
    // Keys sent in the query by the providers that take them there, and secrets shaped like keys in the path.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"https://api.example.com/scrape?key=S3cretScrapfly1&url=x", "S3cretScrapfly1"},
        {"https://api.example.com/v1?api_key=S3cretApiKey22", "S3cretApiKey22"},
        {"https://api.example.com/me?token=S3cretToken333", "S3cretToken333"},
        {"https://api.example.com/usage?apikey=S3cretTwelve44", "S3cretTwelve44"},
        {"https://api.example.com/v2/user?access_token=S3cretAccess55", "S3cretAccess55"},
        {"https://api.example.com/account?api_key=k&api_secret=S3cretVonage66", "S3cretVonage66"},
        {"https://api.example.com/v1/keys/sk-or-v1-0123456789abcdef/usage", "sk-or-v1-0123456789abcdef"},
        {"https://api.example.com/v1/r8_abcdEFGH1234/status", "r8_abcdEFGH1234"},
        {"https://user:S3cretPassword77@api.example.com/v1", "S3cretPassword77"},
    };
    http->always("https://", test::Reply::status(200, "{}"));
    for (const auto& [text, secret] : cases) {
        SCOPED_TRACE(text);
        std::filesystem::remove(url);
        client().send(get(text), {"api.example.com"});
        const std::string bytes = test::readFile(url);
        EXPECT_EQ(bytes.find(secret), std::string::npos) << bytes;
        EXPECT_EQ(bytes.find('?'), std::string::npos) << bytes;
        const auto records = log->records(Date::distantPast());
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].host, "api.example.com");
    }
    std::filesystem::remove(url);
    client().send(get("https://api.example.com/v1/keys/sk-or-v1-0123456789abcdef/usage"), {"api.example.com"});
    EXPECT_EQ(log->records(Date::distantPast())[0].path, "/v1/keys/<redacted>/usage");
}

// A fetch's own key blanked from its sentences is blanked from the host it was sent to as well,
// whatever case the host was written in.
TEST_F(RecordingHTTPTest, aKeyThatIsPartOfTheHostNameIsBlankedInTheRecordedHost) {
    http->always("https://", test::Reply::status(200, "{}"));
    for (const std::string key : {"9f2c4e6a8b0d1f3e", "Store7Key9Q"}) {
        SCOPED_TRACE(key);
        std::filesystem::remove(url);
        auto secrets = std::make_shared<detail::FetchSecrets>();
        secrets->add(key);
        {
            const detail::FetchSecrets::Scope scope(secrets);
            client().send(get("https://" + key + ".shop.example/v1"), {key + ".shop.example"});
        }
        const std::string bytes = test::readFile(url);
        EXPECT_EQ(bytes.find(key.substr(0, 8)), std::string::npos) << bytes;
        EXPECT_EQ(bytes.find(Text::lowercased(key).substr(0, 8)), std::string::npos) << bytes;
        const auto records = log->records(Date::distantPast());
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].host, "<redacted>.shop.example");
    }
}

TEST_F(RecordingHTTPTest, concurrentSendersLeaveOneWholeLinePerRequest) {
    http->always("https://", test::Reply::status(200, "{\"ok\":true}"));
    constexpr int threads = 4;
    constexpr int perThread = 500;
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([this, t] {
                const RecordingHTTP recording(http, log, "provider-" + std::to_string(t), account,
                                              RefreshReason::scheduled);
                for (int i = 0; i < perThread; ++i) {
                    recording.send(get("https://api.example.com/v1/item/" + std::to_string(i)), {"api.example.com"});
                }
            });
        }
    }
    const auto lines = linesOf(test::readFile(url));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * perThread));
    std::vector<int> perProvider(threads, 0);
    for (const auto& line : lines) {
        const auto record = detail::decodeNetworkLine(line);
        ASSERT_TRUE(record) << line;
        ++perProvider[record->provider.back() - '0'];
    }
    EXPECT_EQ(perProvider, std::vector<int>(threads, perThread));

    // The same with compaction running in between: whatever is left is whole, decodable lines.
    std::filesystem::remove(url);
    const auto small = std::make_shared<NetworkLog>(url, 20'000);
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([this, small] {
                const RecordingHTTP recording(http, small, "p", account, RefreshReason::scheduled);
                for (int i = 0; i < perThread; ++i) {
                    recording.send(get("https://api.example.com/v1"), {"api.example.com"});
                }
            });
        }
    }
    const std::string text = test::readFile(url);
    EXPECT_TRUE(text.ends_with('\n'));
    EXPECT_LE(text.size(), 20'000u + 400u);
    for (const auto& line : linesOf(text)) {
        ASSERT_TRUE(detail::decodeNetworkLine(line)) << line;
    }
}

} // namespace
} // namespace tw
