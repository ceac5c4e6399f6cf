// Decoding errors and their coding paths, written the way a key path is shown to a reader.
#include "Foundation/DecodingError.hpp"

#include "Foundation/NumberText.hpp"

namespace tw {

// Builds the JSON decoder's errors and turns them into text for readers. The constructor is
// private, so errors are made through the four factories, which also decide what is stored: a key
// accompanies keyNotFound alone. From there, what() reaches message() for a fixed sentence, while
// decodeFailureDetail switches on the kind to give a short, specific text.
CodingKey CodingKey::index(std::size_t position) {
    return CodingKey{"Index " + NumberText::integer(static_cast<int64_t>(position)), position};
}

std::string codingPathText(const CodingPath& path) {
    if (path.empty()) {
        return "root";
    }
    std::string text;
    for (const CodingKey& key : path) {
        if (!text.empty()) {
            text.push_back('.');
        }
        text.append(key.stringValue);
    }
    return text;
}

DecodingError DecodingError::typeMismatch(CodingPath path, std::string debugDescription) {
    return DecodingError(Kind::typeMismatch, std::nullopt, std::move(path), std::move(debugDescription));
}

DecodingError DecodingError::valueNotFound(CodingPath path, std::string debugDescription) {
    return DecodingError(Kind::valueNotFound, std::nullopt, std::move(path), std::move(debugDescription));
}

DecodingError DecodingError::keyNotFound(CodingKey key, CodingPath path, std::string debugDescription) {
    return DecodingError(Kind::keyNotFound, std::move(key), std::move(path), std::move(debugDescription));
}

DecodingError DecodingError::dataCorrupted(CodingPath path, std::string debugDescription) {
    return DecodingError(Kind::dataCorrupted, std::nullopt, std::move(path), std::move(debugDescription));
}

// The sentences are function-local statics because the result is a reference and what() hands out
// a pointer into it.
const std::string& DecodingError::message() const noexcept {
    static const std::string missing = "The data couldn\u2019t be read because it is missing.";
    static const std::string wrongFormat =
        "The data couldn\u2019t be read because it isn\u2019t in the correct format.";
    // A null where a value is required counts as missing, just like an absent key.
    return kind_ == Kind::keyNotFound || kind_ == Kind::valueNotFound ? missing : wrongFormat;
}

namespace detail {

std::string decodeFailureDetail(const DecodingError& error) {
    switch (error.kind()) {
    case DecodingError::Kind::typeMismatch:
        return "unexpected type at " + error.codingPathText();
    case DecodingError::Kind::valueNotFound:
        return "null value at " + error.codingPathText();
    case DecodingError::Kind::keyNotFound:
        // Only the key is named, not the path: "total" absent from the object at "data" gives
        // "missing field total".
        return "missing field " + (error.key() ? error.key()->stringValue : std::string());
    case DecodingError::Kind::dataCorrupted:
        return error.debugDescription().empty() ? "malformed JSON" : error.debugDescription();
    }
    return "unreadable JSON";
}

std::string decodeFailureDetail(const std::exception& error) {
    // Callers may hold only the base type, so the real type is recovered here; the dereferenced
    // result selects the other overload, so this does not recurse.
    if (const auto* decoding = dynamic_cast<const DecodingError*>(&error)) {
        return decodeFailureDetail(*decoding);
    }
    return "unreadable JSON";
}

} // namespace detail
} // namespace tw
