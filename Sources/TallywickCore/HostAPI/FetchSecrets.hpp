// The exact secret values one fetch has read or sent (its key and second value, the credential
// headers, query values and body fields of its requests), so that a server echoing one back cannot
// carry it into an error text, a log line or the request log. The pattern rules of Redaction know
// key shapes; this knows the keys themselves, whatever their shape.
//
// While a Scope is alive on a thread, Redaction::scrub on that thread replaces these values too, so
// every excerpt, log line and recorded path made during the fetch is covered without being told.
#pragma once

#include "HostAPI/HTTPRequest.hpp"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tw::detail {

class FetchSecrets {
public:
    // Shorter values are too likely to be ordinary words or numbers of the text around them.
    static constexpr std::size_t minimumLength = 6;

    // Notes `value` (and its trimmed form) with the encodings a server may echo it in: percent-encoded
    // (either hex case, space as "%20" or "+") and JSON-escaped. Values shorter than minimumLength
    // bytes are ignored. Thread-safe.
    void add(std::string_view value);

    // Notes what `request` carries that may be secret: every header value except the few standard
    // content and version headers, the credential part of an Authorization header and, for Basic, its
    // decoded "user:password" and each half; query values and form or JSON body fields whose names
    // are credential words (key, token, secret, password, ...). Thread-safe; never throws.
    void addRequest(const HTTPRequest& request) noexcept;

    // `text` with every occurrence of every noted form replaced by "<redacted>", longest forms first.
    // Text holding none comes back unchanged. Thread-safe.
    std::string scrub(std::string_view text) const;

    bool empty() const;

    // Makes `secrets` the calling thread's ambient set until the scope ends (scopes nest; the outer
    // one is back afterwards). Null installs no set.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<const FetchSecrets> secrets) noexcept;
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<const FetchSecrets> previous_;
    };

    // `text` scrubbed with the calling thread's ambient set; unchanged when there is none.
    static std::string scrubAmbient(std::string_view text);

    // A new set holding every form of the calling thread's ambient set (if any) and `values`, for a
    // scope that blanks values of its own without letting the enclosing scope's values through.
    static std::shared_ptr<FetchSecrets> extendingAmbient(std::initializer_list<std::string_view> values = {});

private:
    void addLocked(std::string_view value);

    mutable std::mutex mutex_;
    // Every noted form, longest first, without duplicates.
    std::vector<std::string> forms_;
};

} // namespace tw::detail
