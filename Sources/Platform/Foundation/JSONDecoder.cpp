// Strict typed decoding from a JSON tree, reporting the key path of the first mismatch.
#include "Foundation/JSONDecoder.hpp"

#include "Foundation/ISO8601Format.hpp"
#include "Foundation/JSONEncoder.hpp"
#include "Foundation/Numeric.hpp"

#include <cmath>

namespace tw {
namespace detail {
namespace {

// Checks nodes of a parsed JSON tree and turns them into C++ values, throwing a DecodingError at
// the first one that does not fit. The header's JSONDecoding::value picks a check by C++ type; the
// check tests the node's JSON type first, then its range or format, so a wrong type and an
// unusable value give different errors. Containers hold pointers to the node and the decoder plus
// their own coding path, so the tree and the decoder must outlive them. Keyed lookups keep no
// state, while an unkeyed container moves a cursor forward with each element it hands out.
std::string_view foundDescription(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return "a bool";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
        return "a number";
    case nlohmann::json::value_t::string:
        return "a string";
    case nlohmann::json::value_t::array:
        return "an array";
    case nlohmann::json::value_t::object:
        return "a dictionary";
    default:
        return "an unknown value";
    }
}

// The number as the document spelled it, near enough for a message: integers exactly, fractions
// in their shortest form.
std::string numberText(const nlohmann::json& value) {
    static const JSONEncoder plain;
    std::string text;
    detail::JSONWriter writer(text, plain);
    // is_number_integer() is also true for unsigned values, so they are excluded here; read as
    // int64_t, a value above 2^63-1 would come out negative.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        writer.writeInteger(value.get<int64_t>());
    } else if (value.is_number_unsigned()) {
        writer.writeUnsigned(value.get<uint64_t>());
    } else {
        writer.writeDouble(value.get<double>());
    }
    return text;
}

// Used when the JSON type is right but the value is not, hence dataCorrupted and not typeMismatch.
// Decoding 1.5 as int64_t gives "Parsed JSON number <1.5> does not fit in Int."
[[noreturn]] void doesNotFit(const JSONDecoder::SingleValueContainer& single, std::string_view name) {
    throw DecodingError::dataCorrupted(single.codingPath(), "Parsed JSON number <" + numberText(single.json()) +
                                                                "> does not fit in " + std::string(name) + ".");
}

} // namespace

void JSONDecoding::typeMismatch(const JSONDecoder::SingleValueContainer& single, std::string_view expected) {
    throw DecodingError::typeMismatch(single.codingPath(),
                                      "Expected to decode " + std::string(expected) + " but found " +
                                          std::string(foundDescription(single.json())) + " instead.");
}

void JSONDecoding::valueNotFound(const JSONDecoder::SingleValueContainer& single, std::string_view expected) {
    throw DecodingError::valueNotFound(single.codingPath(),
                                       "Expected " + std::string(expected) + " value but found null instead.");
}

void JSONDecoding::dataCorrupted(const JSONDecoder::SingleValueContainer& single, std::string description) {
    throw DecodingError::dataCorrupted(single.codingPath(), std::move(description));
}

void JSONDecoding::notJSON() {
    // The path is empty because there is no tree yet to point into.
    throw DecodingError::dataCorrupted({}, "The given data was not valid JSON.");
}

bool JSONDecoding::boolean(const JSONDecoder::SingleValueContainer& single) {
    if (!single.json().is_boolean()) {
        typeMismatch(single, "Bool");
    }
    return single.json().get<bool>();
}

double JSONDecoding::number(const JSONDecoder::SingleValueContainer& single) {
    if (!single.json().is_number()) {
        typeMismatch(single, "Double");
    }
    return single.json().get<double>();
}

