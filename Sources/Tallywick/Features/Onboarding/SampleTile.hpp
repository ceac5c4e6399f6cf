// A made-up figure on the welcome page ("Money in", "$9,240"), marked "Example" so nobody reads it
// as their own; one element for assistive technologies.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <functional>
#include <string>

namespace tw {

class SampleTile : public QWidget {
    Q_OBJECT

public:
    SampleTile(const std::string& title, const std::string& value, std::function<QColor(const QPalette&)> tint,
               QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tw
