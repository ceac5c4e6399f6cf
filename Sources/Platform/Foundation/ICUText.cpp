// UTF-8 conversions and the UText owner on ICU's own converters.
#include "Foundation/ICUText.hpp"

#include <cstdint>

namespace tw::detail {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    // toUTF8String appends to its target, so out must start empty.
    text.toUTF8String(out);
    return out;
}

UTF8Text::UTF8Text(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // Passing null makes ICU allocate the UText, which utext_close later frees.
    text_ = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        utext_close(text_);
        // Cleared so that get() reports the failure and the destructor, whose utext_close accepts
        // null, does not close it twice.
        text_ = nullptr;
    }
}

UTF8Text::~UTF8Text() {
    utext_close(text_);
}

} // namespace tw::detail
