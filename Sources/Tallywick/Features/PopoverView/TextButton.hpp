// A borderless push button for the popover's bars: the title in the caption font and the accent
// colour, no bezel.
#pragma once

#include <QPushButton>

namespace tw::detail {

// A borderless push button: its title in the caption font and the accent colour, no bezel.
class TextButton final : public QPushButton {
    Q_OBJECT

public:
    explicit TextButton(const QString& title, QWidget* parent = nullptr);
};

} // namespace tw::detail
