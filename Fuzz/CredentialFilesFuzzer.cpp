// The assistants' credential files. A file that is not what it should be fails the fetch with a
// provider error, which is all the fetcher expects from these parsers.
#include "FuzzInput.hpp"
#include "Providers/ClaudeCode/ClaudeCodeCredentials.hpp"
#include "Providers/Codex/CodexCredentials.hpp"
#include "Providers/ProviderError.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace tw;
    const std::string_view input = fuzz::text(data, size);
    try {
        (void)ClaudeCodeCredentials::parse(input);
    } catch (const ProviderError&) {
    }
    try {
        (void)CodexCredentials::parse(input);
    } catch (const ProviderError&) {
    }
    return 0;
}
