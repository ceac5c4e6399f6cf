// One line of the walkthrough that names what the application does: a tinted symbol beside a title
// and a wrapping detail sentence, and under them, for a line that offers one, a small button.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

#include <functional>
#include <string>

namespace tw {

class FeatureLine : public QWidget {
    Q_OBJECT

public:
    FeatureLine(const std::string& symbol, std::function<QColor(const QPalette&)> tint, const std::string& title,
                const std::string& detail, QWidget* parent = nullptr);

    // Adds the line's button under its texts; `pressed` runs on each click. Null until added.
    QPushButton* addButton(const std::string& title, std::function<void()> pressed);
    QPushButton* button() const { return button_; }

private:
    QVBoxLayout* texts_ = nullptr;
    QPushButton* button_ = nullptr;
};

} // namespace tw
