// Host names through ICU's UTS #46 processing, nontransitional as in current browsers.
#include "Foundation/HostName.hpp"

#include "Foundation/ICUText.hpp"

#include <unicode/idna.h>

#include <algorithm>
#include <memory>

namespace tw::detail {

namespace {

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
// pass the comparison. Empty text counts as ASCII.
bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Null when ICU cannot build the instance; the static keeps that result too, so creation is not
// tried again.
const icu::IDNA* uts46() {
    // The instance is immutable once made and may be shared between threads.
    static const std::unique_ptr<icu::IDNA> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::IDNA> made(icu::IDNA::createUTS46Instance(
            UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_USE_STD3_RULES, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return instance.get();
}

} // namespace

std::optional<std::string> asciiHostName(std::string_view host) {
    // ASCII names skip ICU, so the STD3 rules are not applied to them: "my_host" comes back as it
    // is.
    if (isASCII(host)) {
        return std::string(host);
    }
    const icu::IDNA* idna = uts46();
    if (!idna) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::IDNAInfo info;
    icu::UnicodeString converted;
    idna->nameToASCII(unicode(host), converted, info, status);
    // A bad label is reported in info while status still says success, so both are checked.
    if (U_FAILURE(status) || info.hasErrors()) {
        return std::nullopt;
    }
    return utf8(converted);
}

std::string withASCIIHost(std::string_view address) {
    const std::size_t scheme = address.find("://");
    if (isASCII(address) || scheme == std::string_view::npos) {
        return std::string(address);
    }
    const std::size_t start = scheme + 3;
    // With no delimiter find_first_of gives npos, which min turns into the end of the address.
    const std::size_t end = std::min(address.find_first_of("/?#", start), address.size());
    std::string_view authority = address.substr(start, end - start);
    std::size_t hostStart = start;
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        hostStart += at + 1;
    }
    std::size_t hostEnd = end;
    if (const std::size_t colon = address.substr(hostStart, end - hostStart).rfind(':');
        colon != std::string_view::npos) {
        hostEnd = hostStart + colon;
    }
    const std::optional<std::string> host = asciiHostName(address.substr(hostStart, hostEnd - hostStart));
    if (!host) {
        return std::string(address);
    }
    // Everything around the host is copied byte for byte, so a path may still hold non-ASCII text.
    return std::string(address.substr(0, hostStart)) + *host + std::string(address.substr(hostEnd));
}

} // namespace tw::detail
