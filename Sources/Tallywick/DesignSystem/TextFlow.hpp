// How text that the program did not lay out itself is made to wrap at the width it is shown at:
// help written with line breaks at a fixed width, and sentences that carry a value the user typed,
// which may be one unbroken run longer than any line.
#pragma once

#include <QString>

namespace tw::detail {

struct TextFlow {
    TextFlow() = delete;

    // A single line break inside a sentence becomes a space (with the indentation after it), so the
    // line wraps where its label ends rather than where the text was typed. A blank line between
    // paragraphs, and a break before a list item ("1. ", "- ", "• "), stay.
    static QString flowing(const QString& text);
    // `text` with a zero-width break opportunity between the characters of every run too long to
    // wrap, so a word-wrapped label never asks for more width than it has.
    static QString breakable(const QString& text);
    // The longest run `breakable` leaves as it is.
    static constexpr int longestUnbrokenRun = 24;
};

} // namespace tw::detail
