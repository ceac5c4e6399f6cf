// Reads JSON text into typed values strictly, reporting every failure as a DecodingError with the
// coding path of the offending value:
//   a required key that is missing          -> keyNotFound (path of the object, plus the key)
//   null where a value is required          -> valueNotFound
//   a value of the wrong JSON type          -> typeMismatch (also for a present optional)
//   the right type but an unusable value    -> dataCorrupted (1.5 for an Int, a bad UUID or date)
//   text that is not JSON, or nested deeper than 256 levels -> dataCorrupted at the root
// An optional that is absent or null decodes as absent; unknown keys are ignored.
//
// What can be decoded:
//   bool (only true/false), integers (integral JSON numbers in the type's range; 3.0 passes),
//   double (any number), std::string (only strings), Date (per `dateDecodingStrategy`), UUID (either
//   letter case), enumerations with a `JSONRawEnum` specialisation, std::optional, std::vector,
//   std::set (duplicates tolerated), std::map<std::string, T>, nlohmann::json and JSONValue (the
//   subtree as it is), and records.
//
// A record decodes itself through one static member function, chosen by the JSON shape it reads:
//     static T decode(const JSONDecoder::KeyedContainer& c);        // from an object
//     static T decode(JSONDecoder::UnkeyedContainer& c);            // from an array
//     static T decode(const JSONDecoder::SingleValueContainer& c);  // from one value
// for example
//     static AccountConfig decode(const JSONDecoder::KeyedContainer& c) {
//         AccountConfig config;
//         config.id = c.decode<UUID>("id");
//         config.label = c.decodeIfPresent<std::string>("label");
//         config.interval = c.decodeIfPresent<int64_t>("interval").value_or(5);
//         return config;
//     }
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/DecodingError.hpp"
#include "Foundation/JSONRawEnum.hpp"
#include "Foundation/JSONTraits.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/UUID.hpp"

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tw {

namespace detail {
struct JSONDecoding;
} // namespace detail

class JSONDecoder {
public:
    enum class DateDecodingStrategy {
        deferredToDate,   // seconds since 2001-01-01, any JSON number
        secondsSince1970, // seconds since 1970-01-01, any JSON number
        iso8601,          // internet date-time with "Z" or an offset, no fractional seconds
    };

    DateDecodingStrategy dateDecodingStrategy = DateDecodingStrategy::deferredToDate;

    class KeyedContainer;
    class UnkeyedContainer;
    class SingleValueContainer;

    // Parses `text` and decodes a T from it. Throws DecodingError.
    template <class T> T decode(std::string_view text) const;
    // Decodes a T from an already parsed value. Throws DecodingError.
    template <class T> T decode(const JSONValue& value) const;
    template <class T, class Tree>
    requires std::same_as<Tree, nlohmann::json> T decode(const Tree& tree)
    const;
};

namespace detail {

template <class T>
concept KeyedDecodable = requires(const JSONDecoder::KeyedContainer& c) {
    { T::decode(c) } -> std::same_as<T>;
};
template <class T>
concept UnkeyedDecodable = requires(JSONDecoder::UnkeyedContainer& c) {
    { T::decode(c) } -> std::same_as<T>;
};
template <class T>
concept SingleValueDecodable = requires(const JSONDecoder::SingleValueContainer& c) {
    { T::decode(c) } -> std::same_as<T>;
};

// "Int", "Int32", "UInt8", ... as the messages name integer types.
template <class T> constexpr std::string_view integerTypeName() {
    constexpr bool isSigned = std::is_signed_v<T>;
    switch (sizeof(T)) {
    case 1:
        return isSigned ? "Int8" : "UInt8";
    case 2:
        return isSigned ? "Int16" : "UInt16";
    case 4:
        return isSigned ? "Int32" : "UInt32";
    default:
        return isSigned ? "Int" : "UInt";
    }
}

} // namespace detail

class JSONDecoder::SingleValueContainer {
public:
    template <class T> T decode() const;
    bool decodeNil() const { return value_->is_null(); }

    const CodingPath& codingPath() const { return path_; }
    const nlohmann::json& json() const { return *value_; }
    const JSONDecoder& decoder() const { return *decoder_; }

private:
    friend class JSONDecoder;
    friend struct detail::JSONDecoding;
    friend class KeyedContainer;
    friend class UnkeyedContainer;
    SingleValueContainer(const nlohmann::json& value, const JSONDecoder& decoder, CodingPath path)
        : value_(&value)
        , decoder_(&decoder)
        , path_(std::move(path)) {}

    const nlohmann::json* value_;
    const JSONDecoder* decoder_;
    CodingPath path_;
};

class JSONDecoder::KeyedContainer {
public:
    // The value at `key`: keyNotFound when missing, valueNotFound when null (unless T is an
    // optional, which then reads as absent).
    template <class T> T decode(std::string_view key) const;
    // Absent when the key is missing or null; typeMismatch and friends when present but wrong.
    template <class T> std::optional<T> decodeIfPresent(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // True when `key` holds null; keyNotFound when it is missing.
    bool decodeNil(std::string_view key) const;

    KeyedContainer nestedContainer(std::string_view key) const;
    UnkeyedContainer nestedUnkeyedContainer(std::string_view key) const;
    // The keys present, in byte order.
    std::vector<std::string> allKeys() const;

    const CodingPath& codingPath() const { return path_; }
    const nlohmann::json& json() const { return *object_; }
    const JSONDecoder& decoder() const { return *decoder_; }

private:
    friend struct detail::JSONDecoding;
    friend class SingleValueContainer;
    friend class UnkeyedContainer;
    KeyedContainer(const nlohmann::json& object, const JSONDecoder& decoder, CodingPath path)
        : object_(&object)
        , decoder_(&decoder)
        , path_(std::move(path)) {}
    const nlohmann::json* find(std::string_view key) const;
    const nlohmann::json& require(std::string_view key) const; // keyNotFound when missing
    CodingPath pathWith(std::string_view key) const;

    const nlohmann::json* object_;
    const JSONDecoder* decoder_;
    CodingPath path_;
};

class JSONDecoder::UnkeyedContainer {
public:
    std::size_t count() const { return array_->size(); }
    bool isAtEnd() const { return index_ >= array_->size(); }
    std::size_t currentIndex() const { return index_; }

    // The next element; valueNotFound when the array is at its end or the element is null
    // (unless T is an optional).
    template <class T> T decode();
    // Absent (and consumed) when the next element is null.
    template <class T> std::optional<T> decodeIfPresent();
    // True (and consumed) when the next element is null.
    bool decodeNil();
    KeyedContainer nestedContainer();
    UnkeyedContainer nestedUnkeyedContainer();

    // Every element in order as a single value, without moving the cursor:
    //     for (const auto& element : container) { total += element.decode<double>(); }
    class Iterator {
    public:
        SingleValueContainer operator*() const { return owner_->element(index_); }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

    private:
        friend class UnkeyedContainer;
        Iterator(const UnkeyedContainer* owner, std::size_t index)
            : owner_(owner)
            , index_(index) {}
        const UnkeyedContainer* owner_;
        std::size_t index_;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, array_->size()); }

    const CodingPath& codingPath() const { return path_; }
    const nlohmann::json& json() const { return *array_; }
    const JSONDecoder& decoder() const { return *decoder_; }

private:
    friend struct detail::JSONDecoding;
    friend class SingleValueContainer;
    friend class KeyedContainer;
    UnkeyedContainer(const nlohmann::json& array, const JSONDecoder& decoder, CodingPath path)
        : array_(&array)
        , decoder_(&decoder)
        , path_(std::move(path)) {}
    SingleValueContainer element(std::size_t index) const;
    SingleValueContainer next(); // valueNotFound at the end

    const nlohmann::json* array_;
    const JSONDecoder* decoder_;
    CodingPath path_;
    std::size_t index_ = 0;
};

namespace detail {

// Chooses how each C++ type is read. The containers and the decoder call it; records do not.
struct JSONDecoding {
    template <class T> static T value(const JSONDecoder::SingleValueContainer& single);

    // The messages the checks below throw, built out of line.
    [[noreturn]] static void typeMismatch(const JSONDecoder::SingleValueContainer& single, std::string_view expected);
    [[noreturn]] static void valueNotFound(const JSONDecoder::SingleValueContainer& single, std::string_view expected);
    [[noreturn]] static void dataCorrupted(const JSONDecoder::SingleValueContainer& single, std::string description);
    [[noreturn]] static void notJSON();

    static bool boolean(const JSONDecoder::SingleValueContainer& single);
    static double number(const JSONDecoder::SingleValueContainer& single);
    // Integral value within [minimum, maximum]; dataCorrupted "Parsed JSON number <x> does not fit in <name>."
    static int64_t signedInteger(const JSONDecoder::SingleValueContainer& single, int64_t minimum, int64_t maximum,
                                 std::string_view name);
    static uint64_t unsignedInteger(const JSONDecoder::SingleValueContainer& single, uint64_t maximum,
                                    std::string_view name);
    static const std::string& string(const JSONDecoder::SingleValueContainer& single);
    static Date date(const JSONDecoder::SingleValueContainer& single);
    static UUID uuid(const JSONDecoder::SingleValueContainer& single);
    static JSONDecoder::KeyedContainer keyed(const JSONDecoder::SingleValueContainer& single);
    static JSONDecoder::UnkeyedContainer unkeyed(const JSONDecoder::SingleValueContainer& single);
    [[noreturn]] static void invalidRawValue(const JSONDecoder::SingleValueContainer& single, std::string_view typeName,
                                             std::string_view text);

    template <class T> static constexpr std::string_view expectedName() {
        if constexpr (std::is_same_v<T, bool>) {
            return "Bool";
        } else if constexpr (std::is_integral_v<T>) {
            return integerTypeName<T>();
        } else if constexpr (std::is_floating_point_v<T>) {
            return "Double";
        } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, UUID> || JSONRawEnumeration<T>) {
            return "String";
        } else if constexpr (std::is_same_v<T, Date>) {
            return "Date";
        } else if constexpr (IsVector<T>::value || IsSet<T>::value || UnkeyedDecodable<T>) {
            return "Array<Any>";
        } else if constexpr (IsStringMap<T>::value || KeyedDecodable<T>) {
            return "Dictionary<String, Any>";
        } else {
            return "a value";
        }
    }
};

template <class T> T JSONDecoding::value(const JSONDecoder::SingleValueContainer& single) {
    if constexpr (IsOptional<T>::value) {
        if (single.decodeNil()) {
            return std::nullopt;
        }
        return value<typename IsOptional<T>::Wrapped>(single);
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        return single.json();
    } else if constexpr (std::is_same_v<T, JSONValue>) {
        return JSONValue(single.json());
    } else {
        if (single.decodeNil()) {
            valueNotFound(single, expectedName<T>());
        }
        if constexpr (std::is_same_v<T, bool>) {
            return boolean(single);
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
            return static_cast<T>(signedInteger(single, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                                                integerTypeName<T>()));
        } else if constexpr (std::is_integral_v<T>) {
            return static_cast<T>(unsignedInteger(single, std::numeric_limits<T>::max(), integerTypeName<T>()));
        } else if constexpr (std::is_same_v<T, double>) {
            return number(single);
        } else if constexpr (std::is_same_v<T, std::string>) {
            return string(single);
        } else if constexpr (std::is_same_v<T, Date>) {
            return date(single);
        } else if constexpr (std::is_same_v<T, UUID>) {
            return uuid(single);
        } else if constexpr (JSONRawEnumeration<T>) {
            const std::string& text = string(single);
            if (auto parsed = JSONRawEnum<T>::fromRaw(text)) {
                return *parsed;
            }
            invalidRawValue(single, JSONRawEnum<T>::typeName, text);
        } else if constexpr (IsVector<T>::value || IsSet<T>::value) {
            using Element = typename T::value_type;
            JSONDecoder::UnkeyedContainer array = unkeyed(single);
            T result;
            if constexpr (IsVector<T>::value) {
                result.reserve(array.count());
            }
            while (!array.isAtEnd()) {
                result.insert(result.end(), array.template decode<Element>());
            }
            return result;
        } else if constexpr (IsStringMap<T>::value) {
            using Element = typename T::mapped_type;
            const JSONDecoder::KeyedContainer object = keyed(single);
            T result;
            for (const auto& member : single.json().items()) {
                result.emplace(member.key(), object.template decode<Element>(member.key()));
            }
            return result;
        } else if constexpr (KeyedDecodable<T>) {
            return T::decode(keyed(single));
        } else if constexpr (UnkeyedDecodable<T>) {
            JSONDecoder::UnkeyedContainer array = unkeyed(single);
            return T::decode(array);
        } else if constexpr (SingleValueDecodable<T>) {
            return T::decode(single);
        } else {
            static_assert(alwaysFalse<T>, "no JSON decoding for this type: give it a static decode(...) member");
        }
    }
}

} // namespace detail

