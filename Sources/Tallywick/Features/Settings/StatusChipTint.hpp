// The colours a status chip can carry, named as design tokens so that views resolve them against the
// palette they paint with, and the rule for the chip's text: a chip tinted in the faint tertiary
// text colour writes its word in the stronger secondary text colour, so it stays readable.
#pragma once

namespace tw {

enum class StatusChipTint { tertiaryText, secondaryText, error, orange, success, warning, critical };

// The colour of a chip's text for a chip of `tint`.
constexpr StatusChipTint chipTextTint(StatusChipTint tint) {
    return tint == StatusChipTint::tertiaryText ? StatusChipTint::secondaryText : tint;
}

} // namespace tw
