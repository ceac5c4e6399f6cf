// The Codex provider: the plan windows of the Codex command-line tool, read from its usage service
// with the token the tool keeps, plus its sessions per project.
#pragma once

#include "Foundation/URL.hpp"
#include "Providers/ProviderDescriptor.hpp"

#include <string_view>

namespace tw {

// `descriptor()` is built once, on first use; its strategy reads the process-wide session scanner.
struct CodexDescriptor {
    static const ProviderDescriptor& descriptor();

    CodexDescriptor() = delete;

    // Every error of this provider carries this name.
    static constexpr std::string_view providerName = "ChatGPT Codex";

    static const URL& usageURL();
};

} // namespace tw
