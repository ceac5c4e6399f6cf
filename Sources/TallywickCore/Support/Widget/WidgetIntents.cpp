// Entity lists over the snapshot file, figure ids read back, and intents turned into selections.
#include "WidgetIntents.hpp"

#include "Foundation/Text.hpp"

#include <algorithm>
#include <set>
#include <string_view>

namespace tw {

// Turns the snapshot file into the lists a settings form offers, and turns a stored choice back
// into a Selection. Text ids tie the two halves together: the lists write an account's UUID text,
// followed for a figure by a bar and a metric id, the queries match stored ids against that text,
// and the intents parse it again. A change to the id format must therefore be made in the writing
// and the parsing at once. A choice is parsed without looking at the file, so it may name an
// account that has since gone.
std::string AccountEntity::choiceTitle() const {
    if (provider.empty() || Text::caseInsensitiveEquals(name, provider)) {
        return name;
    }
    return name + " \u2014 " + provider;
}
namespace {

// Cuts at every bar, and keepEmpty decides whether empty pieces survive. "A|" gives {"A"} without
// them and {"A", ""} with them; an empty text gives no piece or one empty piece.
std::vector<std::string> split(std::string_view text, bool keepEmpty) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = text.find('|', start);
        // With no bar left, npos serves as the length, which makes substr run to the end of the
        // text.
        const std::string_view piece = text.substr(start, bar == std::string_view::npos ? bar : bar - start);
        if (keepEmpty || !piece.empty()) {
            pieces.emplace_back(piece);
        }
        if (bar == std::string_view::npos) {
            return pieces;
        }
        // After a trailing bar, start equals the text's length. substr accepts that position and
        // gives an empty piece, so the loop ends on the next pass.
        start = bar + 1;
    }
}

// Names the headline figure by ledger side. Cost and domains share the last line, where a
// remaining amount that is present, even zero, makes it a balance.
std::string headlineTitle(const WidgetSnapshot::Account& account) {
    switch (account.ledgerSide) {
    case LedgerSide::revenue:
        return "Revenue";
    case LedgerSide::traffic:
        return "Visitors";
    case LedgerSide::cost:
    case LedgerSide::domains:
        break;
    }
    return account.remaining ? "Balance" : "Spend";
}

AccountEntity entityFor(const WidgetSnapshot::Account& account) {
    return {account.id.uuidString(), account.label, account.providerName};
}

// Compares character for character, so a UUID in lower case does not match the text the entities
// carry.
bool listed(const std::vector<std::string>& identifiers, const std::string& id) {
    return std::find(identifiers.begin(), identifiers.end(), id) != identifiers.end();
}

} // namespace

// An account U with one metric m gives "U|" and then "U|m". The headline has to come first,
// because FigureQuery::defaultResult takes the first figure of its account.
std::vector<FigureEntity> FigureEntity::all(const std::optional<WidgetSnapshot>& snapshot) {
    std::vector<FigureEntity> figures;
    if (!snapshot) {
        return figures;
    }
    for (const WidgetSnapshot::Account& account : snapshot->accounts) {
        const std::string prefix = account.id.uuidString() + "|";
        figures.push_back({prefix, headlineTitle(account), account.label});
        if (account.window && account.window->metrics) {
            for (const SpendMetric& metric : *account.window->metrics) {
                figures.push_back({prefix + metric.id, metric.title, account.label});
            }
        }
    }
    return figures;
}

// Empty pieces are dropped, so "U|" and "U|m" both have U in front, and only an id without any
// text between bars stops here.
std::optional<UUID> FigureEntity::accountID() const {
    const std::vector<std::string> pieces = split(id, false);
    if (pieces.empty()) {
        return std::nullopt;
    }
    return UUID::fromString(pieces.front());
}

// Empty pieces are kept here, so the headline id "U|" splits into two with an empty second piece
// and has no metric, while "U|m" gives m. Any other number of pieces also means no metric.
std::optional<std::string> FigureEntity::metricID() const {
    const std::vector<std::string> pieces = split(id, true);
    if (pieces.size() != 2 || pieces[1].empty()) {
        return std::nullopt;
    }
    return pieces[1];
}

