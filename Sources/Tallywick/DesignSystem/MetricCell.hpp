// One small caption above one figure, the figure rolling when it changes; emphasis draws the figure
// in the larger metric font. Both texts keep to the leading edge of the full offered width.
#pragma once

#include <QString>
#include <QWidget>

namespace tw {

class RollingNumber;

class MetricCell : public QWidget {
    Q_OBJECT

public:
    MetricCell(const QString& label, const QString& value, bool emphasis, QWidget* parent = nullptr);

    void setValue(const QString& value);
    RollingNumber* figure() const { return figure_; }

private:
    RollingNumber* figure_;
};

} // namespace tw
