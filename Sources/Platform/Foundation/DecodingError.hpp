// The error the JSON decoder throws: which of the four failures happened, where in the document
// (the coding path of keys and array positions) and a description for logs. Also the short detail
// texts provider code shows for a body it could not decode.
#pragma once

#include "Foundation/Error.hpp"

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {

// One step of a coding path: an object key, or an array position (whose text is "Index N").
struct CodingKey {
    std::string stringValue;
    std::optional<std::size_t> intValue;

    static CodingKey key(std::string_view name) { return CodingKey{std::string(name), std::nullopt}; }
    static CodingKey index(std::size_t position);

    bool operator==(const CodingKey&) const = default;
};

using CodingPath = std::vector<CodingKey>;

// The keys joined by ".", "root" for the empty path: "data.Index 0.amount".
std::string codingPathText(const CodingPath& path);

class DecodingError : public Error {
public:
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

    // The value at `path` has the wrong JSON type.
    static DecodingError typeMismatch(CodingPath path, std::string debugDescription);
    // The value at `path` is null (or an array ran out) where a value is required.
    static DecodingError valueNotFound(CodingPath path, std::string debugDescription);
    // The object at `path` has no member `key`.
    static DecodingError keyNotFound(CodingKey key, CodingPath path, std::string debugDescription);
    // The value at `path` (or the whole text, for an empty path) has the right type but cannot be used.
    static DecodingError dataCorrupted(CodingPath path, std::string debugDescription);

    Kind kind() const { return kind_; }
    bool isTypeMismatch() const { return kind_ == Kind::typeMismatch; }
    bool isValueNotFound() const { return kind_ == Kind::valueNotFound; }
    bool isKeyNotFound() const { return kind_ == Kind::keyNotFound; }
    bool isDataCorrupted() const { return kind_ == Kind::dataCorrupted; }

    // For keyNotFound the path of the object that lacks the key; otherwise the path of the bad value.
    const CodingPath& codingPath() const { return codingPath_; }
    std::string codingPathText() const { return tw::codingPathText(codingPath_); }
    // The missing key; set only for keyNotFound.
    const std::optional<CodingKey>& key() const { return key_; }
    // What went wrong, for logs and tests ("Parsed JSON number <1.5> does not fit in Int.").
    const std::string& debugDescription() const { return debugDescription_; }

protected:
    // The fixed user-facing text of the failure's family.
    const std::string& message() const noexcept override;

private:
    DecodingError(Kind kind, std::optional<CodingKey> key, CodingPath path, std::string debugDescription)
        : kind_(kind)
        , key_(std::move(key))
        , codingPath_(std::move(path))
        , debugDescription_(std::move(debugDescription)) {}

    Kind kind_;
    std::optional<CodingKey> key_;
    CodingPath codingPath_;
    std::string debugDescription_;
};

namespace detail {

// The short text a provider shows for a body it could not decode: "unexpected type at data.amount",
// "null value at credits_remaining", "missing field total", the decoder's own description for
// corrupt data ("malformed JSON" when it has none), and "unreadable JSON" for anything else.
std::string decodeFailureDetail(const DecodingError& error);
std::string decodeFailureDetail(const std::exception& error);

} // namespace detail
} // namespace tw
