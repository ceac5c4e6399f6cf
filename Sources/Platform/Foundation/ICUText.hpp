// The one bridge between our UTF-8 text and ICU's: UTF-8 to and from UnicodeString, and a UText
// laid over UTF-8 bytes in place (for break iterators) that is closed when it goes.
#pragma once

#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <string>
#include <string_view>

namespace tw::detail {

// Ill-formed UTF-8 becomes U+FFFD, as ICU converts it.
icu::UnicodeString unicode(std::string_view text);
std::string utf8(const icu::UnicodeString& text);

// A UText over bytes the caller keeps alive and unchanged while this lives. Whatever was given
// the UText (a break iterator) must be detached from it before it goes.
class UTF8Text {
public:
    explicit UTF8Text(std::string_view text);
    ~UTF8Text();
    UTF8Text(const UTF8Text&) = delete;
    UTF8Text& operator=(const UTF8Text&) = delete;

    // Null when ICU refused the text.
    UText* get() const noexcept { return text_; }

private:
    UText* text_ = nullptr;
};

} // namespace tw::detail
