// Ledger sides, source kinds and units: exact raw texts, declaration order and the unit labels.
#include "Providers/LedgerSide.hpp"
#include "Providers/SourceKind.hpp"
#include "Providers/UsageUnit.hpp"

#include "Foundation/JSONDecoder.hpp"
#include "Foundation/JSONEncoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tw {
namespace {

// Checks declaration order, round trips, and that the listed near-misses read as no case.
template <class E>
void expectRawTexts(const std::vector<std::string_view>& rawInOrder, const std::vector<std::string_view>& rejected) {
    const auto cases = allCases<E>();
    // The size check has to be fatal: the loop below indexes rawInOrder by positions taken from
    // cases, so a list that is one text short would be read past its end.
    ASSERT_EQ(cases.size(), rawInOrder.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(rawInOrder[i]));
        EXPECT_EQ(rawValue(cases[i]), rawInOrder[i]);
        // Both directions are checked, so a case that prints the right text but is parsed into
        // another one still fails.
        EXPECT_EQ(fromRaw<E>(rawInOrder[i]), cases[i]);
    }
    for (auto text : rejected) {
        SCOPED_TRACE("rejected: " + std::string(text));
        // Matching is exact, with no trimming and no case folding: for LedgerSide both " traffic"
        // and "Cost" must give an empty optional.
        EXPECT_EQ(fromRaw<E>(text), std::nullopt);
    }
}

TEST(LedgerSide, rawTextsAreTheCaseNames) {
    // The near-misses cover letter case, a leading space, a missing final letter and the empty
    // text.
    expectRawTexts<LedgerSide>({"cost", "revenue", "traffic", "domains"},
                               {"Cost", "REVENUE", " traffic", "domain", ""});
}

TEST(SourceKind, rawTextKeepsTheCamelCase) {
    expectRawTexts<SourceKind>({"api", "localFile"}, {"localfile", "LocalFile", "local-file", "API", ""});
}

TEST(UsageUnit, rawTextsAndLabels) {
    // "dollars" and "$" are the labels of usd, so they stand among the rejected texts: a label
    // must not parse back into a unit.
    expectRawTexts<UsageUnit>(
        {"credits", "characters", "usd", "tokens", "percent", "requests", "contacts", "visitors", "domains"},
        {"USD", "Usd", "dollars", "$", "credit", ""});

    struct Row {
        UsageUnit unit;
        std::string_view shortLabel;
        std::string_view pluralNoun;
    };
    // A new unit makes the count check in expectRawTexts fail, but this table covers only the rows
    // it lists, so add one here as well. usd is the unit whose plural noun differs from its raw
    // text.
    const std::vector<Row> table = {
        {UsageUnit::credits, "cr", "credits"},
        {UsageUnit::characters, "ch", "characters"},
        {UsageUnit::usd, "$", "dollars"},
        {UsageUnit::tokens, "tok", "tokens"},
        {UsageUnit::percent, "%", "percent"},
        {UsageUnit::requests, "req", "requests"},
        {UsageUnit::contacts, "contacts", "contacts"},
        {UsageUnit::visitors, "visitors", "visitors"},
        {UsageUnit::domains, "domains", "domains"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(rawValue(row.unit)));
        EXPECT_EQ(shortLabel(row.unit), row.shortLabel);
        EXPECT_EQ(pluralNoun(row.unit), row.pluralNoun);
    }
}

// A text that names no case is corrupt data at its own position, never a default case.
template <class E> void expectJSONRejects(std::string_view list, std::string_view path) {
    try {
        // The call is expected to throw, so reaching the next statement is the failure. Only
        // DecodingError is caught; another exception type escapes and fails the test by itself.
        JSONDecoder().decode<std::vector<E>>(list);
        ADD_FAILURE() << "decoded " << list;
    } catch (const DecodingError& error) {
        EXPECT_TRUE(error.isDataCorrupted()) << error.debugDescription();
        EXPECT_EQ(error.codingPathText(), path);
    }
}

TEST(UsageUnit, jsonIsTheRawTextAndUnknownTextsFail) {
    EXPECT_EQ(JSONEncoder().encode(std::vector<UsageUnit>{UsageUnit::usd, UsageUnit::visitors}),
              R"(["usd","visitors"])");
    EXPECT_EQ(JSONDecoder().decode<std::vector<LedgerSide>>(R"(["cost","domains"])"),
              (std::vector<LedgerSide>{LedgerSide::cost, LedgerSide::domains}));
    EXPECT_EQ(JSONDecoder().decode<std::vector<SourceKind>>(R"(["localFile"])"),
              std::vector<SourceKind>{SourceKind::localFile});
    // The path counts from zero and points at the element that failed: "usd" decodes, "USD" does
    // not, which gives "Index 1".
    expectJSONRejects<UsageUnit>(R"(["usd","USD"])", "Index 1");
    expectJSONRejects<LedgerSide>(R"(["Cost"])", "Index 0");
    expectJSONRejects<SourceKind>(R"(["api","localfile"])", "Index 1");
    // A JSON number is no raw text either. Only the exception type is checked here, not its kind
    // or path.
    EXPECT_THROW(JSONDecoder().decode<UsageUnit>("3"), DecodingError);
}

} // namespace
} // namespace tw
