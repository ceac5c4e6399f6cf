// The edit sheet's test section.
#include "Features/AccountSheets/ConnectionTestSection.hpp"

#include "DesignSystem/Divider.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/AccountSheets/SheetParts.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tw {

using detail::qtText;

namespace {

// Starts from the platform's fixed-pitch font and replaces only its size. QFont::pixelSize() is -1
// for a font sized in points, so this relies on the caption token being sized in pixels.
QFont monospacedCaption() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(Tokens::Typography::caption().pixelSize());
    return font;
}

} // namespace

ConnectionTestSection::ConnectionTestSection(QWidget* parent)
    : QWidget(parent)
    , stack_(new QVBoxLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(static_cast<int>(Tokens::Space::tight));
    // An explicit hide also keeps the section hidden when its parent is shown, so it takes no room
    // until show() gets visible lines.
    setVisible(false);
}

// The name hides QWidget::show() for callers holding this type, so visibility goes through
// setVisible() here.
void ConnectionTestSection::show(const detail::ConnectionTestLines& lines) {
    // Kept even when nothing will be drawn, so lines() reports the content last given.
    lines_ = lines;
    // takeAt(0) moves the remaining items down and returns null once the layout is empty, which
    // ends the loop.
    while (QLayoutItem* item = stack_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once: until it is deleted it would still be drawn where it was.
            widget->hide();
            // Deletion waits for the event loop, so a rebuild started from one of these widgets'
            // own events does not destroy it while it is still running.
            widget->deleteLater();
        }
        // The layout gave up the item with takeAt(). Deleting it frees only the wrapper, not the
        // widget.
        delete item;
    }
    setVisible(lines.visible);
    if (!lines.visible) {
        return;
    }
    // The new widgets have no parent. Adding them to the installed layout makes this section their
    // owner.
    stack_->addWidget(new detail::Divider(Qt::Horizontal));
    if (lines.progress) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(static_cast<int>(Tokens::Space::tight));
        auto* spinner = new QProgressBar;
        // An empty range from 0 to 0 turns the bar into a busy indicator with no percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(48, 6);
        layout->addWidget(spinner, 0, Qt::AlignVCenter);
        layout->addWidget(detail::caption(qtText(*lines.progress), Tokens::Colors::secondaryText), 1);
        stack_->addWidget(row);
    }
    // Must be tested before success: a note may carry success = false, and would otherwise be
    // drawn as an error with a cross.
    if (lines.verdict && lines.verdict->note) {
        stack_->addWidget(new detail::SymbolLine("exclamationmark.circle", Tokens::Colors::secondaryText(palette()),
                                                 qtText(lines.verdict->text)));
    } else if (lines.verdict) {
        const bool success = lines.verdict->success;
        stack_->addWidget(new detail::SymbolLine(success ? "checkmark.circle.fill" : "xmark.circle.fill",
                                                 success ? Tokens::Colors::success() : Tokens::Colors::error(),
                                                 qtText(lines.verdict->text)));
    }
    for (const FetchOutcome::Attempt& attempt : lines.attempts) {
        stack_->addWidget(attemptRow(attempt));
    }
    for (const std::string& endpoint : lines.endpoints) {
        stack_->addWidget(endpointLine(endpoint));
    }
}

QWidget* ConnectionTestSection::attemptRow(const FetchOutcome::Attempt& attempt) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(Tokens::Space::tight));
    auto* mark = new QLabel;
    const QColor color = attempt.succeeded ? Tokens::Colors::success() : Tokens::Colors::error();
    mark->setPixmap(QPixmap::fromImage(
        SymbolTable::image(attempt.succeeded ? "checkmark" : "xmark", 9, color, SymbolWeight::semibold, 2.0)));
    // The small top margin lowers the mark towards the first text line, since the row is
    // top-aligned and may grow with a message.
    mark->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(mark, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* id = new detail::TokenLabel(qtText(attempt.strategyID), monospacedCaption(), Tokens::Colors::primary);
    texts->addWidget(id);
    if (attempt.message) {
        texts->addWidget(detail::caption(qtText(*attempt.message), Tokens::Colors::tertiaryText));
    }
    layout->addLayout(texts, 1);
    return row;
}

QWidget* ConnectionTestSection::endpointLine(const std::string& text) {
    auto* line = new detail::TokenLabel({}, monospacedCaption(), Tokens::Colors::tertiaryText);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The tooltip holds the full text, because the label below may show it shortened.
    line->setToolTip(qtText(text));
    // At most two lines: each half of the width holds one line, the middle of a long address gives way.
    const QFontMetrics metrics(line->font());
    const int width = endpointWidth;
    const detail::ConnectionTestLines::EndpointSplit split = detail::ConnectionTestLines::splitEndpoint(
        text, [&metrics, width](std::string_view part) { return metrics.horizontalAdvance(qtText(part)) <= width; });
    QString shown = qtText(split.first);
    // A text that fits whole has an empty rest and gets no line break. Otherwise the rest is held
    // to the same width: one measuring 500 pixels loses its middle to fit 392, one measuring 300
    // is unchanged.
    if (!split.rest.empty()) {
        shown += QLatin1Char('\n') + metrics.elidedText(qtText(split.rest), Qt::ElideMiddle, width);
    }
    line->setText(shown);
    return line;
}

} // namespace tw
