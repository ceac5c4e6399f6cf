// Provider identifiers: their raw texts are stored in configuration files and logs, so they are
// pinned here, and parsing and ordering must follow the raw text exactly.
#include "Providers/ProviderID.hpp"

#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tw {
namespace {

// Every identifier in declaration order. Changing one would orphan the accounts stored under it.
constexpr std::string_view pinnedRawTexts =
    "magnific mailersend elevenlabs rev-ai runpod runway emailable fal remove-bg replicate openrouter "
    "baseten black-forest-labs browserbase bunny charm-hyper claude-code heygen currencyapi d-id "
    "deepgram stability firecrawl context-dev fireworks recraft xai zerobounce cloudinary codex "
    "deepinfra deepl deepseek tavily telnyx together-ai scrapingbee siliconflow apify moonshot "
    "neverbounce novita llm-gateway luma openai-platform digitalocean leonardo hunter ideogram linode "
    "segmind serpapi twelve-data twilio vercel-ai-gateway godaddy cloudflare-registrar vercel-domains "
    "vonage vultr vast-ai venice poe anthropic-admin stripe polar dodo-payments revenuecat lemon-squeezy "
    "shopify woocommerce paddle netlify brevo sentry cloudflare-ai-gateway upstash plivo gumroad "
    "postmark datadog scrapfly railway fly-io turso bright-data ipinfo algolia neon sendgrid render "
    "hyperbolic langfuse bannerbear pdfshift bitly cloudconvert clickhouse-cloud mailchimp kit square "
    "whop elastic-email scaleway posthog clarity google-analytics plausible fathom umami "
    "simple-analytics mixpanel";

// Splits at spaces and returns no empty words. The pieces of the pinned literal are joined by the
// language without a separator, so each one needs its trailing space: "openrouter" and "baseten"
// would otherwise become a single word and the counts would no longer match.
std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ') {
            // A doubled or leading space finds nothing collected and adds no word.
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no space after it, so the loop leaves it unsaved.
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

// Lower-case ASCII letters and digits, words joined by single hyphens.
bool hasIdentifierForm(std::string_view raw) {
    // The empty check comes first because front() and back() need at least one character. The
    // other conditions refuse texts such as "-ai", "ai-" and "rev--ai".
    if (raw.empty() || raw.front() == '-' || raw.back() == '-' || raw.find("--") != std::string_view::npos) {
        return false;
    }
    // A hyphen can be let through here because its position was checked above. The ranges are
    // spelled out so that the locale has no influence.
    return std::all_of(raw.begin(), raw.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

TEST(ProviderID, rawTextsArePinnedInDeclarationOrderAndRoundTrip) {
    const auto expected = splitWords(pinnedRawTexts);
    const auto cases = allCases<ProviderID>();
    // Stops the test on a mismatch, since the loop below uses the same index for both lists.
    ASSERT_EQ(cases.size(), expected.size());
    // The count is pinned separately, so adding an identifier means changing the enum, the list
    // and this number.
    EXPECT_EQ(cases.size(), 112u);
    EXPECT_EQ(cases.front(), ProviderID::magnific);
    EXPECT_EQ(cases.back(), ProviderID::mixpanel);

    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto raw = rawValue(cases[i]);
        SCOPED_TRACE(std::string(raw));
        EXPECT_EQ(raw, expected[i]);
        EXPECT_TRUE(hasIdentifierForm(raw));
        // The second member of insert's result is false when the text is already there, which
        // would mean two identifiers share one stored name.
        EXPECT_TRUE(seen.insert(raw).second) << "duplicate raw text";
        // fromRaw returns an optional, so a text it does not know fails here too and is not taken
        // for some default identifier.
        EXPECT_EQ(fromRaw<ProviderID>(raw), cases[i]);
        EXPECT_EQ(id(cases[i]), raw);
    }
}

TEST(ProviderID, caseNamesThatDifferFromTheCamelCasedRawText) {
    // Camel-casing "rev-ai" gives revAi and "d-id" gives dId, while the cases are revAI and did.
    // The raw text therefore cannot be derived from the case name and has to be mapped explicitly.
    const std::vector<std::pair<ProviderID, std::string_view>> table = {
        {ProviderID::revAI, "rev-ai"},
        {ProviderID::removeBG, "remove-bg"},
        {ProviderID::did, "d-id"},
        {ProviderID::togetherAI, "together-ai"},
        {ProviderID::vercelAIGateway, "vercel-ai-gateway"},
        {ProviderID::vastAI, "vast-ai"},
        {ProviderID::cloudflareAIGateway, "cloudflare-ai-gateway"},
        {ProviderID::flyio, "fly-io"},
        {ProviderID::claudeCode, "claude-code"},
        {ProviderID::currencyapi, "currencyapi"},
    };
    for (const auto& [provider, raw] : table) {
        SCOPED_TRACE(std::string(raw));
        EXPECT_EQ(rawValue(provider), raw);
        EXPECT_EQ(fromRaw<ProviderID>(raw), provider);
    }
}

TEST(ProviderID, fromRawAcceptsOnlyTheExactRawText) {
    // Near misses of valid texts: case names, other capitals, spaces or a line break at the ends,
    // an underscore, and a longer text that begins with "stripe". The last entry gives its length
    // of 7 so that the zero byte belongs to it; without the length the view would end at 6
    // characters and be the valid "rev-ai".
    const std::vector<std::string_view> rejected = {
        "revAI",
        "flyio",
        "claudeCode",
        "Rev-ai",
        "REV-AI",
        " rev-ai",
        "rev-ai ",
        "rev_ai",
        "rev-ai\n",
        "",
        "-",
        "stripe.balance-transactions",
        std::string_view("rev-ai\0", 7),
    };
    for (auto text : rejected) {
        SCOPED_TRACE(std::string(text));
        EXPECT_EQ(fromRaw<ProviderID>(text), std::nullopt);
    }
}

TEST(ProviderID, ordersByRawTextNotByDeclaration) {
    std::vector<ProviderID> providers = {ProviderID::codex, ProviderID::claudeCode, ProviderID::bunny, ProviderID::did};
    // By declaration did would come before codex; by raw text "codex" comes first, as c sorts
    // before d.
    std::sort(providers.begin(), providers.end());
    EXPECT_EQ(providers,
              (std::vector<ProviderID>{ProviderID::bunny, ProviderID::claudeCode, ProviderID::codex, ProviderID::did}));

    // Declared stripe before algolia, yet "algolia" sorts first.
    EXPECT_TRUE(ProviderID::algolia < ProviderID::stripe);
    EXPECT_TRUE(ProviderID::stripe > ProviderID::algolia);
    EXPECT_TRUE(ProviderID::algolia <= ProviderID::stripe);
    EXPECT_TRUE(ProviderID::stripe >= ProviderID::algolia);
    // An identifier must not be less than itself: std::sort and std::map rely on a strict
    // ordering.
    EXPECT_FALSE(ProviderID::stripe < ProviderID::stripe);
    EXPECT_TRUE(ProviderID::stripe <= ProviderID::stripe);
    EXPECT_TRUE(ProviderID::stripe >= ProviderID::stripe);
    // Hyphens sort before letters: "cloudflare-ai-gateway" < "cloudflare-registrar" < "cloudinary".
    EXPECT_TRUE(ProviderID::cloudflareAIGateway < ProviderID::cloudflareRegistrar);
    // The texts agree up to "cloud"; then f sorts before i, whatever follows.
    EXPECT_TRUE(ProviderID::cloudflareRegistrar < ProviderID::cloudinary);

    // Sorting every case, and keying an ordered map, follows byte order of the raw texts.
    auto all = allCases<ProviderID>();
    std::sort(all.begin(), all.end());
    // Holds one entry per identifier only as long as no two compare as equal, which is what lets
    // the iterator below advance in step with the index.
    std::map<ProviderID, int> keyed;
    for (auto provider : all) {
        keyed[provider] = 0;
    }
    // The reference order comes from sorting plain strings, so it does not use the ordering under
    // test.
    std::vector<std::string> rawSorted;
    for (auto provider : allCases<ProviderID>()) {
        rawSorted.emplace_back(rawValue(provider));
    }
    std::sort(rawSorted.begin(), rawSorted.end());
    auto mapIt = keyed.begin();
    for (std::size_t i = 0; i < all.size(); ++i, ++mapIt) {
        // Both the sorted vector and the map must match the reference at each position.
        EXPECT_EQ(rawValue(all[i]), rawSorted[i]);
        EXPECT_EQ(rawValue(mapIt->first), rawSorted[i]);
    }
}

TEST(ProviderID, jsonIsTheRawTextNotTheCaseName) {
    // The map keeps its keys sorted, so "a" is written before "b" and the output can be compared
    // as one fixed text.
    const std::map<std::string, ProviderID> byAccount = {{"a", ProviderID::revAI}, {"b", ProviderID::flyio}};
    const std::string text = JSONEncoder().encode(byAccount);
    EXPECT_EQ(text, R"({"a":"rev-ai","b":"fly-io"})");
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // template brackets.
    EXPECT_EQ((JSONDecoder().decode<std::map<std::string, ProviderID>>(text)), byAccount);

    // Decoding is as strict as fromRaw: a case name, a capital letter and an empty text are all
    // refused.
    for (const auto* bad : {R"({"a":"revAI"})", R"({"a":"Stripe"})", R"({"a":""})"}) {
        SCOPED_TRACE(bad);
        // A try block instead of EXPECT_THROW, because the caught error is examined further.
        try {
            JSONDecoder().decode<std::map<std::string, ProviderID>>(bad);
            // Reached only if decoding returned normally, which would otherwise let the test pass
            // unnoticed.
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& error) {
            EXPECT_TRUE(error.isDataCorrupted());
            // The path names the map key, so a bad entry can be traced to its account.
            EXPECT_EQ(error.codingPathText(), "a");
        }
    }
    // Valid JSON of the wrong type: a number is refused and not read as a position in the enum.
    EXPECT_THROW(JSONDecoder().decode<ProviderID>("12"), DecodingError);
}

} // namespace
} // namespace tw
