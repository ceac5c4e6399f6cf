// The account sheets' shared pieces.
#include "Features/AccountSheets/SheetParts.hpp"

#include "AppKit/SystemColors.hpp"
#include "DesignSystem/GlassButton.hpp"
#include "DesignSystem/GlassSurface.hpp"
#include "DesignSystem/SlimScrollBars.hpp"
#include "DesignSystem/TextFlow.hpp"
#include "DesignSystem/TokenLabel.hpp"
#include "DesignSystem/Tokens.hpp"
#include "Features/AccountSheets/FormReasons.hpp"
#include "Foundation/URL.hpp"
#include "OpenExternalURL.hpp"
#include "SFSymbols/SymbolTable.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tw::detail {

TokenLabel* headline(const QString& text) {
    return new TokenLabel(text, Tokens::Typography::title(), Tokens::Colors::primary);
}

TokenLabel* caption(const QString& text, std::function<QColor(const QPalette&)> color, bool wraps) {
    auto* label = new TokenLabel(text, Tokens::Typography::caption(), std::move(color));
    label->setWordWrap(wraps);
    return label;
}

SymbolLine::SymbolLine(std::string symbol, QColor color, const QString& text, QWidget* parent)
    : QWidget(parent)
    , symbol_(std::move(symbol))
    , color_(color)
    , text_(text)
    , icon_(new QLabel)
    , label_(new TokenLabel(TextFlow::breakable(text), Tokens::Typography::caption(),
                            [this](const QPalette&) { return color_; })) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(Tokens::Space::tight));
    row->addWidget(icon_, 0, Qt::AlignTop);
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(label_, 1);
    paintSymbol();
}

void SymbolLine::set(std::string symbol, QColor color, const QString& text) {
    symbol_ = std::move(symbol);
    color_ = color;
    text_ = text;
    // The sentence may carry a typed value of any length, which must wrap rather than widen the form.
    label_->setText(TextFlow::breakable(text));
    label_->setColorRole([this](const QPalette&) { return color_; });
    paintSymbol();
}

QString SymbolLine::text() const {
    return text_;
}

void SymbolLine::paintSymbol() {
    const double size = Tokens::Typography::caption().pixelSize();
    icon_->setPixmap(QPixmap::fromImage(SymbolTable::image(symbol_, size, color_, SymbolWeight::regular, 2.0)));
    // A square box on the first line of the text beside it, never stretched by a taller text.
    const int box = static_cast<int>(SymbolTable::boxSize(size)) + 1;
    icon_->setFixedSize(box, box + 1);
    icon_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
}

namespace {

// Marks the lines that carry a reason, among the other symbol lines of a form.
constexpr const char* reasonProperty = "formReason";

} // namespace

QWidget* reasonSlot(SymbolLine*& line) {
    auto* slot = new QWidget;
    auto* stack = new QVBoxLayout(slot);
    stack->setContentsMargins(0, 0, 0, 0);
    line = new SymbolLine("exclamationmark.circle", QColor(), QStringLiteral("x"));
    line->setProperty(reasonProperty, true);
    // The slot keeps a line's room while it has nothing to say, so the inputs below it never move
    // under the pointer as a short reason comes and goes.
    slot->setMinimumHeight(line->sizeHint().height());
    line->set("exclamationmark.circle", QColor(), QString());
    line->hide();
    stack->addWidget(line);
    return slot;
}

void showReason(SymbolLine& line, const FormReason* reason) {
    if (!reason) {
        line.hide();
        return;
    }
    if (reason->wrong) {
        line.set("exclamationmark.triangle.fill", SystemColors::orangeText(line.palette()), qtText(reason->text));
    } else {
        line.set("exclamationmark.circle", Tokens::Colors::secondaryText(line.palette()), qtText(reason->text));
    }
    line.show();
    // A longer reason makes its room; the room then stays, so the next one does not move things back.
    if (QWidget* slot = line.parentWidget(); slot && slot->width() > 0) {
        slot->setMinimumHeight(std::max(slot->minimumHeight(), line.heightForWidth(slot->width())));
    }
}

QWidget* withReasonLine(QWidget* input, SymbolLine*& line) {
    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(Tokens::Space::tight));
    stack->addWidget(input);
    stack->addWidget(reasonSlot(line));
    return column;
}

QLabel* symbolIcon(std::string_view symbol, double pointSize, const QColor& color) {
    auto* icon = new QLabel;
    QImage image = SymbolTable::image(symbol, pointSize, color, SymbolWeight::regular, 2.0);
    icon->setPixmap(QPixmap::fromImage(std::move(image)));
    icon->setFixedSize(static_cast<int>(SymbolTable::boxSize(pointSize)) + 1,
                       static_cast<int>(SymbolTable::boxSize(pointSize)) + 2);
    icon->setAlignment(Qt::AlignCenter);
    return icon;
}

QPushButton* linkButton(const QString& title, std::string url, std::function<bool(const URL&)> opener) {
    auto* button = new QPushButton(title);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Tokens::Typography::caption());
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: palette(highlight); "
                                         "text-align: left; } QPushButton:hover { text-decoration: underline; }"));
    QObject::connect(button, &QPushButton::clicked, button, [url = std::move(url), opener = std::move(opener)] {
        if (const std::optional<URL> address = URL::make(url)) {
            if (opener) {
                opener(*address);
            } else {
                openExternalURL(*address);
            }
        }
    });
    return button;
}

QLineEdit* plainInput(const QString& placeholder) {
    auto* input = new QLineEdit;
    input->setPlaceholderText(placeholder);
    input->setFont(Tokens::Typography::body());
    input->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    return input;
}

