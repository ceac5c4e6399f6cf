// Collecting a fetch's secret values from what it sends, and replacing them wherever they reappear.
#include "HostAPI/FetchSecrets.hpp"

#include "CryptoKit/Base64.hpp"
#include "Foundation/Text.hpp"
#include "Foundation/URL.hpp"
#include "Foundation/URLComponents.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace tw::detail {

namespace {

// Notes secret values and blanks them out of text. Values enter through add or addRequest, which
// picks parts of a request by header, query or field name; both hand them to addLocked, which
// expands each into the encodings an echo may use and keeps forms_ free of duplicates and longest
// first. scrub then replaces those forms in list order. A thread-local pointer, swapped by Scope,
// selects the set scrubAmbient uses, so work moved to another thread is covered only if that
// thread opens its own Scope. mutex_ guards forms_, and addLocked relies on its caller holding it.
constexpr std::string_view redacted = "<redacted>";

// Shares ownership, so an installed set stays alive until its Scope ends even if every other
// holder has let go of it.
thread_local std::shared_ptr<const FetchSecrets> ambient;

// Headers that describe the exchange rather than authenticate it; every other header a request
// sets is treated as possibly secret.
bool isDescriptiveHeader(const std::string& lowerName) {
    static constexpr std::array<std::string_view, 13> names{
        "accept",     "accept-encoding", "accept-language",  "content-type", "content-length",
        "user-agent", "cache-control",   "connection",       "host",         "origin",
        "referer",    "pragma",          "x-requested-with",
    };
    // Expects a name already in lower case. The suffix test exempts names such as "x-api-version",
    // whose value would otherwise be blanked wherever it appears in a text.
    return std::find(names.begin(), names.end(), lowerName) != names.end() || lowerName.ends_with("version");
}

// Names of query items and body fields that carry credentials.
bool isCredentialName(std::string_view name) {
    const std::string lower = Text::asciiLowercased(name);
    static constexpr std::array<std::string_view, 10> parts{
        "key", "token", "secret", "pass", "auth", "credential", "signature", "session", "assertion", "verifier"};
    // A part may sit anywhere in the name, so "access_token" and "X-Api-Key" both match.
    for (std::string_view part : parts) {
        if (lower.find(part) != std::string::npos) {
            return true;
        }
    }
    // Compared whole, because as parts these short words would also match ordinary names: "sig" is
    // in "design" and "code" in "encoded".
    return lower == "code" || lower == "sig" || lower == "jwt";
}

std::string lowerHex(std::string encoded) {
    // Stopping two short of the end keeps both digits of an escape in range. Only letters inside
    // an escape change: "A%2FB" becomes "A%2fB".
    for (std::size_t i = 0; i + 2 < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            continue;
        }
        for (std::size_t j = i + 1; j <= i + 2; ++j) {
            if (encoded[j] >= 'A' && encoded[j] <= 'F') {
                encoded[j] = static_cast<char>(encoded[j] - 'A' + 'a');
            }
        }
        i += 2;
    }
    return encoded;
}

