// The feed's rows and dividers, refilled by position.
#include "Features/RevenueViews/RevenueFeed.hpp"

#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/RevenueViews/RevenueFeedModel.hpp"
#include "Features/RevenueViews/RevenueFeedRow.hpp"

#include <QPainter>
#include <QVBoxLayout>

namespace tw {

// A hairline at the separator colour and the feed's opacity, starting past the icon column.
class RevenueFeed::Rule final : public QWidget {
public:
    explicit Rule(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(
            QRectF(RevenueFeedModel::dividerIndent, 0, width() - RevenueFeedModel::dividerIndent, 1),
            Tokens::Colors::withOpacity(Tokens::Colors::separator(palette()), RevenueFeedModel::dividerOpacity));
    }
};

RevenueFeed::RevenueFeed(std::vector<RevenueBoard::Entry> entries, const QString& emptyNote, QWidget* parent)
    : QWidget(parent)
    , entries_(std::move(entries))
    , clock_([] { return Date::now(); }) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    note_ = new detail::TokenLabel(emptyNote, Tokens::Typography::caption(), Tokens::Colors::tertiaryText, this);
    note_->setWordWrap(true);
    note_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    column_->addWidget(note_);
    // Needs the clock, the column and the note, so it runs after all three are set.
    rebuild();
}

RevenueFeed::~RevenueFeed() = default;

void RevenueFeed::setEntries(std::vector<RevenueBoard::Entry> entries) {
    entries_ = std::move(entries);
    rebuild();
}

void RevenueFeed::setClock(std::function<Date()> clock) {
    clock_ = std::move(clock);
    // Calls the new clock at once, so it must hold a callable: an empty std::function throws when
    // called.
    rebuild();
}

std::vector<bool> RevenueFeed::visibleDividers() const {
    std::vector<bool> out;
    for (size_t index = 0; index < rows_.size(); ++index) {
        // rules_ runs parallel to rows_, so one index serves both. isHidden reads the rule's own
        // flag and works before the feed is shown.
        out.push_back(!rules_[index]->isHidden());
    }
    return out;
}

void RevenueFeed::rebuild() {
    // Read once, so that all rows work out their times from the same moment.
    const Date now = clock_();
    // Adds only what is lacking: with 2 rows and 5 entries it makes rows for entries 2, 3 and 4.
    // Each row is followed by its rule in the column, below the note.
    while (rows_.size() < entries_.size()) {
        auto* row = new RevenueFeedRow(entries_[rows_.size()], now, this);
        auto* rule = new Rule(this);
        column_->addWidget(row);
        column_->addWidget(rule);
        rows_.push_back(row);
        rules_.push_back(rule);
    }
    while (rows_.size() > entries_.size()) {
        // Deleting a widget also takes it out of the layout and its parent. The pointers are
        // popped right after, so neither vector keeps one to a deleted widget.
        delete rows_.back();
        delete rules_.back();
        rows_.pop_back();
        rules_.pop_back();
    }
    const std::vector<bool> dividers = RevenueFeedModel::dividers(entries_);
    // Both vectors now match the entries in length. Rows that were kept still show what their
    // position held before, so each one is refilled.
    for (size_t index = 0; index < entries_.size(); ++index) {
        rows_[index]->setEntry(entries_[index], now);
        rules_[index]->setHidden(!dividers[index]);
    }
    note_->setHidden(!entries_.empty());
    // A parent that measured the feed before these rows came learns of the new height at once.
    updateGeometry();
}

} // namespace tw
