// Credential scrubbing on ICU regular expressions: patterns compiled once per process, a fresh
// matcher per call (matchers hold state; compiled patterns may be shared between threads).
#include "HostAPI/Redaction.hpp"

#include "CryptoKit/FNV1a64.hpp"
#include "Foundation/ICUText.hpp"
#include "Foundation/NumberText.hpp"
#include "Foundation/Text.hpp"
#include "HostAPI/FetchSecrets.hpp"

#include <unicode/regex.h>

#include <array>
#include <charconv>
#include <limits>

namespace tw {

namespace {

constexpr std::string_view redacted = "<redacted>";

// Order matters: a header value blanked by the first two rules is no longer a key that the
// key-shape rules could match, and the key-shape rules run before the looser query and JSON ones.
constexpr std::array<detail::RedactionRules::Source, 6> standardRuleSources{{
    // Authorization header values: the scheme word goes together with the token.
    {R"re((?i)(authorization\s*:\s*)(?:bearer|key|basic|token)\s+[A-Za-z0-9._\-~+/=]+)re", "$1<redacted>"},
    // API-key headers, written with ":" or "=".
    {R"re((?i)(x-freepik-api-key|x-magnific-api-key|xi-api-key|x-api-key|api-key)\s*[:=]\s*[A-Za-z0-9._\-~+/=]+)re",
     "$1: <redacted>"},
    // Model-API keys by their published prefixes, then the generic secret-key form they extend.
    {R"re(\b(?:sk-ant-[A-Za-z0-9._\-]{6,}|sk-or-v1-[A-Za-z0-9._\-]{6,}|sk-[A-Za-z0-9_\-]{16,})\b)re", "<redacted>"},
    // Other vendor tokens by their published prefixes: a prefix alone is a word like any other, so
    // each needs a run of key characters after it.
    {R"re(\b(?:r8_[A-Za-z0-9]{8,}|key-[A-Za-z0-9]{8,}|key_[A-Za-z0-9]{8,}|FPSX[A-Za-z0-9]{8,})re"
     R"re(|shp(?:at|ss|ca|pa)_[A-Za-z0-9]{8,}|[sr]k_[A-Za-z0-9_]{16,}|c[ks]_[A-Za-z0-9]{16,})re"
     R"re(|gh[pousr]_[A-Za-z0-9]{16,}|github_pat_[A-Za-z0-9_]{16,}|sntry[su]_[A-Za-z0-9_=+/\-]{16,})re"
     R"re(|napi_[A-Za-z0-9]{16,}|nfp_[A-Za-z0-9]{16,}|bb_(?:live|test)_[A-Za-z0-9_\-]{8,})re"
     R"re(|apify_api_[A-Za-z0-9]{8,}|dop_v1_[A-Za-z0-9]{16,}|ph[xc]_[A-Za-z0-9]{16,})re"
     R"re(|pdl_(?:live|sdbx)_[A-Za-z0-9_]{8,}|polar_oat_[A-Za-z0-9_\-]{8,}|rnd_[A-Za-z0-9]{16,})re"
     R"re(|SG\.[A-Za-z0-9_\-]{16,}\.[A-Za-z0-9_\-]{16,}|mlsn\.[A-Za-z0-9]{16,}|f[om][12]_[A-Za-z0-9_\-]{16,})re"
     R"re(|sa_api_key_[A-Za-z0-9]{8,}|api_[A-Za-z0-9]{16,}|tvly-[A-Za-z0-9]{16,})\b)re",
     "<redacted>"},
    // Credentials in query strings; the value ends at the next parameter, a blank, a quote or a bracket.
    {R"re((?i)([?&](?:access_token|accesstoken|api_key|apikey|auth_token|authtoken|token|key|secret)=)[^&\s"'<>]+)re",
     "$1<redacted>"},
    // Credential fields of JSON text with a string value, empty strings included.
    {R"re((?i)("(?:access_token|accesstoken|refresh_token|refreshtoken|api_key|apikey|secret|password)"\s*:\s*)"[^"]*")re",
     R"re($1"<redacted>")re"},
}};

} // namespace

namespace detail {

struct RedactionRules::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
    icu::UnicodeString replacement;
};

RedactionRules::RedactionRules(std::span<const Source> sources) {
    for (std::size_t index = 0; index < sources.size(); ++index) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError{};
        std::unique_ptr<icu::RegexPattern> pattern(
            icu::RegexPattern::compile(unicode(sources[index].pattern), 0, parseError, status));
        if (U_FAILURE(status) || !pattern) {
            failure_ = "redaction rule " + NumberText::integer(static_cast<int64_t>(index + 1)) + " did not compile (" +
                       u_errorName(status) + "); every message is withheld";
            rules_.clear();
            return;
        }
        rules_.push_back(std::make_unique<Compiled>(Compiled{std::move(pattern), unicode(sources[index].replacement)}));
    }
}

