// The RFC 3986 character classes shared by the URL parser and the URL builder, spelled out rather
// than taken from <cctype>, whose answers depend on the process locale.
#pragma once

#include "Foundation/Text.hpp"

namespace tw::detail {

inline bool isURLUnreserved(char c) {
    return Text::isASCIIAlnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

inline bool isURLSubDelim(char c) {
    switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
        return true;
    default:
        return false;
    }
}

} // namespace tw::detail