// The value inside a JSON string as a server would write it.
std::string jsonEscaped(std::string_view value) {
    // The replace handler substitutes invalid UTF-8, where the default handler would throw.
    const std::string text =
        nlohmann::json(std::string(value)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Drops the quotes dump puts around every string; with both present the size is at least 2.
    return text.substr(1, text.size() - 2);
}

// The same with the solidus escaped too, as some servers write it.
std::string jsonEscapedSolidus(std::string_view value) {
    const std::string text = jsonEscaped(value);
    std::string solidus;
    for (char c : text) {
        if (c == '/') {
            solidus += "\\/";
        } else {
            solidus += c;
        }
    }
    return solidus;
}

// "+" as space, then "%XX"; the raw text when it is not valid form encoding.
std::string formDecoded(std::string_view text) {
    std::string plus(text);
    // Has to come before percent-decoding, or a plus that was sent as "%2B" would turn into a
    // blank too: "a+b%2Bc" must give "a b+c".
    std::replace(plus.begin(), plus.end(), '+', ' ');
    return percentDecoded(plus).value_or(plus);
}

void collectJSON(const nlohmann::json& value, int depth, std::vector<std::string>& found) {
    // Bounds the recursion on deeply nested bodies: the root is depth 0, and containers down to
    // depth 16 are searched.
    if (depth > 16) {
        return;
    }
    if (value.is_object()) {
        for (const auto& [name, member] : value.items()) {
            if (member.is_string() && isCredentialName(name)) {
                found.push_back(member.get<std::string>());
            } else if (member.is_structured()) {
                collectJSON(member, depth + 1, found);
            }
        }
    } else if (value.is_array()) {
        for (const auto& member : value) {
            collectJSON(member, depth + 1, found);
        }
    }
}

std::vector<std::string> bodyFields(const HTTPRequest& request) {
    std::vector<std::string> found;
    if (!request.body || request.body->empty()) {
        return found;
    }
    const std::string_view body(reinterpret_cast<const char*>(request.body->data()), request.body->size());
    std::string contentType;
    for (const auto& [name, value] : request.headers) {
        if (Text::asciiLowercased(name) == "content-type") {
            contentType = Text::asciiLowercased(value);
        }
    }
    // A prefix test, so parameters after the type, such as "; charset=utf-8", do not matter.
    if (contentType.starts_with("application/x-www-form-urlencoded")) {
        std::size_t start = 0;
        // The last pair has no "&", so end is clamped to the size and start moves one past it,
        // which ends the loop. For "a=1&token=abc" (13 bytes) start goes 0, 4, 14. After a
        // trailing "&" start equals the size, which substr still accepts, and the empty pair is
        // passed over.
        while (start <= body.size()) {
            const std::size_t end = std::min(body.find('&', start), body.size());
            const std::string_view pair = body.substr(start, end - start);
            const std::size_t equals = pair.find('=');
            // The name is decoded before the test, so "%74oken" counts as "token".
            if (equals != std::string_view::npos && isCredentialName(formDecoded(pair.substr(0, equals)))) {
                found.push_back(formDecoded(pair.substr(equals + 1)));
            }
            start = end + 1;
        }
        return found;
    }
    // Any other content type, or none, is tried as JSON. With exceptions turned off, a body that
    // does not parse gives a discarded value and no fields.
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_discarded()) {
        collectJSON(json, 0, found);
    }
    return found;
}

} // namespace

// One lock spans both calls because std::mutex cannot be locked again by its holder. When trimming
// changes nothing, the second call finds every form already present.
void FetchSecrets::add(std::string_view value) {
    const std::lock_guard lock(mutex_);
    addLocked(value);
    addLocked(Text::trimmed(value));
}

