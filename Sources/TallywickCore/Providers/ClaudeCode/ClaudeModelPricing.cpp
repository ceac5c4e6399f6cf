// Rate lookups by exact key, longest key prefix and family word.
#include "Providers/ClaudeCode/ClaudeModelPricing.hpp"

#include "Foundation/Text.hpp"

#include <array>

namespace tw {
namespace {

// Turns a model name from a log into a rate, or into no rate. Blank names and placeholders are
// turned away first; the name is then lower-cased and tried against the table as a whole, by its
// beginning, and finally by a word found inside it. The estimate flag passes the same gate but
// asks only about the whole name, so it can be true where no rate is found.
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
    const std::string folded = Text::lowercased(Text::trimmedWhitespaces(name));
    return folded.empty() || folded.front() == '<' || folded == "synthetic";
}

std::optional<ClaudeModelPricing::Rate> ClaudeModelPricing::rate(std::string_view name) {
    if (isNonBillable(name)) {
        return std::nullopt;
    }
    const std::string folded = Text::lowercased(name);
    const auto& rows = table();
    if (auto exact = rows.find(folded); exact != rows.end()) {
        return exact->second;
    }
    // Every key is tested so the longest prefix wins whatever the table's order.
    const Rate* best = nullptr;
    size_t bestLength = 0;
    // "claude-fable-5-1-x" begins with both "claude-fable-5" (14 characters) and
    // "claude-fable-5-1" (16); the longer one is kept, giving a cache read of 0.25 instead of 1.0.
    for (const auto& [key, row] : rows) {
        if (key.size() > bestLength && std::string_view(folded).starts_with(key)) {
            best = &row;
            bestLength = key.size();
        }
    }
    if (best != nullptr) {
        return *best;
    }
    // "claude-3-opus" begins with no key but contains "opus", so it gets 5, 25 and 0.5.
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
    return !table().contains(Text::lowercased(name));
}

} // namespace tw
