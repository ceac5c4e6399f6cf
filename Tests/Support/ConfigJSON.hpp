// Decoding helpers for tests of the configuration records: the file's date form, and a compact
// description of a decoding failure ("typeMismatch display.showLabels") so tables can state which
// key failed and how.
#pragma once

#include "Foundation/DecodingError.hpp"
#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"

#include <string>
#include <string_view>

namespace tw::test {

template <class T> T decodedConfigJSON(std::string_view text) {
    JSONDecoder decoder;
    decoder.dateDecodingStrategy = JSONDecoder::DateDecodingStrategy::iso8601;
    return decoder.decode<T>(text);
}

template <class T> std::string encodedConfigJSON(const T& value) {
    JSONEncoder encoder;
    encoder.sortedKeys = true;
    encoder.dateEncodingStrategy = JSONEncoder::DateEncodingStrategy::iso8601;
    return encoder.encode(value);
}

// "<kind> <path>", the path including the missing key for keyNotFound; "decoded" when no error.
template <class T> std::string decodingFailure(std::string_view text) {
    try {
        decodedConfigJSON<T>(text);
        return "decoded";
    } catch (const DecodingError& error) {
        static constexpr const char* kinds[] = {"typeMismatch", "valueNotFound", "keyNotFound", "dataCorrupted"};
        CodingPath path = error.codingPath();
        if (error.key()) {
            path.push_back(*error.key());
        }
        return std::string(kinds[static_cast<int>(error.kind())]) + " " + codingPathText(path);
    }
}

} // namespace tw::test
