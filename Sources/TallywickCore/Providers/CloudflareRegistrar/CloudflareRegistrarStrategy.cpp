// The Cloudflare Registrar fetch: account choice, the response envelope, the registration pages.
#include "Providers/CloudflareRegistrar/CloudflareRegistrarStrategy.hpp"
#include "Providers/AccountSettings.hpp"

#include "Foundation/Text.hpp"
#include "Foundation/URLCharacters.hpp"
#include "Foundation/URLComponents.hpp"
#include "Providers/CloudflareRegistrar/CloudflareRegistrarDescriptor.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/ProviderError.hpp"
#include "Support/Model/ISO8601.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <algorithm>
#include <utility>

namespace tw {
namespace {

// Turns an API token into a snapshot of registered domains. The fetch puts the token in a bearer
// header, settles on one account, then repeats a cycle of building a page address, sending it,
// unwrapping the answer and collecting records, until no cursor comes back or the page limit is
// reached. The account list and the registration pages are unwrapped by the same envelope check,
// so status and success are judged before any result is used. Nothing here catches errors, so one
// failed page ends the whole fetch and the records already gathered are dropped.
const std::string& providerName() {
    static const std::string name(CloudflareRegistrarDescriptor::providerName);
    return name;
}

ProviderError badURL() {
    return ProviderError::parseFailed(providerName(), "bad URL");
}

URLComponents apiPath(std::string_view path) {
    URLComponents components;
    components.scheme = "https";
    components.host = std::string(CloudflareRegistrarDescriptor::apiHost);
    components.setPath(path);
    return components;
}

// The view borrows the body's bytes without copying, so the response must outlive it.
std::string_view bodyView(const HTTPResponse& response) {
    return {reinterpret_cast<const char*>(response.body.data()), response.body.size()};
}

} // namespace

CloudflareRegistrarStrategy::Account CloudflareRegistrarStrategy::account(const FetchContext& context,
                                                                          const ProviderHTTP::Headers& headers) {
    // A pinned id is taken without asking the service whether it exists; its characters are
    // checked later, in registrationsURL. The snapshot then gets no account name.
    if (std::optional<std::string> pinned =
            AccountSettings::readable(CloudflareRegistrarDescriptor::descriptor(),
                                      CloudflareRegistrarDescriptor::accountOverrideKey, context.overrides)) {
        return Account{std::move(*pinned), std::nullopt};
    }
    const std::optional<URL> url = apiPath("/client/v4/accounts").url();
    if (!url) {
        throw badURL();
    }
    const Envelope accounts = envelope(context.send(ProviderHTTP::get(*url, headers, timeout)), context);
    // An empty list, or a first entry without a string "id", falls through to the throw below.
    // front() on an empty vector would be undefined behaviour, so this test has to come first.
    if (!accounts.result.empty()) {
        if (std::optional<std::string> id = accounts.result.front().string("id")) {
            return Account{std::move(*id), accounts.result.front().string("name")};
        }
    }
    throw ProviderError::notAvailable(providerName(), "this token can see no accounts. Check it has Registrar read.");
}

CloudflareRegistrarStrategy::Envelope CloudflareRegistrarStrategy::envelope(const HTTPResponse& response,
                                                                            const FetchContext& context) {
    // The status is judged before the body is parsed, so an error page that is not JSON is still
    // reported by its status.
    if (response.statusCode != 200) {
        throw ProviderHTTP::mapStatus(providerName(), response, context.now);
    }
    const std::optional<JSONValue> body = JSONValue::parse(bodyView(response));
    if (!body || !body->isObject()) {
        throw ProviderError::parseFailed(providerName(), "the response was not a JSON object");
    }
    const std::optional<JSONValue> success = body->value("success");
    // The type is tested before the value is read: a "success" that is missing, null, 1 or the
    // string "true" counts as a refusal, just as false does.
    if (!success || !success->json().is_boolean() || !success->json().get<bool>()) {
        // A refusal sent with status 200: the server's own first message says why.
        std::optional<std::string> message;
        if (const auto errors = body->arrayOfObjects("errors"); errors && !errors->empty()) {
            message = errors->front().string("message");
        }
        throw ProviderError::apiError(providerName(), 200, message.value_or("the request was refused"));
    }
    Envelope envelope;
    // A missing list is not an error at this level: account() then reports that no accounts are
    // visible, while fetch() adds no records for that page.
    envelope.result = body->arrayOfObjects("result").value_or(std::vector<JSONValue>{});
    if (const std::optional<JSONValue> info = body->object("result_info")) {
        envelope.cursor = info->string("cursor");
    }
    return envelope;
}

std::vector<DomainRecord> CloudflareRegistrarStrategy::domains(const std::vector<JSONValue>& registrations) {
    std::vector<DomainRecord> records;
    records.reserve(registrations.size());
    for (const JSONValue& registration : registrations) {
        const std::optional<std::string> name = registration.string("domain_name");
        if (!name) {
            continue;
        }
        // Three states are kept apart: true, false and unknown. A missing or non-boolean
        // "auto_renew" stays unknown instead of being read as false.
        std::optional<bool> autoRenew;
        if (const auto flag = registration.value("auto_renew"); flag && flag->json().is_boolean()) {
            autoRenew = flag->json().get<bool>();
        }
        records.emplace_back(*name, ISO8601::parse(registration.string("expires_at")), autoRenew);
    }
    return records;
}

URL CloudflareRegistrarStrategy::registrationsURL(std::string_view accountID,
                                                  const std::optional<std::string>& cursor) {
    // Anything outside the unreserved set would have to be escaped to stay one segment; an id
    // like that is no Cloudflare id, so it is refused rather than sent in another form.
    if (!std::all_of(accountID.begin(), accountID.end(), detail::isURLUnreserved)) {
        throw badURL();
    }
    URLComponents components = apiPath("/client/v4/accounts");
    // The character test above holds for an empty id and lets dots through, so refusing "", "."
    // and ".." rests on this step. An id "abc" gives
    // /client/v4/accounts/abc/registrar/registrations.
    if (!components.appendPathSegment(accountID) || !components.appendPathSegment("registrar") ||
        !components.appendPathSegment("registrations")) {
        throw badURL();
    }
    // The list must be set before a cursor is added, because queryItems is optional and is
    // dereferenced below. The first page asks for per_page=50 alone.
    components.queryItems = std::vector<URLQueryItem>{{"per_page", std::string(perPage)}};
    if (cursor) {
        components.queryItems->emplace_back("cursor", *cursor);
    }
    std::optional<URL> url = components.url();
    if (!url) {
        throw badURL();
    }
    return std::move(*url);
}

UsageSnapshot CloudflareRegistrarStrategy::fetch(const FetchContext& context) const {
    const std::string token = context.requireSecret(
        ProviderError::missingCredentials(providerName(), "Paste a Cloudflare API token with Registrar read."));
    const ProviderHTTP::Headers headers{{"Authorization", "Bearer " + token}};
    const Account chosen = account(context, headers);

    std::vector<DomainRecord> records;
    std::optional<std::string> cursor;
    // Counts the pages after the first. With maximumPages at 40 the loop stops when this is 39, on
    // the fortieth page, which also bounds a server that keeps returning cursors.
    for (int64_t further = 0;; ++further) {
        const URL url = registrationsURL(chosen.id, cursor);
        Envelope page = envelope(context.send(ProviderHTTP::get(url, headers, timeout)), context);
        std::vector<DomainRecord> read = domains(page.result);
        records.insert(records.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
        // Tested after the page's records are added, so the last page counts too. An empty cursor
        // ends the listing just as a missing one does.
        if (!page.cursor || page.cursor->empty() || further == maximumPages - 1) {
            break;
        }
        cursor = std::move(page.cursor);
    }
    return DomainRecord::snapshot(records, context, ProviderID::cloudflareRegistrar, id(), chosen.name);
}

} // namespace tw
