// Request builders, status mapping and body quoting shared by the providers.
#include "Concurrency/Task.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "HostAPI/HTTPAPIError.hpp"
#include "Providers/ClosureStrategy.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BestEffort.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/TestDates.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <stop_token>
#include <string>

namespace tw {
namespace {

HTTPResponse response(int64_t status, std::string_view body = {}, std::map<std::string, std::string> headers = {}) {
    return HTTPResponse(status, std::move(headers), std::vector<uint8_t>(body.begin(), body.end()));
}

const URL& apiURL() {
    static const URL url = *URL::make("https://api.example.com/v1/balance");
    return url;
}

TEST(ProviderHTTP, buildersAddJSONDefaultsOnlyWhereTheCallerGaveNone) {
    const HTTPRequest plain = ProviderHTTP::get(apiURL(), {{"Authorization", "Bearer k"}}, 15);
    EXPECT_EQ(plain.method, "GET");
    EXPECT_EQ(plain.headers.at("Accept"), "application/json");
    EXPECT_EQ(plain.headers.at("Authorization"), "Bearer k");
    EXPECT_FALSE(plain.body.has_value());
    EXPECT_EQ(plain.timeout, 15);

    const HTTPRequest own = ProviderHTTP::get(apiURL(), {{"Accept", "text/csv"}}, 15);
    EXPECT_EQ(own.headers.at("Accept"), "text/csv");
    // Names are matched as written: a differently spelled entry does not count as "Accept".
    const HTTPRequest lower = ProviderHTTP::get(apiURL(), {{"accept", "text/csv"}}, 15);
    EXPECT_EQ(lower.headers.size(), 2u);

    const HTTPRequest post = ProviderHTTP::post(apiURL(), std::nullopt, {}, 30);
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.headers.at("Accept"), "application/json");
    EXPECT_EQ(post.headers.at("Content-Type"), "application/json");
    EXPECT_FALSE(post.body.has_value());
    const HTTPRequest form = ProviderHTTP::post(apiURL(), std::vector<uint8_t>{'a'},
                                                {{"Content-Type", "application/x-www-form-urlencoded"}}, 30);
    EXPECT_EQ(form.headers.at("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(form.body, std::vector<uint8_t>{'a'});
}

TEST(ProviderHTTP, mapStatusInItsOrder) {
    const Date now = test::dateAt("2025-06-01T12:00:00Z");
    struct Row {
        const char* name;
        HTTPResponse response;
        ProviderError expected;
    };
    const Row rows[] = {
        {"429 with a retry time", response(429, "slow down", {{"retry-after", "120"}}),
         ProviderError::rateLimited("Poe", now.addingTimeInterval(120))},
        {"429 without one", response(429), ProviderError::rateLimited("Poe", std::nullopt)},
        {"403 quotes the body", response(403, "missing scope\nbilling"),
         ProviderError::insufficientPermissions("Poe", "missing scope billing")},
        {"403 with a blank body", response(403, " \n "),
         ProviderError::insufficientPermissions("Poe", "the API refused this key")},
        {"401", response(401, "nope"), ProviderError::invalidCredentials("Poe")},
        {"500 without body", response(500), ProviderError::apiError("Poe", 500, std::nullopt)},
        {"204 is not success here", response(204), ProviderError::apiError("Poe", 204, std::nullopt)},
        {"404 quotes the body", response(404, "no such org"), ProviderError::apiError("Poe", 404, "no such org")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ProviderHTTP::mapStatus("Poe", row.response, now), row.expected);
    }
    EXPECT_STREQ(ProviderHTTP::mapStatus("Poe", response(500), now).what(), "Poe returned HTTP 500.");
}

TEST(ProviderHTTP, retryAfterForms) {
    const Date now = test::dateAt("2025-06-01T12:00:00Z");
    struct Row {
        const char* value;
        std::optional<Date> expected;
    };
    const Row rows[] = {
        {"120", now.addingTimeInterval(120)},
        {"1.5", now.addingTimeInterval(1.5)},
        {" 0 \n", now},
        {"-5", std::nullopt},
        {"soon", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"1e999", std::nullopt},
        {"Wed, 21 Oct 2015 07:28:00 GMT", test::dateAt("2015-10-21T07:28:00Z")},
        {"Wed, 21 Oct 2015 07:28:00", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(ProviderHTTP::retryAfter(response(429, "", {{"Retry-After", row.value}}), now), row.expected);
    }
    EXPECT_EQ(ProviderHTTP::retryAfter(response(429), now), std::nullopt);
}

TEST(ProviderHTTP, shortBodyIsOneRedactedCappedLine) {
    const std::string twoHundred(200, 'a');
    struct Row {
        const char* name;
        std::string body;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {"exactly the limit", twoHundred, twoHundred},
        {"one over the limit", twoHundred + "b", twoHundred + "…"},
        {"lines joined", "first\nsecond\n", "first second"},
        {"inner carriage return kept", "a\r\nb", "a\r b"},
        {"outer blanks trimmed", " \r\n x \n", "x"},
        {"only blanks", " \n\t", std::nullopt},
        {"empty", "", std::nullopt},
        {"not UTF-8", std::string("\xff\xfe ok"), std::nullopt},
        {"characters, not bytes", std::string(199, 'a') + "é" + "é", std::string(199, 'a') + "é" + "…"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ProviderHTTP::shortBody(response(500, row.body), 200), row.expected);
    }
    const auto redacted =
        ProviderHTTP::shortBody(response(500, "bad key: sk-ant-api03-abcdefghijklmnopqrstuvwxyz012345"), 200);
    ASSERT_TRUE(redacted.has_value());
    EXPECT_EQ(redacted->find("abcdefghijklmnop"), std::string::npos) << *redacted;
}

struct Balance {
    double amount = 0;
    static Balance decode(const JSONDecoder::KeyedContainer& c) { return Balance{c.decode<double>("amount")}; }
};
struct Envelope {
    Balance data;
    static Envelope decode(const JSONDecoder::KeyedContainer& c) { return Envelope{c.decode<Balance>("data")}; }
};
struct Credits {
    double creditsRemaining = 0;
    static Credits decode(const JSONDecoder::KeyedContainer& c) {
        return Credits{c.decode<double>("credits_remaining")};
    }
};
struct PrimaryWindow {
    double usedPercent = 0;
    static PrimaryWindow decode(const JSONDecoder::KeyedContainer& c) {
        return PrimaryWindow{c.decode<double>("used_percent")};
    }
};
struct RateLimit {
    PrimaryWindow primary;
    static RateLimit decode(const JSONDecoder::KeyedContainer& c) {
        return RateLimit{c.decode<PrimaryWindow>("primary_window")};
    }
};
struct Usage {
    RateLimit rateLimit;
    static Usage decode(const JSONDecoder::KeyedContainer& c) { return Usage{c.decode<RateLimit>("rate_limit")}; }
};
struct Entries {
    std::vector<Balance> data;
    static Entries decode(const JSONDecoder::KeyedContainer& c) {
        return Entries{c.decode<std::vector<Balance>>("data")};
    }
};

template <class T> std::string detailOf(std::string_view body) {
    try {
        (void)ProviderHTTP::decode<T>(response(200, body), "Poe");
    } catch (const ProviderError& error) {
        EXPECT_TRUE(error.isParseFailed());
        EXPECT_EQ(error.provider(), "Poe");
        return error.detail();
    }
    ADD_FAILURE() << "decoded: " << body;
    return {};
}

TEST(ProviderHTTP, decodeFailureDetailsNameThePath) {
    EXPECT_EQ(detailOf<Envelope>(R"({"data":{"amount":"12"}})"), "unexpected type at data.amount");
    EXPECT_EQ(detailOf<Credits>(R"({"credits_remaining":null})"), "null value at credits_remaining");
    EXPECT_EQ(detailOf<Usage>(R"({"rate_limit":{"primary_window":{"used_percent":true}}})"),
              "unexpected type at rate_limit.primary_window.used_percent");
    EXPECT_EQ(detailOf<Entries>(R"({"data":[{"amount":1},{"amount":"x"}]})"), "unexpected type at data.Index 1.amount");
    EXPECT_EQ(detailOf<Credits>(R"({"balance":3})"), "missing field credits_remaining");
    EXPECT_EQ(detailOf<Envelope>(R"({"data":[]})"), "unexpected type at data");
    EXPECT_EQ(detailOf<Credits>("[1,2]"), "unexpected type at root");
    EXPECT_FALSE(detailOf<Credits>("{not json").empty());

    EXPECT_EQ(ProviderHTTP::decode<Envelope>(response(200, R"({"data":{"amount":12.5}})"), "Poe").data.amount, 12.5);
    // An error that is not a decoding failure gives its own text.
    EXPECT_EQ(ProviderHTTP::decodeFailureDetail(HTTPAPIError::timedOut()), "Request timed out.");
}

TEST(ClosureStrategy, runsItsBodyAndAppliesItsPolicy) {
    int calls = 0;
    const ClosureStrategy plain("poe.balance", "Balance", std::nullopt, [&](const FetchContext& context) {
        ++calls;
        UsageSnapshot snapshot;
        snapshot.sourceLabel = context.label;
        return snapshot;
    });
    FetchContext context;
    context.label = "Work";
    EXPECT_EQ(plain.fetch(context).sourceLabel, "Work");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(plain.id(), "poe.balance");
    EXPECT_EQ(plain.displayName(), "Balance");
    EXPECT_FALSE(plain.shouldFallback(ProviderError::invalidCredentials("Poe")));
    EXPECT_TRUE(plain.shouldFallback(ProviderError::notAvailable("Poe", "x")));

    const ClosureStrategy always(
        "poe.local", "Local", [](const std::exception&) { return true; },
        [](const FetchContext&) -> UsageSnapshot { throw ProviderError::invalidCredentials("Poe"); });
    EXPECT_TRUE(always.shouldFallback(ProviderError::invalidCredentials("Poe")));
    EXPECT_THROW((void)always.fetch(context), ProviderError);
}

TEST(BestEffort, dropsFailuresButNeverCancellation) {
    EXPECT_EQ(detail::bestEffort([] { return 3; }), 3);
    EXPECT_EQ(detail::bestEffort([]() -> int { throw HTTPAPIError::timedOut(); }), std::nullopt);
    EXPECT_EQ(detail::bestEffort([]() -> int { throw std::runtime_error("boom"); }), std::nullopt);
    EXPECT_EQ(detail::bestEffort([] { return std::optional<int>(); }), std::nullopt);
    EXPECT_EQ(detail::bestEffort([] { return std::optional<int>(4); }), 4);

    EXPECT_THROW((void)detail::bestEffort([]() -> int { throw HTTPAPIError::cancelled(); }), HTTPAPIError);
    EXPECT_THROW((void)detail::bestEffort([]() -> int { throw CancellationError(); }), CancellationError);

    std::stop_source stop;
    stop.request_stop();
    withCancellationScope(stop.get_token(), [] {
        // A read that ignored the stop and answered anyway, or failed some other way once stopped.
        EXPECT_THROW((void)detail::bestEffort([] { return 1; }), CancellationError);
        EXPECT_THROW((void)detail::bestEffort([]() -> int { throw HTTPAPIError::transport("aborted"); }),
                     CancellationError);
    });
}

} // namespace
} // namespace tw
