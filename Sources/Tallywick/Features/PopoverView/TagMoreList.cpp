// The More list's search and rows.
#include "Features/PopoverView/TagMoreList.hpp"

#include "DesignSystem/SlimScrollBars.hpp"
#include "DesignSystem/SpendWindow/PresetRow.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/PopoverView/TagFilterModel.hpp"

#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tw {
namespace {

// Puts a search field over rows of tags and reports a clicked row's tag through a callback. Each
// change of the search text rebuilds the rows from the stored tags, shows or hides the no-match
// label and sets the scroll area's height anew. The constructor runs the same rebuild once at its
// end, when the layouts exist, so the list starts out filled.
constexpr int listWidth = 220;
constexpr int maximumListHeight = 260;
constexpr int padding = 8;

} // namespace

// Members are initialised in the order the class declares them, so list_ exists before the layout
// that is built on it. Declaring listLayout_ ahead of list_ would hand the layout an uninitialised
// pointer.
TagMoreList::TagMoreList(std::vector<std::string> tags, std::optional<std::string> activeTag,
                         std::function<void(const std::string&)> onPick, QWidget* parent)
    : QWidget(parent)
    , tags_(std::move(tags))
    , activeTag_(std::move(activeTag))
    , onPick_(std::move(onPick))
    , field_(new QLineEdit)
    , scroll_(new QScrollArea)
    , list_(new QWidget)
    , listLayout_(new QVBoxLayout(list_))
    , noMatch_(new detail::TokenLabel(QStringLiteral("No tag matches"), Tokens::Typography::caption(),
                                      Tokens::Colors::tertiaryText)) {
    setFixedWidth(listWidth);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(6);

    field_->setPlaceholderText(QStringLiteral("Search tags"));
    field_->setFont(Tokens::Typography::body());
    field_->setClearButtonEnabled(true);
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The rounded-border field of a small popover.
    field_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid palette(mid); border-radius: 6px;"
                                         " padding: 3px 6px; background: palette(base); }"));
    stack->addWidget(field_);

    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    noMatch_->setContentsMargins(padding, padding, padding, padding);
    listLayout_->addWidget(noMatch_);
    // Takes up spare height below the rows, which would otherwise be spread out over the area.
    listLayout_->addStretch(1);
    list_->setAutoFillBackground(false);
    scroll_->setWidget(list_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    detail::SlimScrollBars::apply(*scroll_);
    stack->addWidget(scroll_);

    connect(field_, &QLineEdit::textChanged, this, [this] { showMatches(); });
    showMatches();
}

void TagMoreList::showMatches() {
    for (PresetRow* row : rows_) {
        // deleteLater frees the row only once control is back in the event loop. Hiding it now
        // keeps it from being seen, or given room by the layout, until then.
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    const std::vector<std::string> matches = TagFilterModel::matching(tags_, field_->text().toStdString());
    int index = 0;
    for (const std::string& tag : matches) {
        const bool isOn = activeTag_ && *activeTag_ == tag;
        // The tag is captured by value because matches ends with this call, while the row can be
        // clicked long after.
        auto* row = new PresetRow(QString::fromStdString(tag), isOn, [this, tag] {
            if (onPick_) {
                onPick_(tag);
            }
        });
        // Counting up from 0 keeps the matches in order and ahead of the label, the stretch and
        // old rows still waiting to be deleted.
        listLayout_->insertWidget(index++, row);
        rows_.push_back(row);
    }
    noMatch_->setVisible(matches.empty());
    // The list grows with its rows up to its limit, then scrolls.
    int height = noMatch_->isVisible() ? noMatch_->sizeHint().height() : 0;
    for (const PresetRow* row : rows_) {
        height += row->sizeHint().height();
    }
    // With rows of 30 px, four give 120 and ten stop at 260 and scroll. The lower bound keeps the
    // height at 1 or more when nothing adds to the sum.
    scroll_->setFixedHeight(std::min(maximumListHeight, std::max(height, 1)));
}

} // namespace tw
