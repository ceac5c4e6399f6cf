// Host names as the resolver and the HTTP client take them: an internationalised name written in
// its own letters becomes its ASCII ("xn--") form, by UTS #46 as browsers read typed addresses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tw::detail {

// The ASCII form of a host name: unchanged when it is already ASCII, otherwise each label mapped
// and punycoded. Nothing when the name cannot be a host name (a forbidden character, a label too
// long, ill-formed UTF-8).
std::optional<std::string> asciiHostName(std::string_view host);

// The address with the host of its authority (between "://" and the first "/", "?" or "#", after
// any "user@" and before a ":port") in its ASCII form. The address comes back unchanged when it is
// ASCII throughout, has no "://", or its host cannot be converted (so the caller's own check
// refuses it as it would have).
std::string withASCIIHost(std::string_view address);

} // namespace tw::detail