RedactionRules::~RedactionRules() = default;

const RedactionRules& RedactionRules::standard() {
    static const RedactionRules rules(standardRuleSources);
    return rules;
}

std::span<const RedactionRules::Source> RedactionRules::standardSources() {
    return standardRuleSources;
}

std::string RedactionRules::scrub(std::string_view text) const {
    // ICU indexes text with 32-bit lengths; a text beyond them cannot be scanned, so it is withheld.
    if (failure_ || text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        return std::string(redacted);
    }
    // Work in UTF-16 only once something matches, so text without a credential keeps its exact
    // bytes (even ill-formed ones, which a round trip through ICU would replace).
    std::optional<icu::UnicodeString> working;
    for (const auto& rule : rules_) {
        const icu::UnicodeString input = working ? *working : unicode(text);
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(rule->pattern->matcher(input, status));
        if (U_FAILURE(status) || !matcher) {
            return std::string(redacted);
        }
        if (!matcher->find(status)) {
            if (U_FAILURE(status)) {
                return std::string(redacted);
            }
            continue;
        }
        matcher->reset();
        icu::UnicodeString output = matcher->replaceAll(rule->replacement, status);
        if (U_FAILURE(status)) {
            return std::string(redacted);
        }
        working = std::move(output);
    }
    if (!working) {
        return std::string(text);
    }
    return utf8(*working);
}

} // namespace detail

std::string Redaction::scrub(std::string_view text) {
    try {
        // The exact values of the fetch running on this thread go first: they are known secrets, of any shape.
        return detail::RedactionRules::standard().scrub(detail::FetchSecrets::scrubAmbient(text));
    } catch (...) {
        // Out of memory while scrubbing: withhold the text rather than pass it on unscrubbed.
        return std::string(redacted);
    }
}

bool Redaction::looksLikeKey(std::string_view text) {
    // Only the rules that know keys by their shape: a header or parameter name says where a key
    // was sent, not that a typed value is one.
    static const detail::RedactionRules shapes(detail::RedactionRules::standardSources().subspan(2, 2));
    try {
        const std::string trimmed = Text::trimmed(text);
        return !trimmed.empty() && shapes.scrub(trimmed) != trimmed;
    } catch (...) {
        // Cannot tell: a value that may be a key is treated as one.
        return true;
    }
}

std::string Redaction::fingerprint(std::string_view secret) {
    const std::string trimmed = Text::trimmed(secret);
    if (trimmed.empty()) {
        return "empty";
    }
    const std::uint64_t tag = FNV1a64::hash(trimmed) % 0xffffULL;
    std::array<char, 20> hex{};
    const auto end = std::to_chars(hex.data(), hex.data() + hex.size(), tag, 16).ptr;
    return "len" + NumberText::integer(static_cast<int64_t>(Text::characterCount(trimmed))) + "-" +
           std::string(hex.data(), end);
}

} // namespace tw