// The library stores a number as unsigned, signed or floating, and each form needs its own check
// before it can become an int64_t. Its parser uses unsigned for non-negative integers, signed for
// negative ones and floating for the rest, including integers too large for 64 bits.
int64_t JSONDecoding::signedInteger(const JSONDecoder::SingleValueContainer& single, int64_t minimum, int64_t maximum,
                                    std::string_view name) {
    const nlohmann::json& value = single.json();
    if (!value.is_number()) {
        typeMismatch(single, name);
    }
    int64_t result = 0;
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<uint64_t>();
        // Compared as unsigned before the cast: 9223372036854775808 would otherwise turn into the
        // most negative int64_t and could pass the later check. This relies on maximum not being
        // negative.
        if (unsignedValue > static_cast<uint64_t>(maximum)) {
            doesNotFit(single, name);
        }
        result = static_cast<int64_t>(unsignedValue);
    } else if (value.is_number_integer()) {
        result = value.get<int64_t>();
    } else {
        const double real = value.get<double>();
        const std::optional<int64_t> whole = exactInt64(real);
        // A fraction is refused and not rounded, so 3.0 yields 3 and 1.5 throws.
        if (!whole || std::trunc(real) != real) {
            doesNotFit(single, name);
        }
        result = *whole;
    }
    // Catches what the branches let through for narrow types, such as -129 or 300.0 for an Int8.
    if (result < minimum || result > maximum) {
        doesNotFit(single, name);
    }
    return result;
}

// Mirrors signedInteger with zero as the fixed lower bound, so only the upper limit is passed in.
uint64_t JSONDecoding::unsignedInteger(const JSONDecoder::SingleValueContainer& single, uint64_t maximum,
                                       std::string_view name) {
    const nlohmann::json& value = single.json();
    if (!value.is_number()) {
        typeMismatch(single, name);
    }
    uint64_t result = 0;
    if (value.is_number_unsigned()) {
        result = value.get<uint64_t>();
    } else if (value.is_number_integer()) {
        const auto signedValue = value.get<int64_t>();
        // Without this test the cast would wrap -1 to 18446744073709551615.
        if (signedValue < 0) {
            doesNotFit(single, name);
        }
        result = static_cast<uint64_t>(signedValue);
    } else {
        // The range has to be settled before the cast below, since converting an out-of-range
        // double to uint64_t is undefined. Writing the test as a negated "inside the range" also
        // refuses NaN, for which both comparisons are false.
        const double real = value.get<double>();
        // 2^64 is the first double beyond the range.
        if (!(real >= 0 && real < 18446744073709551616.0) || std::trunc(real) != real) {
            doesNotFit(single, name);
        }
        result = static_cast<uint64_t>(real);
    }
    if (result > maximum) {
        doesNotFit(single, name);
    }
    return result;
}

// The reference points into the tree, so it is valid only while the tree lives and is unchanged;
// callers that keep the text must copy it.
const std::string& JSONDecoding::string(const JSONDecoder::SingleValueContainer& single) {
    if (!single.json().is_string()) {
        typeMismatch(single, "String");
    }
    return single.json().get_ref<const std::string&>();
}

// The strategy decides which JSON type is acceptable: the two numeric forms go through number(),
// the text form through string(). A number under iso8601 is therefore a typeMismatch, while a
// string that does not parse is dataCorrupted.
Date JSONDecoding::date(const JSONDecoder::SingleValueContainer& single) {
    switch (single.decoder().dateDecodingStrategy) {
    case JSONDecoder::DateDecodingStrategy::deferredToDate:
        return Date::fromTimeIntervalSinceReferenceDate(number(single));
    case JSONDecoder::DateDecodingStrategy::secondsSince1970:
        return Date::fromTimeIntervalSince1970(number(single));
    case JSONDecoder::DateDecodingStrategy::iso8601:
        break;
    }
    if (std::optional<Date> parsed = ISO8601Format::parseInternetDateTime(string(single))) {
        return *parsed;
    }
    dataCorrupted(single, "Expected date string to be ISO8601-formatted.");
}

UUID JSONDecoding::uuid(const JSONDecoder::SingleValueContainer& single) {
    if (std::optional<UUID> parsed = UUID::fromString(string(single))) {
        return *parsed;
    }
    dataCorrupted(single, "Attempted to decode UUID from invalid UUID string.");
}

// nestedContainer comes here without the null check that value() makes, so a null member is
// reported as a type mismatch that found null.
JSONDecoder::KeyedContainer JSONDecoding::keyed(const JSONDecoder::SingleValueContainer& single) {
    if (!single.json().is_object()) {
        typeMismatch(single, "Dictionary<String, Any>");
    }
    return JSONDecoder::KeyedContainer(single.json(), single.decoder(), single.codingPath());
}

