// The one scrubber every text passes before it is logged, stored, recorded or shown: six fixed
// pattern rules that keep the harmless part (a header, parameter or field name) and put
// "<redacted>" where a credential was; and a short tag that identifies a secret without showing it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct Redaction {
    // First the exact secret values of the fetch running on the calling thread, if any
    // (detail::FetchSecrets::Scope); then every rule applied once, in order, each to the output of the
    // one before; within a rule every non-overlapping match is replaced. Text without a match comes back byte for byte
    // unchanged. Should a rule ever fail to compile, every text comes back as "<redacted>": a scrubber that silently
    // lost a rule would let that rule's secrets through. Thread-safe; never throws.
    static std::string scrub(std::string_view text);

    // Whether a typed value has the shape of a key some service issues (its published prefix and a
    // run of key characters after it), by the very rules that scrub such keys from every text. A
    // form that sees one in an input meant for something else hides it and says so.
    static bool looksLikeKey(std::string_view text);

    // "empty" for a text that is empty after trimming white space and line breaks; otherwise "len",
    // the number of user-perceived characters, "-", and the 64-bit FNV-1a hash of the trimmed UTF-8
    // modulo 0xffff in lower-case hex ("abc" gives "len3-e5c5").
    static std::string fingerprint(std::string_view secret);
};

namespace detail {

// A compiled, ordered list of (pattern, replacement template) rules. Built once for the standard
// rules; tests build others to show how a list that does not compile behaves.
class RedactionRules {
public:
    struct Source {
        std::string_view pattern;     // ICU syntax
        std::string_view replacement; // "$1" for the first group
    };

    explicit RedactionRules(std::span<const Source> sources);
    ~RedactionRules();
    RedactionRules(const RedactionRules&) = delete;
    RedactionRules& operator=(const RedactionRules&) = delete;

    // The six standard rules, compiled on first use (once, even when first calls race).
    static const RedactionRules& standard();
    static std::span<const Source> standardSources();

    std::string scrub(std::string_view text) const;

    // Which rule failed to compile and why; absent when all compiled.
    const std::optional<std::string>& failure() const noexcept { return failure_; }

private:
    struct Compiled;
    std::vector<std::unique_ptr<Compiled>> rules_;
    std::optional<std::string> failure_;
};

} // namespace detail

} // namespace tw
