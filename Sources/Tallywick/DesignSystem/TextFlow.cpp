// Text that wraps where it is shown.
#include "DesignSystem/TextFlow.hpp"

#include <QTextBoundaryFinder>

namespace tw::detail {

namespace {

// Prepares text for wrapping labels in two independent ways. One joins lines that were broken at a
// fixed width, deciding at each newline by what follows it. The other cuts the text at Qt's
// line-break boundaries and puts zero-width spaces into the pieces over the limit. That second
// result holds extra invisible characters, so it suits display and not comparison with the input.
constexpr QChar zeroWidthSpace(0x200B);

// Whether the line starting at `at` (after its indentation) opens a list item.
bool opensListItem(const QString& text, qsizetype at) {
    while (at < text.size() && text.at(at) == QLatin1Char(' ')) {
        ++at;
    }
    if (at >= text.size()) {
        return false;
    }
    const QChar first = text.at(at);
    // The space after the mark is required, so a line starting with "-5" or "--flag" is joined as
    // ordinary text.
    if ((first == QLatin1Char('-') || first == QChar(0x2022)) && at + 1 < text.size() &&
        text.at(at + 1) == QLatin1Char(' ')) {
        return true;
    }
    qsizetype digits = at;
    while (digits < text.size() && text.at(digits).isDigit()) {
        ++digits;
    }
    // "12. Next" counts as an item, but "3.5 percent" does not, because no space follows its dot.
    return digits > at && digits + 1 < text.size() && text.at(digits) == QLatin1Char('.') &&
           text.at(digits + 1) == QLatin1Char(' ');
}

// Whether a break may go between text[at - 1] and text[at] without splitting a character.
bool splittableAt(const QString& text, qsizetype at) {
    // Callers pass an index from 1 to size - 1, since both neighbours are read. Two surrogates
    // form one character and must stay adjacent.
    if (text.at(at - 1).isHighSurrogate() || text.at(at).isLowSurrogate()) {
        return false;
    }
    // A combining mark belongs to the character before it, so a break there would detach an accent
    // from its letter.
    switch (text.at(at).category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return false;
    default:
        return true;
    }
}

} // namespace

QString TextFlow::flowing(const QString& text) {
    QString flowed;
    flowed.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c != QLatin1Char('\n')) {
            flowed.append(c);
            continue;
        }
        qsizetype next = at + 1;
        if (next < text.size() && text.at(next) == QLatin1Char('\n')) {
            // A paragraph: however many blank lines, one.
            while (next < text.size() && text.at(next) == QLatin1Char('\n')) {
                ++next;
            }
            flowed.append(QStringLiteral("\n\n"));
            // The for loop adds one, so stopping on the last newline makes it continue with the
            // first character after the blank lines.
            at = next - 1;
            continue;
        }
        if (opensListItem(text, next)) {
            flowed.append(c);
            continue;
        }
        while (next < text.size() && text.at(next) == QLatin1Char(' ')) {
            ++next;
        }
        // Spaces on both sides of the newline go before a single one is added: "one  \n  two"
        // becomes "one two".
        while (flowed.endsWith(QLatin1Char(' '))) {
            flowed.chop(1);
        }
        // No space is added at the very start or end, so a single trailing newline simply
        // disappears.
        if (!flowed.isEmpty() && next < text.size()) {
            flowed.append(QLatin1Char(' '));
        }
        at = next - 1;
    }
    return flowed;
}

QString TextFlow::breakable(const QString& text) {
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    QString result;
    result.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        lines.setPosition(start);
        qsizetype end = lines.toNextBoundary();
        // The finder returns -1 when no boundary is left; taking the rest of the text then makes
        // sure the loop ends.
        if (end < 0 || end > text.size()) {
            end = text.size();
        }
        // Lengths count UTF-16 units. A piece of 24 is copied unchanged, while 25 plain letters
        // get 24 break points, one between each pair.
        if (end - start <= longestUnbrokenRun) {
            result.append(QStringView(text).sliced(start, end - start));
        } else {
            result.append(text.at(start));
            for (qsizetype at = start + 1; at < end; ++at) {
                if (splittableAt(text, at)) {
                    result.append(zeroWidthSpace);
                }
                result.append(text.at(at));
            }
        }
        start = end;
    }
    return result;
}

} // namespace tw::detail
