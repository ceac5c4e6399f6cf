// "Retry-After" as a server writes it: seconds, an HTTP date, or anything else; read when a provider
// answers 429, where nothing may throw.
#include "FuzzInput.hpp"
#include "Providers/Shared/ProviderHTTP.hpp"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace tw;
    HTTPResponse response;
    response.statusCode = 429;
    response.headers["Retry-After"] = std::string(fuzz::text(data, size));
    const Date now = Date::fromTimeIntervalSince1970(1'780'000'000);
    (void)ProviderHTTP::retryAfter(response, now);
    (void)ProviderHTTP::mapStatus("Fuzz", response, now).localizedDescription();
    return 0;
}
