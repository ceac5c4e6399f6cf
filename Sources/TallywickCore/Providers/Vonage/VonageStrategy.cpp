// The Vonage fetch: credential checks, one GET with the credentials as query items, the balance.
#include "Providers/Vonage/VonageStrategy.hpp"

#include "Foundation/URLComponents.hpp"
#include "Providers/FetchContext.hpp"
#include "Providers/Shared/BalanceJSON.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"
#include "Providers/Shared/TrimmedCredential.hpp"
#include "Providers/Vonage/VonageDescriptor.hpp"
#include "Support/Model/UsageSnapshot.hpp"

#include <string_view>
#include <vector>

namespace tw {

namespace {

const std::string& provider() {
    static const std::string name(VonageDescriptor::providerName);
    return name;
}

constexpr std::string_view redactedMark = "<redacted>";

// The texts under which a credential can come back in a body: as sent in the query, and as typed.
std::vector<std::string> echoForms(const std::string& key, const std::string& secret) {
    std::vector<std::string> forms;
    for (const std::string* value : {&key, &secret}) {
        URLComponents components;
        components.queryItems = std::vector<URLQueryItem>{{"v", *value}};
        if (const std::optional<std::string> query = components.percentEncodedQuery(); query && query->size() > 2) {
            forms.push_back(query->substr(2));
        }
        forms.push_back(*value);
    }
    return forms;
}

// The status mapping of a reply with both credentials blanked out of its body first, so no
// excerpt can quote them, however it is cut. No redaction rule knows "api_secret": only this
// keeps a server that echoes its request out of the error text.
ProviderError mapped(const HTTPResponse& response, Date now, const std::string& key, const std::string& secret) {
    HTTPResponse blanked = response;
    std::string body = response.bodyText();
    for (const std::string& form : echoForms(key, secret)) {
        for (std::size_t at = body.find(form); at != std::string::npos; at = body.find(form, at)) {
            body.replace(at, form.size(), redactedMark);
            at += redactedMark.size();
        }
    }
    blanked.body.assign(body.begin(), body.end());
    return ProviderHTTP::mapStatus(provider(), blanked, now);
}

} // namespace

UsageSnapshot VonageStrategy::fetch(const FetchContext& context) const {
    const std::optional<std::string> key = detail::trimmedCredential(context.secret);
    if (!key) {
        throw ProviderError::missingCredentials(provider(), "Paste the API key.");
    }
    const std::optional<std::string> secret = detail::trimmedCredential(context.secondarySecret);
    if (!secret) {
        throw ProviderError::missingCredentials(provider(), "Add the API secret that goes with this key.");
    }
    const std::optional<URL> url = VonageDescriptor::balanceURL(*key, *secret);
    if (!url) {
        throw ProviderError::parseFailed(provider(), "could not build the balance URL");
    }
    const HTTPResponse response = context.send(ProviderHTTP::get(*url, {}, timeout));
    if (response.statusCode != 200) {
        throw mapped(response, context.now, *key, *secret);
    }

    const BalanceJSON::Object root = BalanceJSON::object(response, provider());
    const double balance = BalanceJSON::require(BalanceJSON::number(root, "value"), provider(), "value");
    const nlohmann::json* reload = BalanceJSON::walk(&root, {"autoReload"});
    const bool autoReload = reload != nullptr && reload->is_boolean() && reload->get<bool>();

    UsageSnapshot snapshot;
    snapshot.accountID = context.accountID;
    snapshot.providerID = ProviderID::vonage;
    snapshot.used = 0;
    snapshot.remaining = balance;
    snapshot.unit = UsageUnit::credits;
    snapshot.fetchedAt = context.now;
    snapshot.sourceLabel = id();
    snapshot.identity = AccountIdentity{std::nullopt, std::nullopt, autoReload ? "EUR · auto reload on" : "EUR"};
    return snapshot;
}

} // namespace tw
