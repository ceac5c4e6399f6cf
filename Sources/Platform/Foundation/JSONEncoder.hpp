// Writes values as JSON text in the layout the application's files use: keys in declaration order
// or sorted by byte order, compact or pretty (two-space indent, `"key" : value`), "/" optionally
// escaped, dates in one of three forms. Text is written straight into the output buffer, so an
// encoded line costs a handful of allocations at most.
//
// What can be encoded:
//   bool, integers, double (NaN and infinities throw EncodingError), std::string / string_view /
//   const char*, Date (per `dateEncodingStrategy`), UUID (upper case), enumerations with a
//   `JSONRawEnum` specialisation (their raw text), std::optional (a keyed member is omitted when
//   absent; elsewhere it writes null), std::vector (array), std::set (array sorted by byte order),
//   std::map<std::string, T> (object), nlohmann::json / ordered_json / JSONValue (copied through),
//   and records.
//
// A record encodes itself through one member function, chosen by the JSON shape it wants:
//     void encode(JSONEncoder::KeyedContainer& c) const;        // an object
//     void encode(JSONEncoder::UnkeyedContainer& c) const;      // an array
//     void encode(JSONEncoder::SingleValueContainer& c) const;  // one value
// for example
//     void AccountConfig::encode(JSONEncoder::KeyedContainer& c) const {
//         c.encode("id", id);
//         c.encodeIfPresent("label", label);
//     }
// Members are written in call order (which is declaration order when the record lists its fields
// in order); with `sortedKeys` each object is put in byte order of its keys when it closes. A key
// is encoded at most once per object.
#pragma once

#include "Foundation/Date.hpp"
#include "Foundation/EncodingError.hpp"
#include "Foundation/JSONRawEnum.hpp"
#include "Foundation/JSONTraits.hpp"
#include "Foundation/JSONValue.hpp"
#include "Foundation/UUID.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
class JSONWriter;
struct JSONEncoding;
} // namespace detail

class JSONEncoder {
public:
    enum class DateEncodingStrategy {
        deferredToDate,   // seconds since 2001-01-01 as a number, fraction kept
        secondsSince1970, // seconds since 1970-01-01 as a number, fraction kept
        iso8601,          // "2026-03-01T09:30:00Z", floor to the whole second
    };

    bool sortedKeys = false;
    bool prettyPrinted = false;
    bool escapeSlashes = false; // "/" written as "\/"
    DateEncodingStrategy dateEncodingStrategy = DateEncodingStrategy::deferredToDate;

    class KeyedContainer;
    class UnkeyedContainer;
    class SingleValueContainer;

    // The JSON text of `value`, without a trailing newline. Throws EncodingError.
    template <class T> std::string encode(const T& value) const;
    // Appends the text of `value` to `out` (reuse one buffer for many lines). On EncodingError
    // `out` is left as it was.
    template <class T> void encode(const T& value, std::string& out) const;
};

namespace detail {

// The low-level writer behind the containers. Not for record code: use the containers.
class JSONWriter {
public:
    JSONWriter(std::string& out, const JSONEncoder& options)
        : out_(out)
        , options_(options) {}

    void writeNull() { out_.append("null"); }
    void writeBool(bool value) { out_.append(value ? "true" : "false"); }
    void writeInteger(int64_t value);
    void writeUnsigned(uint64_t value);
    void writeDouble(double value); // throws EncodingError when not finite
    void writeString(std::string_view text);
    void writeDate(Date date);
    void writeUUID(const UUID& id);
    void writeTree(const nlohmann::json& tree);
    void writeTree(const nlohmann::ordered_json& tree);

    // Container framing. `count` is how many members or elements were written so far.
    void open(char bracket);
    void beforeElement(std::size_t count);
    void writeKey(std::string_view key);
    void close(char bracket, std::size_t count);
    // Puts the members written since `spans.front().start` in byte order of their keys.
    struct MemberSpan {
        std::string key;
        std::size_t start = 0;
        std::size_t end = 0;
    };
    void sortMembers(std::vector<MemberSpan>& spans);

    bool sortedKeys() const { return options_.sortedKeys; }
    std::size_t size() const { return out_.size(); }

private:
    template <class Tree> void writeAnyTree(const Tree& tree);
    void indent();

