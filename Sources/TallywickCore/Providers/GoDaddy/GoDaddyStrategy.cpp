// The GoDaddy fetch: authorization for both key kinds, the marker pages and the page reader.
#include "Providers/GoDaddy/GoDaddyStrategy.hpp"

#include "Foundation/JSONValue.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/GoDaddy/GoDaddyDescriptor.hpp"
#include "Providers/ProviderError.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <nlohmann/json.hpp>

#include <utility>

namespace tw {
namespace {

// Collects an account's domains page by page. fetch() picks the authorization header and then
// loops: pageURL() builds the address from the marker, parse() turns the reply into a Page, the
// records are appended, and the page's last domain becomes the next marker. parse() drops domains
// through isGone() but still counts them, because paging depends on what was sent and not on what
// was kept. A page that fails throws out of fetch(), so no partial list is returned.
const std::string& providerName() {
    static const std::string name(GoDaddyDescriptor::providerName);
    return name;
}

// The member `key` of an object element when it is a JSON string; null otherwise (missing, null
// or another type). Read in place: a page holds a thousand elements.
const std::string* stringMember(const nlohmann::json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return nullptr;
    }
    // Points into the JSON tree, so it must not be used after the tree is gone; parse() copies
    // what it keeps.
    return &found->get_ref<const std::string&>();
}

} // namespace

bool GoDaddyStrategy::isGone(std::string_view status) {
    const std::string upper = Text::uppercased(status);
    // A view of the local upper-case copy, which has to outlive it. The prefix and substring tests
    // also catch longer statuses, whereas "REPOSSESSED" with anything after it does not count as
    // gone.
    const std::string_view text(upper);
    return text.starts_with("CANCELLED") || text.find("TRANSFERRED_OUT") != std::string_view::npos ||
           text.find("DELETED") != std::string_view::npos || text == "REPOSSESSED";
}

GoDaddyStrategy::Page GoDaddyStrategy::parse(const HTTPResponse& response) {
    const std::string_view body(reinterpret_cast<const char*>(response.body.data()), response.body.size());
    const std::optional<nlohmann::json> tree = detail::parseJSON(body);
    if (!tree || !tree->is_array()) {
        throw ProviderError::parseFailed(providerName(), "expected a list of domains");
    }
    Page page;
    page.domains.reserve(tree->size());
    for (const nlohmann::json& element : *tree) {
        // A non-object element rejects the whole page, while an object without a usable domain is
        // merely skipped below.
        if (!element.is_object()) {
            throw ProviderError::parseFailed(providerName(), "expected a list of domains");
        }
        const std::string* domain = stringMember(element, "domain");
        const std::string* status = stringMember(element, "status");
        // A domain whose status is missing or not a string is kept.
        if (domain != nullptr && (status == nullptr || !isGone(*status))) {
            const std::string* expires = stringMember(element, "expires");
            std::optional<bool> autoRenew;
            // Keeps three states apart: on, off and unknown. A null or the text "true" leaves the
            // flag unknown.
            if (const auto flag = element.find("renewAuto"); flag != element.end() && flag->is_boolean()) {
                autoRenew = flag->get<bool>();
            }
            // An expiry that is missing or cannot be parsed leaves the record without a date; the
            // domain is still listed.
            page.domains.emplace_back(*domain,
                                      expires != nullptr ? ISO8601::parse(std::string_view(*expires)) : std::nullopt,
                                      autoRenew);
        }
    }
    // Taken from the tree and not from the kept records. If 40 of 1000 elements are cancelled, the
    // count is still 1000 and the next page is asked for; 960 would end the listing early.
    page.count = static_cast<int64_t>(tree->size());
    if (!tree->empty()) {
        if (const std::string* last = stringMember(tree->back(), "domain")) {
            page.last = *last;
        }
    }
    return page;
}

URL GoDaddyStrategy::pageURL(const std::optional<std::string>& marker) {
    URLComponents components;
    components.scheme = "https";
    components.host = std::string(GoDaddyDescriptor::apiHost);
    components.setPath("/v1/domains");
    components.queryItems = std::vector<URLQueryItem>{{"limit", std::to_string(pageSize)}};
    // The first page has no marker. After a page ending in example.com the query holds limit=1000
    // and marker=example.com.
    if (marker) {
        components.queryItems->emplace_back("marker", *marker);
    }
    std::optional<URL> url = components.url();
    if (!url) {
        throw ProviderError::parseFailed(providerName(), "bad URL");
    }
    return std::move(*url);
}

UsageSnapshot GoDaddyStrategy::fetch(const FetchContext& context) const {
    const std::string key = context.requireSecret(ProviderError::missingCredentials(
        providerName(), "Paste a GoDaddy Personal Access Token, or an API key and secret."));
    // Trimmed so that a secret of blanks counts as none and the value goes out as a Bearer token,
    // not as half of a key pair.
    const std::string secret = Text::trimmed(context.secondarySecret.value_or(""));
    // A key with its secret is the older key pair; a value alone is a Personal Access Token.
    const ProviderHTTP::Headers headers{
        {"Authorization", secret.empty() ? "Bearer " + key : "sso-key " + key + ":" + secret}};

    std::vector<DomainRecord> records;
    std::optional<std::string> marker;
    for (int64_t further = 0;; ++further) {
        // One page in memory at a time: its body and tree end with this iteration.
        Page page;
        {
            const HTTPResponse response = context.send(ProviderHTTP::get(pageURL(marker), headers, timeout));
            if (response.statusCode != 200) {
                throw ProviderHTTP::mapStatus(providerName(), response, context.now);
            }
            page = parse(response);
        }
        records.insert(records.end(), std::make_move_iterator(page.domains.begin()),
                       std::make_move_iterator(page.domains.end()));
        // Stops after a page that is not exactly full, one whose last element has no domain to
        // continue from, or the twentieth page, when further is 19. With exactly 2000 domains the
        // second page is full, so a third request is needed to find the end.
        if (page.count != pageSize || !page.last || further == maximumPages - 1) {
            break;
        }
        marker = std::move(page.last);
    }
    return DomainRecord::snapshot(records, context, ProviderID::godaddy, id(), std::nullopt);
}

} // namespace tw