void FetchSecrets::addLocked(std::string_view value) {
    // Counts bytes, separately for the raw and the trimmed value: " abcd " has 6 and is noted,
    // while "abcd" has 4 and is not.
    if (value.size() < minimumLength) {
        return;
    }
    std::vector<std::string> forms{std::string(value)};
    const std::string encoded = percentEncodedUnreserved(value);
    forms.push_back(encoded);
    forms.push_back(lowerHex(encoded));
    std::string plus = encoded;
    for (std::size_t at = plus.find("%20"); at != std::string::npos; at = plus.find("%20", at + 1)) {
        plus.replace(at, 3, "+");
    }
    forms.push_back(plus);
    forms.push_back(jsonEscaped(value));
    forms.push_back(jsonEscapedSolidus(value));
    // Many values give the same text in several encodings; only forms not yet held are added,
    // which keeps scrub from searching for one twice.
    for (std::string& form : forms) {
        if (std::find(forms_.begin(), forms_.end(), form) == forms_.end()) {
            forms_.push_back(std::move(form));
        }
    }
    // Longer forms must be replaced first. With "secret" ahead of "secret-tail", the text
    // "secret-tail" would become "<redacted>-tail" and leave the rest of the longer value
    // readable.
    std::stable_sort(forms_.begin(), forms_.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

void FetchSecrets::addRequest(const HTTPRequest& request) noexcept {
    try {
        // Values are gathered without the lock, which is taken only to note them, so parsing a
        // large body does not hold up a scrub on another thread.
        std::vector<std::string> values;
        for (const auto& [name, value] : request.headers) {
            const std::string lower = Text::asciiLowercased(name);
            if (isDescriptiveHeader(lower)) {
                continue;
            }
            values.push_back(value);
            if (lower != "authorization" && lower != "proxy-authorization") {
                continue;
            }
            const std::string trimmed = Text::trimmed(value);
            const std::size_t blank = trimmed.find(' ');
            if (blank == std::string::npos) {
                continue;
            }
            // Noted apart from the scheme, since an echo may leave the scheme out: "Bearer abcdef"
            // yields the whole value and "abcdef".
            const std::string credentials = Text::trimmed(trimmed.substr(blank + 1));
            values.push_back(credentials);
            if (Text::asciiLowercased(trimmed.substr(0, blank)) == "basic") {
                if (const std::optional<std::string> pair = Base64::decode(credentials)) {
                    values.push_back(*pair);
                    // Split at the first colon, because a Basic password may itself contain
                    // colons: "user01:pa:ss99" gives "user01" and "pa:ss99".
                    if (const std::size_t colon = pair->find(':'); colon != std::string::npos) {
                        values.push_back(pair->substr(0, colon));
                        values.push_back(pair->substr(colon + 1));
                    }
                }
            }
        }
        if (auto user = request.url.user()) {
            values.push_back(std::move(*user));
        }
        if (auto password = request.url.password()) {
            values.push_back(std::move(*password));
        }
        const URLComponents components(request.url);
        for (const URLQueryItem& item : components.queryItems.value_or(std::vector<URLQueryItem>{})) {
            if (item.value && isCredentialName(item.name)) {
                values.push_back(*item.value);
            }
        }
        for (std::string& field : bodyFields(request)) {
            values.push_back(std::move(field));
        }
        const std::lock_guard lock(mutex_);
        for (const std::string& value : values) {
            addLocked(value);
            addLocked(Text::trimmed(value));
        }
    } catch (...) {
        // Out of memory while noting: the pattern rules still run on every text.
    }
}

std::string FetchSecrets::scrub(std::string_view text) const {
    std::string result(text);
    const std::lock_guard lock(mutex_);
    for (const std::string& form : forms_) {
        for (std::size_t at = result.find(form); at != std::string::npos; at = result.find(form, at)) {
            result.replace(at, form.size(), redacted);
            // Steps over the marker just written. A noted form such as "redacted" would otherwise
            // be found inside it again and the loop would never end.
            at += redacted.size();
        }
    }
    return result;
}

bool FetchSecrets::empty() const {
    const std::lock_guard lock(mutex_);
    return forms_.empty();
}

FetchSecrets::Scope::Scope(std::shared_ptr<const FetchSecrets> secrets) noexcept
    : previous_(std::exchange(ambient, std::move(secrets))) {}

FetchSecrets::Scope::~Scope() {
    // Restores the set found at construction, so scopes must end on the thread that opened them
    // and in reverse order, as local variables do.
    ambient = std::move(previous_);
}

std::string FetchSecrets::scrubAmbient(std::string_view text) {
    if (!ambient) {
        return std::string(text);
    }
    return ambient->scrub(text);
}

std::shared_ptr<FetchSecrets> FetchSecrets::extendingAmbient(std::initializer_list<std::string_view> values) {
    auto secrets = std::make_shared<FetchSecrets>();
    if (ambient) {
        // Another thread may be adding to the ambient set during the copy. The new set needs no
        // lock yet, as nothing else can reach it. It is a snapshot: values noted in the ambient
        // set later do not appear in it.
        const std::lock_guard lock(ambient->mutex_);
        secrets->forms_ = ambient->forms_;
    }
    for (std::string_view value : values) {
        secrets->add(value);
    }
    return secrets;
}

} // namespace tw::detail