    std::string& out_;
    const JSONEncoder& options_;
    std::size_t depth_ = 0;
};

template <class T>
concept KeyedEncodable = requires(const T& value, JSONEncoder::KeyedContainer& c) {
    value.encode(c);
};
template <class T>
concept UnkeyedEncodable = requires(const T& value, JSONEncoder::UnkeyedContainer& c) {
    value.encode(c);
};
template <class T>
concept SingleValueEncodable = requires(const T& value, JSONEncoder::SingleValueContainer& c) {
    value.encode(c);
};

} // namespace detail

class JSONEncoder::KeyedContainer {
public:
    KeyedContainer(const KeyedContainer&) = delete;
    KeyedContainer& operator=(const KeyedContainer&) = delete;

    // Writes `key` with `value`; an absent optional writes nothing.
    template <class T> void encode(std::string_view key, const T& value);
    // The same for an optional, spelled out where the field is optional.
    template <class T> void encodeIfPresent(std::string_view key, const std::optional<T>& value) { encode(key, value); }
    // Writes `key` with null (only for the few bodies that need an explicit null).
    void encodeNil(std::string_view key);
    // Writes `key` with an object (array) that `body(KeyedContainer&)` (`body(UnkeyedContainer&)`) fills.
    template <class F> void nestedContainer(std::string_view key, F&& body);
    template <class F> void nestedUnkeyedContainer(std::string_view key, F&& body);

private:
    friend struct detail::JSONEncoding;
    explicit KeyedContainer(detail::JSONWriter& writer);
    void beginMember(std::string_view key);
    void finish();

    detail::JSONWriter& writer_;
    std::size_t count_ = 0;
    std::vector<detail::JSONWriter::MemberSpan> spans_; // only with sortedKeys
};

class JSONEncoder::UnkeyedContainer {
public:
    UnkeyedContainer(const UnkeyedContainer&) = delete;
    UnkeyedContainer& operator=(const UnkeyedContainer&) = delete;

    // Appends `value`; an absent optional appends null.
    template <class T> void encode(const T& value);
    void encodeNil();
    template <class F> void nestedContainer(F&& body);
    template <class F> void nestedUnkeyedContainer(F&& body);
    std::size_t count() const { return count_; }

private:
    friend struct detail::JSONEncoding;
    explicit UnkeyedContainer(detail::JSONWriter& writer);
    void beginElement();
    void finish();

    detail::JSONWriter& writer_;
    std::size_t count_ = 0;
};

class JSONEncoder::SingleValueContainer {
public:
    SingleValueContainer(const SingleValueContainer&) = delete;
    SingleValueContainer& operator=(const SingleValueContainer&) = delete;

    // Writes the one value; call exactly one of these once.
    template <class T> void encode(const T& value);
    void encodeNil();

private:
    friend struct detail::JSONEncoding;
    explicit SingleValueContainer(detail::JSONWriter& writer)
        : writer_(writer) {}

    detail::JSONWriter& writer_;
};

namespace detail {

// Chooses how each C++ type is written. The containers and the encoder call it; records do not.
struct JSONEncoding {
    template <class T> static void value(JSONWriter& writer, const T& value);

    template <class F> static void keyed(JSONWriter& writer, F&& body) {
        JSONEncoder::KeyedContainer container(writer);
        body(container);
        container.finish();
    }
    template <class F> static void unkeyed(JSONWriter& writer, F&& body) {
        JSONEncoder::UnkeyedContainer container(writer);
        body(container);
        container.finish();
    }

private:
    template <class Set> static void sortedArray(JSONWriter& writer, const Set& set);
};

// The text a set element sorts by: its raw text where it has one, so sets of strings, identifiers
// and enumerations come out in byte order of what is written.
template <class T> decltype(auto) setSortKey(const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string_view(value);
    } else if constexpr (std::is_same_v<T, UUID>) {
        return value.uuidString();
    } else if constexpr (JSONRawEnumeration<T>) {
        return std::string_view(JSONRawEnum<T>::toRaw(value));
    } else {
        return (value);
    }
}

template <class Set> void JSONEncoding::sortedArray(JSONWriter& writer, const Set& set) {
    using Element = typename Set::value_type;
    std::vector<const Element*> order;
    order.reserve(set.size());
    for (const Element& element : set) {
        order.push_back(&element);
    }
    if constexpr (std::is_convertible_v<const Element&, std::string_view> || std::is_same_v<Element, UUID> ||
                  JSONRawEnumeration<Element>) {
        std::stable_sort(order.begin(), order.end(),
                         [](const Element* a, const Element* b) { return setSortKey(*a) < setSortKey(*b); });
    }
    unkeyed(writer, [&](JSONEncoder::UnkeyedContainer& c) {
        for (const Element* element : order) {
            c.encode(*element);
        }
    });
}

