// What the edit sheet's test section shows, without a display: nothing before a test, a progress
// line while it runs, then the verdict, one row per strategy tried and the endpoint lines with the
// typed host applied. A failed strategy's row carries its message only where the verdict does not
// already say it.
#pragma once

#include "Providers/FetchOutcome.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::detail {

struct ConnectionTestLines {
    struct Verdict {
        bool success = false;
        std::string text;
        // Neither success nor a fault: the provider is only listed by this build, and the verdict is
        // that sentence in the quiet style of a note.
        bool note = false;
        bool operator==(const Verdict&) const = default;
    };

    // An endpoint line drawn on at most two lines: the first ends after a blank or a "/" (never inside
    // a word), the rest is what follows, which the view shortens in the middle when it is longer still.
    struct EndpointSplit {
        std::string first;
        std::string rest;
        bool operator==(const EndpointSplit&) const = default;
    };
    // `fits` says whether a text fits one line.
    static EndpointSplit splitEndpoint(std::string_view text, const std::function<bool(std::string_view)>& fits);

    bool visible = false;
    // "Calling <provider>…" while the test runs.
    std::optional<std::string> progress;
    std::optional<Verdict> verdict;
    std::vector<FetchOutcome::Attempt> attempts;
    std::vector<std::string> endpoints;

    // `describe` words a fetched snapshot (the model's success sentence).
    static ConnectionTestLines make(bool testing, const std::optional<FetchOutcome>& outcome,
                                    const ProviderDescriptor* descriptor, std::string_view displayName,
                                    std::string_view hostOverride,
                                    const std::function<std::string(const UsageSnapshot&)>& describe);
};

} // namespace tw::detail
