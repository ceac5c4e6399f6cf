// Encoding to JSON text with the key order, escaping and number forms each file expects.
#include "Foundation/JSONEncoder.hpp"

#include "Foundation/ISO8601Format.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tw {
namespace detail {
namespace {

// Writes JSON text straight onto the end of a string, without building a tree first. JSONWriter
// keeps the output, the options and the nesting depth, and the containers drive it: open the
// bracket, announce each element so that commas and line breaks come out right, write its value,
// then close with the element count. Sorted keys are produced afterwards: a keyed container notes
// the byte range of each member and, when it finishes, the writer rearranges those ranges in the
// output. Nothing else may therefore write to the output between members.
constexpr char hexDigits[] = "0123456789abcdef";

// Length of the well-formed UTF-8 sequence at the start of `bytes`, or, when it is ill-formed,
// minus the length of its maximal ill-formed prefix (so each such prefix becomes one U+FFFD).
int utf8SequenceLength(std::string_view bytes) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and fail the
    // range tests below. The caller must pass at least one byte.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    int length = 0;
    // These bounds apply to the second byte only; later ones may be anything from 0x80 to 0xBF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F
        // would encode a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After F0 a second byte below 90 would be overlong, and after F4 one above 8F would
        // exceed U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // Covers stray continuation bytes, C0 and C1, and F5 upwards, none of which can start a
        // sequence.
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) >= bytes.size()) {
            return -i;
        }
        const unsigned char next = byte(static_cast<std::size_t>(i));
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
            // The offending byte is not counted, so it is examined again as a possible start. For
            // E2 82 41 the result is -2: the first two bytes are replaced together and the "A"
            // survives. As i starts at 1 the result is never zero, and the caller always advances.
            return -i;
        }
    }
    return length;
}

// The platform's number layout: the shortest digits that read back as the same double, written
// as a plain decimal from 1e-4 up to 2^53 (integral values without a fraction) and in exponent
// form ("1e-05", "1e+16") outside that range.
void appendDouble(std::string& out, double value) {
    // Zero lies below the 1e-4 limit and would otherwise be written as "0e+00".
    if (value == 0) {
        out.append(std::signbit(value) ? "-0" : "0");
        return;
    }
    // Large enough for the longest shortest form, such as "-1.7976931348623157e+308" with 24
    // characters.
    std::array<char, 32> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    const std::string_view scientific(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    const double magnitude = std::fabs(value);
    if (magnitude < 1e-4 || magnitude > 9007199254740992.0) {
        out.append(scientific);
        return;
    }
    std::string_view mantissa = scientific.substr(0, scientific.find('e'));
    int exponent = 0;
    const std::string_view exponentText = scientific.substr(scientific.find('e') + 1);
    // from_chars accepts a minus sign but not a plus, so the plus is skipped.
    std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                    exponentText.data() + exponentText.size(), exponent);
    if (mantissa.front() == '-') {
        out.push_back('-');
        mantissa.remove_prefix(1);
    }
    std::array<char, 24> digits{};
    std::size_t count = 0;
    for (const char c : mantissa) {
        if (c != '.') {
            digits[count++] = c;
        }
    }
    const std::string_view digitText(digits.data(), count);
    const int point = exponent + 1; // digits before the decimal point
    // 0.00125 arrives as "1.25e-03", so point is -2 and two zeros go between "0." and "125".
    if (point <= 0) {
        out.append("0.");
        out.append(static_cast<std::size_t>(-point), '0');
        out.append(digitText);
    } else if (static_cast<std::size_t>(point) >= count) {
        out.append(digitText);
        out.append(static_cast<std::size_t>(point) - count, '0');
    } else {
        // 12.5 arrives as "1.25e+01": point is 2, which splits "125" into "12" and "5".
        out.append(digitText.substr(0, static_cast<std::size_t>(point)));
        out.push_back('.');
        out.append(digitText.substr(static_cast<std::size_t>(point)));
    }
}

} // namespace

void JSONWriter::writeInteger(int64_t value) {
    // The longest int64_t takes 20 characters, so the conversion cannot run out of room.
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out_.append(buffer.data(), result.ptr);
}

void JSONWriter::writeUnsigned(uint64_t value) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out_.append(buffer.data(), result.ptr);
}

void JSONWriter::writeDouble(double value) {
    // JSON has no notation for NaN or infinity, so they are refused before any of the number is
    // written.
    if (!std::isfinite(value)) {
        const char* name = std::isnan(value) ? "Double.nan" : (value < 0 ? "-Double.infinity" : "Double.infinity");
        throw EncodingError::invalidValue(std::string("Unable to encode ") + name + " directly in JSON.");
    }
    appendDouble(out_, value);
}