template <class T> void JSONEncoding::value(JSONWriter& writer, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        writer.writeBool(value);
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (std::is_signed_v<T>) {
            writer.writeInteger(static_cast<int64_t>(value));
        } else {
            writer.writeUnsigned(static_cast<uint64_t>(value));
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        writer.writeDouble(static_cast<double>(value));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        writer.writeString(std::string_view(value));
    } else if constexpr (std::is_same_v<T, Date>) {
        writer.writeDate(value);
    } else if constexpr (std::is_same_v<T, UUID>) {
        writer.writeUUID(value);
    } else if constexpr (JSONRawEnumeration<T>) {
        writer.writeString(JSONRawEnum<T>::toRaw(value));
    } else if constexpr (IsOptional<T>::value) {
        if (value) {
            JSONEncoding::value(writer, *value);
        } else {
            writer.writeNull();
        }
    } else if constexpr (IsSet<T>::value) {
        sortedArray(writer, value);
    } else if constexpr (IsVector<T>::value) {
        unkeyed(writer, [&](JSONEncoder::UnkeyedContainer& c) {
            for (const auto& element : value) {
                c.encode(element);
            }
        });
    } else if constexpr (IsStringMap<T>::value) {
        keyed(writer, [&](JSONEncoder::KeyedContainer& c) {
            for (const auto& [key, element] : value) {
                c.encode(key, element);
            }
        });
    } else if constexpr (std::is_same_v<T, nlohmann::json> || std::is_same_v<T, nlohmann::ordered_json>) {
        writer.writeTree(value);
    } else if constexpr (std::is_same_v<T, JSONValue>) {
        writer.writeTree(value.json());
    } else if constexpr (KeyedEncodable<T>) {
        keyed(writer, [&](JSONEncoder::KeyedContainer& c) { value.encode(c); });
    } else if constexpr (UnkeyedEncodable<T>) {
        unkeyed(writer, [&](JSONEncoder::UnkeyedContainer& c) { value.encode(c); });
    } else if constexpr (SingleValueEncodable<T>) {
        JSONEncoder::SingleValueContainer container(writer);
        value.encode(container);
    } else {
        static_assert(alwaysFalse<T>, "no JSON encoding for this type: give it an encode(...) member");
    }
}

} // namespace detail

template <class T> void JSONEncoder::KeyedContainer::encode(std::string_view key, const T& value) {
    if constexpr (detail::IsOptional<T>::value) {
        if (!value) {
            return;
        }
        beginMember(key);
        detail::JSONEncoding::value(writer_, *value);
    } else {
        beginMember(key);
        detail::JSONEncoding::value(writer_, value);
    }
}

template <class F> void JSONEncoder::KeyedContainer::nestedContainer(std::string_view key, F&& body) {
    beginMember(key);
    detail::JSONEncoding::keyed(writer_, std::forward<F>(body));
}

template <class F> void JSONEncoder::KeyedContainer::nestedUnkeyedContainer(std::string_view key, F&& body) {
    beginMember(key);
    detail::JSONEncoding::unkeyed(writer_, std::forward<F>(body));
}

template <class T> void JSONEncoder::UnkeyedContainer::encode(const T& value) {
    beginElement();
    detail::JSONEncoding::value(writer_, value);
}

template <class F> void JSONEncoder::UnkeyedContainer::nestedContainer(F&& body) {
    beginElement();
    detail::JSONEncoding::keyed(writer_, std::forward<F>(body));
}

template <class F> void JSONEncoder::UnkeyedContainer::nestedUnkeyedContainer(F&& body) {
    beginElement();
    detail::JSONEncoding::unkeyed(writer_, std::forward<F>(body));
}

template <class T> void JSONEncoder::SingleValueContainer::encode(const T& value) {
    detail::JSONEncoding::value(writer_, value);
}

inline void JSONEncoder::SingleValueContainer::encodeNil() {
    writer_.writeNull();
}

template <class T> void JSONEncoder::encode(const T& value, std::string& out) const {
    const std::size_t mark = out.size();
    try {
        detail::JSONWriter writer(out, *this);
        detail::JSONEncoding::value(writer, value);
    } catch (...) {
        out.resize(mark);
        throw;
    }
}

template <class T> std::string JSONEncoder::encode(const T& value) const {
    std::string out;
    encode(value, out);
    return out;
}

} // namespace tw
