// The choices a widget's settings offer (accounts, figures, tags), read from the snapshot file, and
// the three settings forms that turn a stored choice into the selection the widget's entries carry.
// The lists come from the file only: without a readable file they are empty and have no default,
// and the preview's made-up accounts are never offered.
#pragma once

#include "Foundation/UUID.hpp"
#include "Support/Widget/SnapshotEntry.hpp"
#include "Support/Widget/SnapshotReader.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tw {

struct AccountEntity {
    static constexpr const char* typeName = "Account";
    // The account's UUID in upper-case hyphenated form.
    std::string id;
    std::string name;
    std::string provider;

    bool operator==(const AccountEntity&) const = default;
    const std::string& title() const { return name; }
    const std::string& subtitle() const { return provider; }
    // The line a picker shows: the name and, after a dash, the provider, unless the name already
    // says it (an account left under its provider's name reads "Algolia", not "Algolia — Algolia").
    std::string choiceTitle() const;
};

struct FigureEntity {
    static constexpr const char* typeName = "Figure";
    // The account's UUID text, "|", then the metric id (nothing after the "|" for the headline figure).
    std::string id;
    std::string title;
    std::string account;

    bool operator==(const FigureEntity&) const = default;
    const std::string& subtitle() const { return account; }

    // Every figure of every account, in the snapshot's order: each account's headline, then one per
    // metric of its window. Empty without a snapshot.
    static std::vector<FigureEntity> all(const std::optional<WidgetSnapshot>& snapshot);
    std::optional<UUID> accountID() const;
    std::optional<std::string> metricID() const;
};

struct TagEntity {
    static constexpr const char* typeName = "Tag";
    std::string id;

    bool operator==(const TagEntity&) const = default;
    const std::string& title() const { return id; }
};

// Each query reads the file anew at every call.
struct AccountQuery {
    std::optional<std::filesystem::path> file = SnapshotReader::fileURL();

    // The accounts whose id text equals one of `identifiers` exactly, in the snapshot's order.
    std::vector<AccountEntity> entities(const std::vector<std::string>& identifiers) const;
    std::vector<AccountEntity> suggestedEntities() const;
    std::optional<AccountEntity> defaultResult() const;
};

struct FigureQuery {
    std::optional<std::filesystem::path> file = SnapshotReader::fileURL();

    std::vector<FigureEntity> entities(const std::vector<std::string>& identifiers) const;
    std::vector<FigureEntity> suggestedEntities() const;
    // The default account's headline figure.
    std::optional<FigureEntity> defaultResult() const;
};

struct TagQuery {
    std::optional<std::filesystem::path> file = SnapshotReader::fileURL();

    // One tag per identifier, in the given order, without reading the file: any text is a tag.
    std::vector<TagEntity> entities(const std::vector<std::string>& identifiers) const;
    // Every account's tags once, in character-code order (upper case before lower case).
    std::vector<TagEntity> suggestedEntities() const;
};

struct AccountIntent {
    static constexpr const char* title = "Account";
    static constexpr const char* parameterTitle = "Account";
    std::optional<AccountEntity> account;
    Selection selection() const;
};

struct FigureIntent {
    static constexpr const char* title = "Figure";
    static constexpr const char* parameterTitle = "Figure";
    std::optional<FigureEntity> figure;
    Selection selection() const;
};

struct LedgerIntent {
    static constexpr const char* title = "Ledger";
    static constexpr const char* parameterTitle = "Tag";
    std::optional<TagEntity> tag;
    Selection selection() const;
};

} // namespace tw