JSONDecoder::UnkeyedContainer JSONDecoding::unkeyed(const JSONDecoder::SingleValueContainer& single) {
    if (!single.json().is_array()) {
        typeMismatch(single, "Array<Any>");
    }
    return JSONDecoder::UnkeyedContainer(single.json(), single.decoder(), single.codingPath());
}

void JSONDecoding::invalidRawValue(const JSONDecoder::SingleValueContainer& single, std::string_view typeName,
                                   std::string_view text) {
    dataCorrupted(single,
                  "Cannot initialize " + std::string(typeName) + " from invalid String value " + std::string(text));
}

} // namespace detail

// A null pointer means the key is missing. A member that holds null still gives a valid pointer,
// which is how contains() and decodeIfPresent() tell the two apart.
const nlohmann::json* JSONDecoder::KeyedContainer::find(std::string_view key) const {
    const auto found = object_->find(key);
    return found == object_->end() ? nullptr : &*found;
}

const nlohmann::json& JSONDecoder::KeyedContainer::require(std::string_view key) const {
    if (const nlohmann::json* found = find(key)) {
        return *found;
    }
    // The error carries the object's own path with the key beside it, because a missing member has
    // no place in the tree.
    throw DecodingError::keyNotFound(CodingKey::key(key), path_,
                                     "No value associated with key \"" + std::string(key) + "\".");
}

CodingPath JSONDecoder::KeyedContainer::pathWith(std::string_view key) const {
    CodingPath path;
    // Reserving one extra slot before the copy leaves room for the appended key without a second
    // allocation.
    path.reserve(path_.size() + 1);
    path = path_;
    path.push_back(CodingKey::key(key));
    return path;
}

bool JSONDecoder::KeyedContainer::decodeNil(std::string_view key) const {
    return require(key).is_null();
}

JSONDecoder::KeyedContainer JSONDecoder::KeyedContainer::nestedContainer(std::string_view key) const {
    return detail::JSONDecoding::keyed(SingleValueContainer(require(key), *decoder_, pathWith(key)));
}

JSONDecoder::UnkeyedContainer JSONDecoder::KeyedContainer::nestedUnkeyedContainer(std::string_view key) const {
    return detail::JSONDecoding::unkeyed(SingleValueContainer(require(key), *decoder_, pathWith(key)));
}

std::vector<std::string> JSONDecoder::KeyedContainer::allKeys() const {
    std::vector<std::string> keys;
    keys.reserve(object_->size());
    for (const auto& member : object_->items()) {
        keys.push_back(member.key());
    }
    return keys;
}

// Does no bounds check, and indexing a const array past its end is undefined. next() tests
// isAtEnd() first, and an Iterator must stay below end().
JSONDecoder::SingleValueContainer JSONDecoder::UnkeyedContainer::element(std::size_t index) const {
    CodingPath path = path_;
    path.push_back(CodingKey::index(index));
    return SingleValueContainer((*array_)[index], *decoder_, std::move(path));
}

// The cursor moves before the caller decodes the element, so a decode that then throws has still
// consumed it. At the end of a three-element array the error path finishes with index 3.
JSONDecoder::SingleValueContainer JSONDecoder::UnkeyedContainer::next() {
    if (isAtEnd()) {
        CodingPath path = path_;
        path.push_back(CodingKey::index(index_));
        throw DecodingError::valueNotFound(std::move(path), "Unkeyed container is at end.");
    }
    return element(index_++);
}

// A non-null element stays in place for the following decode. At the end this returns false where
// next() would throw.
bool JSONDecoder::UnkeyedContainer::decodeNil() {
    if (!isAtEnd() && (*array_)[index_].is_null()) {
        ++index_;
        return true;
    }
    return false;
}

// The element is consumed even when it turns out not to be an object.
JSONDecoder::KeyedContainer JSONDecoder::UnkeyedContainer::nestedContainer() {
    return detail::JSONDecoding::keyed(next());
}

JSONDecoder::UnkeyedContainer JSONDecoder::UnkeyedContainer::nestedUnkeyedContainer() {
    return detail::JSONDecoding::unkeyed(next());
}

} // namespace tw
