// The response decoders of every provider with a strategy, run the way the fetcher runs them. The
// first input byte picks the provider from the table below; the rest is the conversation: answers
// separated by the byte 0xFF (which UTF-8 never holds), each answer's first byte choosing its status
// and the remainder its body. Each request takes the next answer; when they run out the network
// fails. The fetcher catches everything a strategy throws, so nothing may escape it, and a fetch
// must end (a strategy that keeps asking after failures is a finding by the time limit).
#include "FuzzInput.hpp"
#include "HostAPI/KeychainAPI.hpp"
#include "HostAPI/NullLogger.hpp"
#include "Providers/ProviderManifest.hpp"
#include "Providers/UsageFetcher.hpp"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tw;

// A provider joins with one line: its raw identifier. Keep the order (the first byte of saved
// inputs refers to it); add new lines at the end.
constexpr std::string_view providers[] = {
    "algolia",
    "apify",
    "bannerbear",
    "bitly",
    "black-forest-labs",
    "brevo",
    "bright-data",
    "browserbase",
    "bunny",
    "charm-hyper",
    "clickhouse-cloud",
    "cloudconvert",
    "cloudflare-registrar",
    "context-dev",
    "currencyapi",
    "datadog",
    "deepinfra",
    "deepseek",
    "d-id",
    "digitalocean",
    "elastic-email",
    "emailable",
    "firecrawl",
    "fly-io",
    "godaddy",
    "hunter",
    "hyperbolic",
    "ideogram",
    "ipinfo",
    "kit",
    "lemon-squeezy",
    "leonardo",
    "linode",
    "llm-gateway",
    "luma",
    "mailchimp",
    "mailersend",
    "moonshot",
    "neon",
    "netlify",
    "neverbounce",
    "novita",
    "paddle",
    "pdfshift",
    "plivo",
    "poe",
    "polar",
    "postmark",
    "railway",
    "remove-bg",
    "render",
    "rev-ai",
    "runpod",
    "scaleway",
    "scrapfly",
    "scrapingbee",
    "segmind",
    "sendgrid",
    "sentry",
    "serpapi",
    "siliconflow",
    "square",
    "tavily",
    "telnyx",
    "turso",
    "twelve-data",
    "twilio",
    "upstash",
    "vast-ai",
    "venice",
    "vercel-ai-gateway",
    "vercel-domains",
    "vonage",
    "vultr",
    "whop",
    "zerobounce",
    "stripe",
    "dodo-payments",
    "magnific",
    "google-analytics",
    "umami",
    "plausible",
    "clarity",
    "posthog",
    "fathom",
    "mixpanel",
    "simple-analytics",
    "woocommerce",
    "shopify",
    "revenuecat",
    "gumroad",
};

constexpr std::array<int64_t, 16> statuses{200, 200, 200, 200, 200, 200, 201, 204,
                                           302, 400, 401, 403, 404, 429, 500, 503};

class ScriptedAnswers final : public HTTPAPI {
public:
    explicit ScriptedAnswers(std::string_view conversation) {
        std::size_t start = 0;
        while (start <= conversation.size()) {
            const std::size_t end = std::min(conversation.find('\xff', start), conversation.size());
            answers_.emplace_back(conversation.substr(start, end - start));
            start = end + 1;
        }
    }

    HTTPResponse send(const HTTPRequest&, const std::vector<std::string>&) const override {
        const std::lock_guard lock(mutex_);
        if (next_ >= answers_.size()) {
            throw HTTPAPIError::transport("the conversation is over");
        }
        const std::string& answer = answers_[next_++];
        HTTPResponse response;
        response.statusCode = answer.empty() ? 200 : statuses[static_cast<unsigned char>(answer[0]) % statuses.size()];
        response.headers["Content-Type"] = "application/json";
        if (response.statusCode == 429) {
            response.headers["Retry-After"] = "30";
        } else if (response.statusCode == 302) {
            response.headers["Location"] = "https://elsewhere.example.net/";
        }
        if (!answer.empty()) {
            response.body.assign(answer.begin() + 1, answer.end());
        }
        return response;
    }

private:
    std::vector<std::string> answers_;
    mutable std::size_t next_ = 0;
    mutable std::mutex mutex_;
};

// Every item holds the same key; writes (refreshed tokens) are dropped.
class FixedKeychain final : public KeychainAPI {
public:
    std::optional<std::string> read(std::string_view, bool) const override { return "fz_0123456789abcdef0123456789"; }
    void write(std::string_view, std::string_view) const override {}
    bool reissue(std::string_view) const override { return false; }
    void delete_(std::string_view) const override {}
    std::optional<std::vector<uint8_t>> readForeign(std::string_view, const std::optional<std::string>&,
                                                    bool) const override {
        return std::nullopt;
    }
};

const ProviderDescriptor* descriptorNamed(std::string_view raw) {
    for (const ProviderDescriptor& descriptor : ProviderManifest::all()) {
        if (rawValue(descriptor.id) == raw) {
            return &descriptor;
        }
    }
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const ProviderDescriptor* descriptor = descriptorNamed(providers[data[0] % std::size(providers)]);
    if (descriptor == nullptr) {
        fuzz::finding("a provider of the table is not in the manifest");
    }
    const auto http = std::make_shared<const ScriptedAnswers>(fuzz::text(data + 1, size - 1));
    const UsageFetcher fetcher(std::make_shared<const FixedKeychain>(), http, std::make_shared<const NullLogger>(),
                               Environment{{"HOME", fuzz::scratchFolder().string()}}, nullptr);
    AccountConfig account;
    account.providerID = descriptor->id;
    account.label = "Fuzz";
    const FetchOutcome outcome =
        fetcher.fetch(*descriptor, account, false, RefreshReason::manual, std::nullopt, std::nullopt,
                      Date::fromTimeIntervalSince1970(1'780'000'000), 30, std::nullopt);
    if (outcome.error) {
        (void)outcome.error->localizedDescription();
    }
    return 0;
}