template <class T> T JSONDecoder::SingleValueContainer::decode() const {
    return detail::JSONDecoding::value<T>(*this);
}

template <class T> T JSONDecoder::KeyedContainer::decode(std::string_view key) const {
    const nlohmann::json& member = require(key);
    return detail::JSONDecoding::value<T>(SingleValueContainer(member, *decoder_, pathWith(key)));
}

template <class T> std::optional<T> JSONDecoder::KeyedContainer::decodeIfPresent(std::string_view key) const {
    const nlohmann::json* member = find(key);
    if (member == nullptr || member->is_null()) {
        return std::nullopt;
    }
    return detail::JSONDecoding::value<T>(SingleValueContainer(*member, *decoder_, pathWith(key)));
}

template <class T> T JSONDecoder::UnkeyedContainer::decode() {
    return detail::JSONDecoding::value<T>(next());
}

template <class T> std::optional<T> JSONDecoder::UnkeyedContainer::decodeIfPresent() {
    return detail::JSONDecoding::value<std::optional<T>>(next());
}

template <class T, class Tree>
requires std::same_as<Tree, nlohmann::json> T JSONDecoder::decode(const Tree& tree)
const {
    return detail::JSONDecoding::value<T>(SingleValueContainer(tree, *this, {}));
}

template <class T> T JSONDecoder::decode(const JSONValue& value) const {
    return detail::JSONDecoding::value<T>(SingleValueContainer(value.json(), *this, {}));
}

template <class T> T JSONDecoder::decode(std::string_view text) const {
    std::optional<nlohmann::json> tree = detail::parseJSON(text);
    if (!tree) {
        detail::JSONDecoding::notJSON();
    }
    return detail::JSONDecoding::value<T>(SingleValueContainer(*tree, *this, {}));
}

} // namespace tw