// Walks the accounts rather than the identifiers, so an identifier given twice does not repeat its
// account and one that is no longer in the file drops out.
std::vector<AccountEntity> AccountQuery::entities(const std::vector<std::string>& identifiers) const {
    std::vector<AccountEntity> found;
    if (const std::optional<WidgetSnapshot> snapshot = SnapshotReader::load(file)) {
        for (const WidgetSnapshot::Account& account : snapshot->accounts) {
            if (listed(identifiers, account.id.uuidString())) {
                found.push_back(entityFor(account));
            }
        }
    }
    return found;
}

std::vector<AccountEntity> AccountQuery::suggestedEntities() const {
    std::vector<AccountEntity> all;
    if (const std::optional<WidgetSnapshot> snapshot = SnapshotReader::load(file)) {
        for (const WidgetSnapshot::Account& account : snapshot->accounts) {
            all.push_back(entityFor(account));
        }
    }
    return all;
}

// Uses the same defaultAccount that WidgetRules::chosenAccount falls back on, so the form's
// default and the account shown by an unconfigured widget follow one rule.
std::optional<AccountEntity> AccountQuery::defaultResult() const {
    const std::optional<WidgetSnapshot> snapshot = SnapshotReader::load(file);
    if (!snapshot) {
        return std::nullopt;
    }
    const std::optional<WidgetSnapshot::Account> account = snapshot->defaultAccount();
    if (!account) {
        return std::nullopt;
    }
    return entityFor(*account);
}

std::vector<FigureEntity> FigureQuery::entities(const std::vector<std::string>& identifiers) const {
    std::vector<FigureEntity> found;
    // The figures are a temporary list that lives until the loop ends, so the matching ones can be
    // moved out of it.
    for (FigureEntity& figure : FigureEntity::all(SnapshotReader::load(file))) {
        if (listed(identifiers, figure.id)) {
            found.push_back(std::move(figure));
        }
    }
    return found;
}

std::vector<FigureEntity> FigureQuery::suggestedEntities() const {
    return FigureEntity::all(SnapshotReader::load(file));
}

std::optional<FigureEntity> FigureQuery::defaultResult() const {
    // Loaded once and used for both the default account and the figure list, so the two cannot
    // come from different writes of the file.
    const std::optional<WidgetSnapshot> snapshot = SnapshotReader::load(file);
    if (!snapshot) {
        return std::nullopt;
    }
    const std::optional<WidgetSnapshot::Account> account = snapshot->defaultAccount();
    if (!account) {
        return std::nullopt;
    }
    for (FigureEntity& figure : FigureEntity::all(snapshot)) {
        // The first match is the headline, since all() adds it before the account's metrics.
        if (figure.accountID() == account->id) {
            return std::move(figure);
        }
    }
    return std::nullopt;
}

std::vector<TagEntity> TagQuery::entities(const std::vector<std::string>& identifiers) const {
    std::vector<TagEntity> tags;
    for (const std::string& identifier : identifiers) {
        tags.push_back({identifier});
    }
    return tags;
}

std::vector<TagEntity> TagQuery::suggestedEntities() const {
    std::set<std::string> unique; // byte order: upper case before lower case
    if (const std::optional<WidgetSnapshot> snapshot = SnapshotReader::load(file)) {
        for (const WidgetSnapshot::Account& account : snapshot->accounts) {
            unique.insert(account.tags.begin(), account.tags.end());
        }
    }
    std::vector<TagEntity> tags;
    for (const std::string& tag : unique) {
        tags.push_back({tag});
    }
    return tags;
}

// Without a choice the selection stays empty, and the view then falls back to the default account.
Selection AccountIntent::selection() const {
    if (!account) {
        return {};
    }
    return {UUID::fromString(account->id), std::nullopt, std::nullopt};
}

// Both parts come from the one figure id; a headline figure gives an account and no metric.
Selection FigureIntent::selection() const {
    if (!figure) {
        return {};
    }
    return {figure->accountID(), figure->metricID(), std::nullopt};
}

Selection LedgerIntent::selection() const {
    if (!tag) {
        return {};
    }
    return {std::nullopt, std::nullopt, tag->id};
}

} // namespace tw