// Bytes that need no change are not copied one by one; they wait between run and i until a
// replacement or the end of the text flushes them. For a, newline, b, the "a" is flushed at the
// newline, the escape is written, run moves to 2, and "b" is copied at the end.
void JSONWriter::writeString(std::string_view text) {
    out_.push_back('"');
    std::size_t run = 0; // start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const int length = utf8SequenceLength(text.substr(i));
            if (length > 0) {
                i += static_cast<std::size_t>(length);
                continue;
            }
            // Ill-formed bytes would make the whole file unreadable later; write U+FFFD instead.
            out_.append(text.substr(run, i - run));
            out_.append("\xEF\xBF\xBD");
            i += static_cast<std::size_t>(-length);
            run = i;
            continue;
        }
        // The slash is escaped only on request, since JSON allows both forms. The quote, the
        // backslash and bytes below 0x20 may not appear raw in a JSON string.
        const bool plain = c >= 0x20 && c != '"' && c != '\\' && !(c == '/' && options_.escapeSlashes);
        if (plain) {
            ++i;
            continue;
        }
        out_.append(text.substr(run, i - run));
        switch (c) {
        case '"':
            out_.append("\\\"");
            break;
        case '\\':
            out_.append("\\\\");
            break;
        case '/':
            out_.append("\\/");
            break;
        case '\b':
            out_.append("\\b");
            break;
        case '\f':
            out_.append("\\f");
            break;
        case '\n':
            out_.append("\\n");
            break;
        case '\r':
            out_.append("\\r");
            break;
        case '\t':
            out_.append("\\t");
            break;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', hexDigits[c >> 4], hexDigits[c & 0xF]};
            out_.append(escape, sizeof escape);
        }
        }
        ++i;
        run = i;
    }
    out_.append(text.substr(run));
    out_.push_back('"');
}

void JSONWriter::writeDate(Date date) {
    switch (options_.dateEncodingStrategy) {
    case JSONEncoder::DateEncodingStrategy::deferredToDate:
        writeDouble(date.timeIntervalSinceReferenceDate);
        return;
    case JSONEncoder::DateEncodingStrategy::secondsSince1970:
        writeDouble(date.timeIntervalSince1970());
        return;
    case JSONEncoder::DateEncodingStrategy::iso8601:
        // The numeric strategies get this check from writeDouble, but this branch bypasses it.
        if (!std::isfinite(date.timeIntervalSinceReferenceDate)) {
            throw EncodingError::invalidValue("Unable to encode a date that is not finite.");
        }
        writeString(ISO8601Format::string(date));
        return;
    }
}

void JSONWriter::writeUUID(const UUID& id) {
    const std::string text = id.uuidString();
    // A UUID's text is only hex digits and hyphens, so it skips the escaping pass.
    out_.push_back('"');
    out_.append(text);
    out_.push_back('"');
}

// Shared by both tree types, which differ in member order: json iterates by key, ordered_json by
// insertion. Containers and their elements go through the same container classes as typed values,
// so separators, indentation and key sorting apply here too.
template <class Tree> void JSONWriter::writeAnyTree(const Tree& tree) {
    using Type = nlohmann::json::value_t;
    switch (tree.type()) {
    case Type::object:
        JSONEncoding::keyed(*this, [&](JSONEncoder::KeyedContainer& c) {
            for (const auto& member : tree.items()) {
                c.encode(member.key(), member.value());
            }
        });
        return;
    case Type::array:
        JSONEncoding::unkeyed(*this, [&](JSONEncoder::UnkeyedContainer& c) {
            for (const Tree& element : tree) {
                c.encode(element);
            }
        });
        return;
    case Type::null:
        writeNull();
        return;
    case Type::boolean:
        writeBool(tree.template get<bool>());
        return;
    case Type::number_integer:
        writeInteger(tree.template get<int64_t>());
        return;
    case Type::number_unsigned:
        writeUnsigned(tree.template get<uint64_t>());
        return;
    case Type::number_float:
        writeDouble(tree.template get<double>());
        return;
    case Type::string:
        writeString(tree.template get_ref<const std::string&>());
        return;
    case Type::binary:
    case Type::discarded:
        break;
    }
    throw EncodingError::invalidValue("Unable to encode binary or discarded values in JSON.");
}

