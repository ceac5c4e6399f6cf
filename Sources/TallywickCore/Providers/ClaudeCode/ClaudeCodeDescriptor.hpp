// The Claude Code provider: the plan windows of the local Claude Code program, read from its usage
// service with the token the program keeps, plus what its local logs say.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

// `descriptor()` is built once, on first use; its strategies read the process-wide log scanner.
struct ClaudeCodeDescriptor {
    static const ProviderDescriptor& descriptor();

    ClaudeCodeDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "Claude Code";
    static constexpr std::string_view signInHint = "Run `claude` once to sign in, then refresh.";

    static const URL& usageURL();
    // Documented only; no strategy requests it.
    static const URL& profileURL();
};

} // namespace tw
