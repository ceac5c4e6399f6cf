// A day-by-day series as a row of thin bars: the newest day in the full accent colour, the days
// before it at 0.45. No axes, labels or gestures; each bar's amount is in the accessible description.
#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

// Forward declared: the moc of this Qt release cannot parse the concepts the model headers use.
struct DailySpend;
enum class UsageUnit : uint8_t;

class CostSparkline : public QWidget {
    Q_OBJECT

public:
    CostSparkline(std::vector<DailySpend> daily, double height, const QColor& accent, UsageUnit unit,
                  std::string currency, QWidget* parent = nullptr);

    ~CostSparkline() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<DailySpend> daily_;
    double height_;
    QColor accent_;
};

} // namespace tw