QPushButton* sheetButton(const QString& title, bool prominent) {
    auto* button = new QPushButton(title);
    button->setAutoDefault(false);
    button->setDefault(false);
    glassButton(*button, prominent);
    return button;
}

void closesOnCtrlW(QDialog& sheet) {
    auto* close = new QAction(QStringLiteral("Close"), &sheet);
    close->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, &sheet, &QDialog::reject);
    sheet.addAction(close);
}

namespace {

// Nested layouts settle one event at a time; the sheet hears last, once everything inside is measured,
// and only then is its height known.
class ContentFit final : public QObject {
public:
    explicit ContentFit(QWidget* sheet)
        : QObject(sheet) {
        sheet->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
            fitToContent(static_cast<QWidget*>(watched));
        }
        return false;
    }
};

} // namespace

QVBoxLayout* sheetLayout(QWidget* sheet, double width, double padding, double spacing) {
    new ContentFit(sheet);
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    // A fixed width and a height that follows the content's height for that width, so wrapped lines
    // are measured at the width they are drawn at.
    sheet->setFixedWidth(static_cast<int>(width));
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    const int edge = static_cast<int>(padding);
    layout->setContentsMargins(edge, edge, edge, edge);
    layout->setSpacing(static_cast<int>(spacing));
    outer->addWidget(new GlassSurface(VisualEffectMaterial::windowBackground, 0, body));
    return layout;
}

namespace {

// Fits a scrolling sheet when it is first shown, once the style has measured everything.
class ScrollingFit final : public QObject {
public:
    ScrollingFit(QWidget* sheet, SheetFrame frame)
        : QObject(sheet)
        , frame_(frame) {
        sheet->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            fitScrollingSheet(static_cast<QWidget*>(watched), frame_);
        }
        return false;
    }

private:
    SheetFrame frame_;
};

} // namespace

void settleLayouts() {
    // Each pass lets one level of nested layouts hand its new size to the one around it.
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

void revealWidget(QScrollArea* area, QWidget* target) {
    QMetaObject::invokeMethod(
        area,
        [area, target = QPointer<QWidget>(target)] {
            if (!target || !target->isVisibleTo(area->widget())) {
                return;
            }
            settleLayouts();
            area->ensureWidgetVisible(target, 0, 0);
        },
        Qt::QueuedConnection);
}

void revealFirstReason(QScrollArea* area) {
    QMetaObject::invokeMethod(
        area,
        [area] {
            settleLayouts();
            for (SymbolLine* line : area->widget()->findChildren<SymbolLine*>()) {
                if (line->isVisibleTo(area->widget()) && line->property(reasonProperty).toBool()) {
                    area->ensureWidgetVisible(line);
                    return;
                }
            }
        },
        Qt::QueuedConnection);
}

SheetFrame scrollingSheetLayout(QWidget* sheet, double width, double padding, double spacing) {
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    sheet->setFixedWidth(static_cast<int>(width));
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    const int edge = static_cast<int>(padding);
    layout->setContentsMargins(0, edge, 0, edge);
    layout->setSpacing(static_cast<int>(spacing));
    SheetFrame frame;
    frame.scroll = new QScrollArea;
    frame.scroll->setFrameShape(QFrame::NoFrame);
    frame.scroll->setWidgetResizable(true);
    frame.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent, so the sheet's surface shows through under the content.
    frame.scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    // Exactly as wide as the area: whatever a line asks for, nothing in the body reaches past the
    // sheet's right edge, where there is no scrolling to bring it back.
    content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    frame.content = new QVBoxLayout(content);
    frame.content->setContentsMargins(edge, 0, edge, 0);
    frame.content->setSpacing(static_cast<int>(spacing));
    frame.scroll->setWidget(content);
    SlimScrollBars::apply(*frame.scroll);
    layout->addWidget(frame.scroll, 1);
    frame.footer = new QVBoxLayout;
    frame.footer->setContentsMargins(edge, 0, edge, 0);
    frame.footer->setSpacing(static_cast<int>(Tokens::Space::tight));
    layout->addLayout(frame.footer);
    frame.around = 2 * edge + layout->spacing();
    outer->addWidget(new GlassSurface(VisualEffectMaterial::windowBackground, 0, body));
    new ScrollingFit(sheet, frame);
    return frame;
}

int sheetHeight(int wanted, std::optional<int> screenRoom) {
    int height = std::min(wanted, maximumSheetHeight);
    if (screenRoom) {
        height = std::min(height, *screenRoom - titleBarAllowance);
    }
    return std::max(height, 0);
}

void fitScrollingSheet(QWidget* sheet, const SheetFrame& frame) {
    QWidget* content = frame.scroll->widget();
    if (!content || !content->layout()) {
        return;
    }
    sheet->ensurePolished();
    content->ensurePolished();
    QLayout* column = content->layout();
    column->activate();
    // Measured at the width the content is drawn at, beside the scroll bar should it need one.
    const int width = sheet->width() - frame.scroll->verticalScrollBar()->sizeHint().width();
    const int contentHeight =
        column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height();
    const int chrome = frame.around + frame.footer->totalSizeHint().height();
    // A sheet shown as its own window keeps within its screen; one placed in a preview does not.
    std::optional<int> room;
    if (const QScreen* screen = sheet->screen(); screen && sheet->isWindow()) {
        room = screen->availableGeometry().height();
    }
    sheet->setFixedHeight(sheetHeight(contentHeight + chrome, room));
}

void fitToContent(QWidget* sheet) {
    QLayout* layout = sheet->layout();
    if (!layout) {
        return;
    }
    // Sizes are only right once the style has seen every child.
    sheet->ensurePolished();
    const int width = sheet->width();
    const int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    sheet->setMinimumHeight(height);
    sheet->resize(width, height);
}

} // namespace tw::detail
