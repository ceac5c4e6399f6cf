// One line of the walkthrough that names what the application does: a tinted symbol beside a title
// and a wrapping detail sentence.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <functional>
#include <string>

namespace tw {

class FeatureLine : public QWidget {
    Q_OBJECT

public:
    FeatureLine(const std::string& symbol, std::function<QColor(const QPalette&)> tint, const std::string& title,
                const std::string& detail, QWidget* parent = nullptr);
};

} // namespace tw