void JSONWriter::writeTree(const nlohmann::json& tree) {
    writeAnyTree(tree);
}
void JSONWriter::writeTree(const nlohmann::ordered_json& tree) {
    writeAnyTree(tree);
}

void JSONWriter::indent() {
    out_.push_back('\n');
    out_.append(depth_ * 2, ' ');
}

void JSONWriter::open(char bracket) {
    out_.push_back(bracket);
    ++depth_;
}

// The count is the number of elements already written, so the first one gets no comma. open() has
// already raised the depth, which puts elements one level deeper than their bracket.
void JSONWriter::beforeElement(std::size_t count) {
    if (count > 0) {
        out_.push_back(',');
    }
    if (options_.prettyPrinted) {
        indent();
    }
}

void JSONWriter::writeKey(std::string_view key) {
    writeString(key);
    if (options_.prettyPrinted) {
        out_.append(" : ");
    } else {
        out_.push_back(':');
    }
}

void JSONWriter::close(char bracket, std::size_t count) {
    // Lowered before indenting so that the closing bracket lines up with the line that opened it.
    --depth_;
    if (options_.prettyPrinted) {
        // An empty container still spans lines, as the platform lays it out: "[\n\n]".
        if (count == 0) {
            out_.push_back('\n');
        }
        indent();
    }
    out_.push_back(bracket);
}

// Rebuilds the text from the first member to the last in key order. In {"b":1,"a":2} at the start
// of the output the spans are 1-6 and 7-12, and those 11 bytes become "a":2,"b":1. The length
// stays the same, so offsets held by enclosing containers remain valid.
void JSONWriter::sortMembers(std::vector<MemberSpan>& spans) {
    const auto byKey = [](const MemberSpan& a, const MemberSpan& b) { return a.key < b.key; };
    if (spans.size() < 2 || std::is_sorted(spans.begin(), spans.end(), byKey)) {
        return;
    }
    // Read before sorting, while the spans are still in output order.
    const std::size_t first = spans.front().start;
    const std::size_t last = spans.back().end;
    // Must match what beforeElement wrote between members, byte for byte. That includes the inner
    // depth, so sorting has to happen before close() lowers it.
    std::string separator = ",";
    if (options_.prettyPrinted) {
        separator.push_back('\n');
        separator.append(depth_ * 2, ' ');
    }
    // A stable sort keeps members with equal keys in the order they were written.
    std::stable_sort(spans.begin(), spans.end(), byKey);
    std::string sorted;
    sorted.reserve(last - first);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (i > 0) {
            sorted.append(separator);
        }
        sorted.append(out_, spans[i].start, spans[i].end - spans[i].start);
    }
    out_.replace(first, last - first, sorted);
}

} // namespace detail

JSONEncoder::KeyedContainer::KeyedContainer(detail::JSONWriter& writer)
    : writer_(writer) {
    writer_.open('{');
}

void JSONEncoder::KeyedContainer::beginMember(std::string_view key) {
    if (writer_.sortedKeys() && !spans_.empty()) {
        // The previous member ends here, before the next comma is written; otherwise the separator
        // would travel with it when members are sorted.
        spans_.back().end = writer_.size();
    }
    writer_.beforeElement(count_);
    ++count_;
    if (writer_.sortedKeys()) {
        // The span starts after the separator and covers key and value. Its end is filled in by
        // the next member or by finish().
        spans_.push_back({std::string(key), writer_.size(), 0});
    }
    writer_.writeKey(key);
}

void JSONEncoder::KeyedContainer::encodeNil(std::string_view key) {
    beginMember(key);
    writer_.writeNull();
}

// Has to run after the last value is written, since only then is the final member's end known. The
// spans are empty when sorting is off or there are no members.
void JSONEncoder::KeyedContainer::finish() {
    if (!spans_.empty()) {
        spans_.back().end = writer_.size();
        writer_.sortMembers(spans_);
    }
    writer_.close('}', count_);
}

JSONEncoder::UnkeyedContainer::UnkeyedContainer(detail::JSONWriter& writer)
    : writer_(writer) {
    writer_.open('[');
}

// Writes only what precedes an element; the caller must follow it with exactly one value.
void JSONEncoder::UnkeyedContainer::beginElement() {
    writer_.beforeElement(count_);
    ++count_;
}

void JSONEncoder::UnkeyedContainer::encodeNil() {
    beginElement();
    writer_.writeNull();
}

void JSONEncoder::UnkeyedContainer::finish() {
    writer_.close(']', count_);
}

} // namespace tw
