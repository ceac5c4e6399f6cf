// Small pieces the account sheets are built from, so the three sheets (and the onboarding form, if it
// wants them) look alike: headline, caption lines, a symbol beside wrapping text, link buttons that
// open only https addresses, plain text inputs, and the sheet's background.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QDialog;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tw {
class URL;
}

namespace tw::detail {

class TokenLabel;
struct FormReason;

inline QString qtText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A plain-text label in the headline font (the title of a sheet).
TokenLabel* headline(const QString& text);
// A caption in a token colour; wraps when asked.
TokenLabel* caption(const QString& text, std::function<QColor(const QPalette&)> color, bool wraps = true);

// A symbol beside a wrapping caption, both in one colour; the text can be changed later.
class SymbolLine : public QWidget {
    Q_OBJECT

public:
    SymbolLine(std::string symbol, QColor color, const QString& text = {}, QWidget* parent = nullptr);
    void set(std::string symbol, QColor color, const QString& text);
    QString text() const;
    std::string symbol() const { return symbol_; }

private:
    void paintSymbol();

    std::string symbol_;
    QColor color_;
    // As given; the label shows it with break opportunities added.
    QString text_;
    QLabel* icon_;
    TokenLabel* label_;
};

// The line beside an input that says why a button is held back: something still to fill in, in the
// secondary text colour, or a typed value that will not read, as a warning. Hidden until it has one,
// in a slot that keeps its room meanwhile; the slot is what goes into the form's layout.
QWidget* reasonSlot(SymbolLine*& line);
void showReason(SymbolLine& line, const FormReason* reason);
// `input` with its reason line under it, in one column.
QWidget* withReasonLine(QWidget* input, SymbolLine*& line);

// A symbol alone, drawn sharp at `pointSize` beside text of that size.
QLabel* symbolIcon(std::string_view symbol, double pointSize, const QColor& color);

// A flat text button in the accent colour that opens `url` in the browser (https only), or through
// `opener` when one is given (tests and previews).
QPushButton* linkButton(const QString& title, std::string url, std::function<bool(const URL&)> opener = {});

// A rounded-border text input in the body font, no autocompletion.
QLineEdit* plainInput(const QString& placeholder);

// A push button that Return never presses: dialogs make every button auto-default otherwise.
QPushButton* sheetButton(const QString& title, bool prominent = false);

// Ctrl+W closes `sheet` alone, as it closes a window: a sheet is a window of its own, which the
// shortcuts of the window it opened over do not reach.
void closesOnCtrlW(QDialog& sheet);

// The sheet's body: a column `width` wide (its height follows the content) on the window-background
// surface, with `padding` on every edge; the sheet takes the body's size.
QVBoxLayout* sheetLayout(QWidget* sheet, double width, double padding, double spacing);
// A sheet whose body scrolls inside it, with a footer (the button row) under the scroll area: the
// sheet is as tall as its content up to what a small screen has room for, and an answer or a line
// that comes and goes in the body scrolls there instead of moving the buttons.
struct SheetFrame {
    QScrollArea* scroll = nullptr;
    QVBoxLayout* content = nullptr;
    QVBoxLayout* footer = nullptr;
    // The room around the scroll area: the padding above and below and the gap to the footer.
    int around = 0;
};
// Lets every layout waiting to take its new size do so now, so a scroll that follows sees the
// content as it is about to be drawn rather than as it was before a line came or went.
void settleLayouts();
// Scrolls `area` so that `target`, a widget inside it, is whole in view, once the body is laid out.
void revealWidget(QScrollArea* area, QWidget* target);
// Scrolls `area` to the first reason line in view under it, once the body is laid out (previews, and
// a form whose held-back button is clicked or pressed from afar).
void revealFirstReason(QScrollArea* area);
SheetFrame scrollingSheetLayout(QWidget* sheet, double width, double padding, double spacing);
// Sets the sheet's height for its content as it is now: called when the sheet is built and when its
// set of inputs changes (another provider, "Advanced" opened), never for answers or reason lines.
void fitScrollingSheet(QWidget* sheet, const SheetFrame& frame);
// The height of a sheet whose content and footer want `wanted` pixels: at most `maximumSheetHeight`,
// and at most the screen's room less a title bar.
int sheetHeight(int wanted, std::optional<int> screenRoom);
// With the title bar the window manager adds, a sheet stays within a 768-pixel screen's 700 pixels.
constexpr int maximumSheetHeight = 660;
constexpr int titleBarAllowance = 40;

// Makes the sheet exactly as tall as its content at its width; called after the content changes, so
// wrapped lines and rows that come and go are never squeezed.
void fitToContent(QWidget* sheet);

} // namespace tw::detail
