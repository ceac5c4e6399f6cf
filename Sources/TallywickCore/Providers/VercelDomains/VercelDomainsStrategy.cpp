// The Vercel Domains fetch: the team query, the time-cursor pages and the page reader.
#include "Providers/VercelDomains/VercelDomainsStrategy.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/Numeric.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/VercelDomains/VercelDomainsDescriptor.hpp"
#include "Support/Model/JSONNumber.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <utility>

namespace tw {
namespace {

// Seconds since 1970 of 0001-01-01T00:00:00Z and of 10000-01-01T00:00:00Z.
constexpr double firstSecond1970 = -62135596800.0;
// The end is exclusive: 253402300799, the last second of year 9999, passes and 253402300800 does
// not.
constexpr double endSecond1970 = 253402300800.0;

const std::string& providerName() {
    static const std::string name(VercelDomainsDescriptor::providerName);
    return name;
}

const nlohmann::json* member(const JSONValue& object, std::string_view key) {
    const std::optional<JSONValue> found = object.value(key);
    return found ? &found->json() : nullptr;
}

// An expiry in milliseconds since 1970; a number beyond the calendar's years is no date at all.
std::optional<Date> expiry(const JSONValue& domain) {
    const std::optional<double> milliseconds = JSONNumber::parse(member(domain, "expiresAt"));
    if (!milliseconds) {
        return std::nullopt;
    }
    // An "expiresAt" of 1767225600000 becomes 1767225600 seconds, which is 2026-01-01T00:00:00Z.
    const double seconds = *milliseconds / 1000.0;
    // Checked before a Date is made, so an out-of-range number makes parse skip that domain
    // instead of carrying an impossible year onward.
    if (seconds < firstSecond1970 || seconds >= endSecond1970) {
        return std::nullopt;
    }
    return Date::fromTimeIntervalSince1970(seconds);
}

// Keeps three answers apart: on, off and unknown. A missing "renew", or one that is neither a
// boolean nor text, stays unknown rather than counting as off.
std::optional<bool> renews(const JSONValue& domain) {
    const nlohmann::json* renew = member(domain, "renew");
    if (renew == nullptr) {
        return std::nullopt;
    }
    if (renew->is_boolean()) {
        return renew->get<bool>();
    }
    if (renew->is_string()) {
        // The comparison is exact, so "true" is on while "false", "TRUE" and an empty text are all
        // off.
        return renew->get_ref<const std::string&>() == "true";
    }
    return std::nullopt;
}

} // namespace

// Faults in the page's overall shape throw, but a single domain lacking a name or a usable expiry
// is skipped, so one odd entry does not lose the rest.
VercelDomainsStrategy::Page VercelDomainsStrategy::parse(const HTTPResponse& response) {
    const std::string_view text(reinterpret_cast<const char*>(response.body.data()), response.body.size());
    const std::optional<JSONValue> body = JSONValue::parse(text);
    if (!body || !body->isObject()) {
        throw ProviderError::parseFailed(providerName(), "the response was not a JSON object");
    }
    const std::optional<std::vector<JSONValue>> domains = body->arrayOfObjects("domains");
    if (!domains) {
        throw ProviderError::parseFailed(providerName(), "the response carried no domains");
    }
    Page page;
    for (const JSONValue& domain : *domains) {
        const std::optional<std::string> name = domain.string("name");
        const std::optional<Date> expiresAt = expiry(domain);
        if (name && expiresAt) {
            // An unknown auto-renew setting does not keep a domain out; the record carries the
            // empty value.
            page.domains.emplace_back(*name, expiresAt, renews(domain));
        }
    }
    // Without a usable cursor page.next stays empty, which fetch takes as the last page.
    if (const std::optional<JSONValue> pagination = body->object("pagination")) {
        if (const std::optional<double> next = JSONNumber::parse(member(*pagination, "next"))) {
            if (const std::optional<int64_t> whole = exactInt64(*next)) {
                // Going through an integer keeps the cursor in plain digits: 1735689600123.0
                // becomes "1735689600123", with no decimal point or exponent.
                page.next = std::to_string(*whole);
            }
        }
    }
    return page;
}

URL VercelDomainsStrategy::pageURL(std::string_view teamID, const std::optional<std::string>& until) {
    URLComponents components;
    components.scheme = "https";
    components.host = std::string(VercelDomainsDescriptor::apiHost);
    components.setPath("/v5/domains");
    // Assigned before the optional items are added, because the arrow calls below need the list to
    // exist.
    components.queryItems = std::vector<URLQueryItem>{{"limit", std::string(limit)}};
    if (!teamID.empty()) {
        components.queryItems->emplace_back("teamId", std::string(teamID));
    }
    if (until) {
        components.queryItems->emplace_back("until", *until);
    }
    std::optional<URL> url = components.url();
    if (!url) {
        throw ProviderError::parseFailed(providerName(), "bad URL");
    }
    return std::move(*url);
}

UsageSnapshot VercelDomainsStrategy::fetch(const FetchContext& context) const {
    const std::string token =
        context.requireSecret(ProviderError::missingCredentials(providerName(), "Paste a Vercel access token."));
    // An absent team, or one of spaces only, ends up empty, and pageURL then asks for the personal
    // account.
    const std::string team = Text::trimmed(context.secondarySecret.value_or(""));
    const ProviderHTTP::Headers headers{{"Authorization", "Bearer " + token}};

    std::vector<DomainRecord> records;
    std::optional<std::string> until;
    // Counts the pages after the first, so it is 19 on the twentieth page, where the cap ends the
    // loop. With 100 domains asked for per page, one fetch requests at most 2000.
    for (int64_t further = 0;; ++further) {
        const HTTPResponse response = context.send(ProviderHTTP::get(pageURL(team, until), headers, timeout));
        if (response.statusCode != 200) {
            // A failure on a later page also throws, dropping the records gathered so far, so a
            // list cut short by an error is never returned as complete.
            throw ProviderHTTP::mapStatus(providerName(), response, context.now);
        }
        Page page = parse(response);
        records.insert(records.end(), std::make_move_iterator(page.domains.begin()),
                       std::make_move_iterator(page.domains.end()));
        // The number of domains on the page says nothing: only the cursor decides.
        if (!page.next || further == maximumPages - 1) {
            // Also reached at the cap with a cursor still in hand; the records read so far are
            // then the result.
            break;
        }
        // The page ends with this pass, so its cursor moves to a variable that outlives it.
        until = std::move(page.next);
    }
    return DomainRecord::snapshot(records, context, ProviderID::vercelDomains, id(), std::nullopt);
}

} // namespace tw
