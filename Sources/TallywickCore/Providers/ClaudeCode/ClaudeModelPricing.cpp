// Rate lookups by exact key, longest key prefix and family word.
#include "Providers/ClaudeCode/ClaudeModelPricing.hpp"

#include <array>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace tw {
namespace {

struct Family {
    std::string_view word;
    ClaudeModelPricing::Rate rate;
};

// Checked in this order: the first word found wins.
constexpr std::array<Family, 5> families{{
    {"fable", {10, 50, 1.0}},
    {"mythos", {10, 50, 1.0}},
    {"opus", {5, 25, 0.5}},
    {"sonnet", {2, 10, 0.2}},
    {"haiku", {1, 5, 0.1}},
}};

std::string lowercased(std::string_view text) {
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    }
    icu::UnicodeString wide =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    wide.toLower(icu::Locale::getRoot());
    std::string out;
    wide.toUTF8String(out);
    return out;
}

// Spaces, tabs and the other space separators; line breaks are kept.
bool isHorizontalSpace(UChar32 c) {
    return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

std::string_view trimmedOfSpaces(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !isHorizontalSpace(c)) {
            break;
        }
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !isHorizontalSpace(c)) {
            break;
        }
        end = previous;
    }
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

} // namespace

const std::map<std::string, ClaudeModelPricing::Rate, std::less<>>& ClaudeModelPricing::table() {
    static const std::map<std::string, Rate, std::less<>> rows{
        {"claude-fable-5-1", {10, 50, 0.25}}, {"claude-mythos-5-1", {10, 50, 0.25}}, {"claude-fable-5", {10, 50, 1.0}},
        {"claude-mythos-5", {10, 50, 1.0}},   {"claude-opus-5", {5, 25, 0.5}},       {"claude-opus-4-8", {5, 25, 0.5}},
        {"claude-opus-4-7", {5, 25, 0.5}},    {"claude-opus-4-6", {5, 25, 0.5}},     {"claude-sonnet-5", {2, 10, 0.2}},
        {"claude-sonnet-4-6", {3, 15, 0.3}},  {"claude-haiku-4-5", {1, 5, 0.1}},
    };
    return rows;
}

bool ClaudeModelPricing::isNonBillable(std::string_view name) {
    const std::string folded = lowercased(trimmedOfSpaces(name));
    return folded.empty() || folded.front() == '<' || folded == "synthetic";
}

std::optional<ClaudeModelPricing::Rate> ClaudeModelPricing::rate(std::string_view name) {
    if (isNonBillable(name)) {
        return std::nullopt;
    }
    const std::string folded = lowercased(name);
    const auto& rows = table();
    if (auto exact = rows.find(folded); exact != rows.end()) {
        return exact->second;
    }
    // Every key is tested so the longest prefix wins whatever the table's order.
    const Rate* best = nullptr;
    size_t bestLength = 0;
    for (const auto& [key, row] : rows) {
        if (key.size() > bestLength && std::string_view(folded).starts_with(key)) {
            best = &row;
            bestLength = key.size();
        }
    }
    if (best != nullptr) {
        return *best;
    }
    for (const auto& family : families) {
        if (folded.find(family.word) != std::string::npos) {
            return family.rate;
        }
    }
    return std::nullopt;
}

bool ClaudeModelPricing::isEstimated(std::string_view name) {
    if (isNonBillable(name)) {
        return false;
    }
    return !table().contains(lowercased(name));
}

} // namespace tw
